// A Qt plugin that only says it was loaded: when Qt opens the library, its
// constructor creates the file TRALO_FAKE_PLUGIN_MARKERS/<kind>. Built once
// per kind of plugin that a variable of the environment makes Qt load, each
// with the key "tralofake" (fakeQtPlugin.json). It implements nothing, so
// Qt goes on without it (the platform "tralofake;offscreen" falls back).
#include <QObject>
#include <QtPlugin>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct TLoaded
{
  TLoaded()
  {
    if (const char *Folder = std::getenv("TRALO_FAKE_PLUGIN_MARKERS"))
      if (FILE *F = std::fopen((std::string(Folder) + "/" TRALO_FAKE_PLUGIN_KIND).c_str(), "w"))
        std::fclose(F);
  }
} Loaded;

} // namespace

class TFakePlugin : public QObject
{
  Q_OBJECT
#if defined(TRALO_FAKE_PLATFORM)
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "fakeQtPlugin.json")
#elif defined(TRALO_FAKE_THEME)
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "fakeQtPlugin.json")
#elif defined(TRALO_FAKE_GENERIC)
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QGenericPluginFactoryInterface" FILE "fakeQtPlugin.json")
#elif defined(TRALO_FAKE_STYLE)
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "fakeQtPlugin.json")
#endif
};

#include "fakeQtPlugin.moc"
