/*
 * Parses skin files, which have a "TraloSkin 1" header followed by [name] sections of key =
 * #rrggbb colours and StyleSheet << ... >> blocks. A style manager keeps the built-in and user
 * skins. Resource-folder skins are registered as painters by name, while program-folder skins are
 * only listed by the loader, read again when chosen, and then registered under the single name
 * "UserSkin". SetSkin resolves the name to a list entry, picks the painter, sets the form and Aero
 * flags, calls the apply hook and emits LookAndFeelChanged.
 */
#include "framework/ubfwStyleManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kStandard = QStringLiteral("Standard");
const QString kUserSkin = QStringLiteral("UserSkin");

bool SameText(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

} // namespace

QList<TbfwSkinData> TbfwSkinFile::Read(const QString &AFileName)
{
  QFile f(AFileName);
  // Skin files are small; anything large is not one of ours.
  if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
    return {};
  return Parse(f.readAll());
}

QList<TbfwSkinData> TbfwSkinFile::Parse(const QByteArray &AData)
{
  const QStringList lines = QString::fromUtf8(AData).split(QLatin1Char('\n'));
  int i = 0;
  // Yields the next line that is not blank and not a # or ; comment, with a trailing carriage
  // return removed. The index i is shared with the StyleSheet block reader below.
  auto next = [&](QString &ALine) {
    while (i < lines.size()) {
      ALine = lines.at(i++);
      if (ALine.endsWith(QLatin1Char('\r')))
        ALine.chop(1);
      const QString t = ALine.trimmed();
      if (!t.isEmpty() && !t.startsWith(QLatin1Char('#')) && !t.startsWith(QLatin1Char(';')))
        return true;
    }
    return false;
  };
  QString line;
  // The header must be the first non-comment line.
  if (!next(line) || line.trimmed() != QLatin1String("TraloSkin 1"))
    return {};

  static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  QList<TbfwSkinData> skins;
  while (next(line)) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      const QString name = t.mid(1, t.size() - 2).trimmed();
      // An empty section name, like every malformed line below, rejects the whole file rather than
      // giving a partial result.
      if (name.isEmpty())
        return {};
      skins << TbfwSkinData{name, {}, {}};
      continue;
    }
    // A key that comes before the first section is an error.
    if (skins.isEmpty())
      return {};
    // Block lines are taken raw, comments and blank lines included, until a line that is just
    // ">>". Several blocks in one section are appended.
    if (t.startsWith(QLatin1String("StyleSheet")) && t.endsWith(QLatin1String("<<"))) {
      QString css;
      bool closed = false;
      while (i < lines.size()) {
        QString l = lines.at(i++);
        if (l.endsWith(QLatin1Char('\r')))
          l.chop(1);
        if (l.trimmed() == QLatin1String(">>")) {
          closed = true;
          break;
        }
        css += l + QLatin1Char('\n');
      }
      // A block still open at the end of the file rejects the file.
      if (!closed)
        return {};
      skins.last().StyleSheet += css;
      continue;
    }
    const int eq = t.indexOf(QLatin1Char('='));
    // The eq <= 0 test rejects lines without "=" and lines with an empty key.
    if (eq <= 0)
      return {};
    const QString key = t.left(eq).trimmed();
    const QString value = t.mid(eq + 1).trimmed();
    // Only #RRGGBB values are accepted; they are stored lower-cased, and a repeated key keeps its
    // last value.
    if (!colour.match(value).hasMatch())
      return {};
    skins.last().Colors.insert(key, value.toLower());
  }
  return skins;
}

TbfwSkinLoader::TbfwSkinLoader(const QString &AFolder)
{
  if (AFolder.isEmpty())
    return;
  const QDir dir(AFolder);
  // Names come sorted, with hidden and system files included. Each skin in a file adds its name,
  // and the file's path at the same index.
  const QStringList files =
      dir.entryList({QStringLiteral("*.skr")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString &f : files) {
    const QString path = dir.filePath(f);
    for (const TbfwSkinData &s : TbfwSkinFile::Read(path)) {
      FSkinnames << s.Name;
      FSkinnamesEx << path;
    }
  }
}

std::optional<TbfwSkinData> TbfwSkinLoader::ActivateSkin(const QString &ASkinName) const
{
  // When several files share a name, the first one wins. The file is parsed anew, so edits made
  // since construction apply.
  const int i = FSkinnames.indexOf(ASkinName);
  if (i < 0)
    return std::nullopt;
  for (const TbfwSkinData &s : TbfwSkinFile::Read(FSkinnamesEx.at(i)))
    if (s.Name == ASkinName)
      return s;
  return std::nullopt;
}

QList<TbfwSkinListEntry> bfwBuildSkinList(const QStringList &AUserSkins, const QStringList &AResourceSkins)
{
  QList<TbfwSkinListEntry> l;
  // Standard always comes first. A user skin with a built-in skin's name appears twice.
  l << TbfwSkinListEntry{kStandard, stBuiltIn};
  for (const QString &n : AUserSkins)
    l << TbfwSkinListEntry{n, stUserFile};
  for (const QString &n : AResourceSkins)
    if (!SameText(n, QStringLiteral("DefaultUserSkinData")) && n != kStandard)
      l << TbfwSkinListEntry{n, stBuiltIn};
  return l;
}

TbfwStyleManager::TbfwStyleManager(QObject *AParent)
    : QObject(AParent), FProgramFolder(QCoreApplication::applicationDirPath()),
      FResourceFolder(QStringLiteral(":/skins"))
{
}

void TbfwStyleManager::RegisterResourceSkins()
{
  // The resource folder is read only once per manager.
  if (FResourcesRegistered)
    return;
  FResourcesRegistered = true;
  const QDir dir(FResourceFolder);
  for (const QString &f : dir.entryList({QStringLiteral("*.skr")}, QDir::Files, QDir::Name))
    for (const TbfwSkinData &s : TbfwSkinFile::Read(dir.filePath(f)))
      RegisterPainter(s);
}

const QList<TbfwSkinListEntry> &TbfwStyleManager::Skins()
{
  if (!FSkinsBuilt) {
    FSkinsBuilt = true;
    RegisterResourceSkins();
    FSkinLoader = std::make_unique<TbfwSkinLoader>(FProgramFolder);
    QStringList resourceNames;
    // UserSkin is a painter slot, not a skin to offer in the list.
    for (const TbfwSkinData &p : FPainters)
      if (p.Name != kUserSkin)
        resourceNames << p.Name;
    FSkins = bfwBuildSkinList(FSkinLoader->SkinNames(), resourceNames);
  }
  return FSkins;
}

QStringList TbfwStyleManager::SkinNames()
{
  QStringList l;
  for (const TbfwSkinListEntry &e : Skins())
    l << e.Name;
  return l;
}

void TbfwStyleManager::RegisterPainter(const TbfwSkinData &AData)
{
  // A painter of the same name is replaced, so painter names stay unique.
  for (TbfwSkinData &p : FPainters)
    if (p.Name == AData.Name) {
      p = AData;
      return;
    }
  FPainters << AData;
}

std::optional<TbfwSkinData> TbfwStyleManager::FindPainter(const QString &AName) const
{
  for (const TbfwSkinData &p : FPainters)
    if (p.Name == AName)
      return p;
  return std::nullopt;
}

void TbfwStyleManager::SetSkin(const QString &AValue)
{
  const QList<TbfwSkinListEntry> &skins = Skins();
  // An empty name means Standard. An unknown name keeps the given name but takes the first entry's
  // type, built-in.
  FSkin = AValue.isEmpty() ? kStandard : AValue;
  FPainterInfo.reset();
  FSkinRealName.clear();

  FSkinType = skins.first().Type;
  for (const TbfwSkinListEntry &e : skins)
    if (e.Name == FSkin) {
      FSkinType = e.Type;
      break;
    }

  // Built-in skins use their own painter if one was registered, and never skin forms.
  if (FSkinType == stBuiltIn) {
    FPainterInfo = FindPainter(FSkin);
    FAero = true;
    FSkinForms = false;
    FSkinRealName = FSkin;
    FControllerSkinName = FSkin;
  } else {
    // Only the user skin named Seven skins forms and turns Aero off.
    const bool seven = FSkin == QLatin1String("Seven");
    FAero = !seven;
    FSkinForms = seven;
    FSkinRealName = kUserSkin;
    // If the file no longer yields the skin, any earlier UserSkin painter stays in use.
    if (std::optional<TbfwSkinData> data = FSkinLoader->ActivateSkin(FSkin)) {
      data->Name = kUserSkin;
      RegisterPainter(*data);
    }
    FPainterInfo = FindPainter(kUserSkin);
    FControllerSkinName = kUserSkin;
  }
  FNativeStyle = false;
  if (FSkinRealName.isEmpty())
    FSkinRealName = kStandard;

  if (FApplyHook)
    FApplyHook(*this);
  Q_EMIT LookAndFeelChanged();
}

bool TbfwStyleManager::ShouldSkinForm(const QStringList &AClassChain) const
{
  // Otherwise, only forms with a class name containing "Dock" in their chain are skinned.
  if (FSkinForms)
    return true;
  for (const QString &c : AClassChain)
    if (c.contains(QLatin1String("Dock")))
      return true;
  return false;
}

TbfwStyleManager *bfwStyleManager()
{
  // Created once, on the first call, with the application object that exists at that time as its
  // parent.
  static TbfwStyleManager *manager = [] {
    // Owned by the application object, so it goes before Qt shuts down.
    auto *m = new TbfwStyleManager(QCoreApplication::instance());
    return m;
  }();
  return manager;
}
