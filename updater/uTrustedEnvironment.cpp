#include "updater/uTrustedEnvironment.h"

#include <QByteArrayList>
#include <cstdlib>
#include <unistd.h>

extern char **environ;

namespace {

bool IsUntrustedVariable(const QByteArray &AName)
{
  static const QByteArrayList Names{
      // Qt: which optional plugins load.
      "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_IM_MODULE", "QT_IM_MODULES", "QT_XCB_GL_INTEGRATION",
      "QT_WAYLAND_SHELL_INTEGRATION", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "QT_WAYLAND_DECORATION",
      "QT_QPA_EGLFS_INTEGRATION",
      // GTK and GIO, which a GTK platform theme loads: module lists and folders.
      "GTK_MODULES", "GTK3_MODULES", "GTK_PATH", "GTK_EXE_PREFIX", "GTK_IM_MODULE_FILE", "GIO_EXTRA_MODULES",
      "GIO_MODULE_DIR", "GDK_PIXBUF_MODULE_FILE", "GDK_PIXBUF_MODULEDIR",
      // Where temporary files go.
      "TMPDIR"};
  return (AName.startsWith("QT_") && AName.contains("PLUGIN")) || Names.contains(AName);
}

} // namespace

void DropUntrustedEnvironment()
{
  if (::geteuid() != 0)
    return;
  // Names first: unsetenv changes environ.
  QByteArrayList Names;
  for (char **Entry = environ; Entry && *Entry; ++Entry) {
    const QByteArray Item(*Entry);
    const QByteArray Name = Item.left(Item.indexOf('='));
    if (IsUntrustedVariable(Name) && !Names.contains(Name))
      Names << Name;
  }
  for (const QByteArray &Name : std::as_const(Names))
    ::unsetenv(Name.constData());
}
