#pragma once
// Skins: which exist, which is chosen, and what forms should do about it.
// A skin is a named set of colours plus an optional style-sheet addition,
// kept in "*.skr" files (our own text format, see TbfwSkinFile). The
// program's own skins come from the resources (":/skins"), user skins from
// "*.skr" files beside the program. The UI library turns the chosen skin into
// the application's palette and style sheet (ubfwStyleManagerUI).
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The painter data of a skin.
struct TbfwSkinData
{
  QString Name;
  QMap<QString, QString> Colors; // key -> "#rrggbb", keys compared as written
  QString StyleSheet;            // added after the generated style sheet

  QString Color(const QString &AKey, const QString &ADefault = {}) const { return Colors.value(AKey, ADefault); }
};

// File format:
//   TraloSkin 1                  first line; anything else is not a skin file
//   [Skin name]                  starts a skin; a file may hold several
//   Key = #rrggbb                a colour
//   StyleSheet <<                the lines up to ">>" are style sheet text
//   # or ;                       comment lines
class TbfwSkinFile
{
public:
  // The skins of a file; empty when the file is missing or damaged.
  static QList<TbfwSkinData> Read(const QString &AFileName);
  static QList<TbfwSkinData> Parse(const QByteArray &AData);
};

class TbfwSkinLoader
{
public:
  // Reads the names of the skins in every "*.skr" of AFolder.
  explicit TbfwSkinLoader(const QString &AFolder);
  QStringList SkinNames() const { return FSkinnames; }
  QStringList SkinNamesEx() const { return FSkinnamesEx; } // the file of each name
  // The skin's data read from its file; nothing for unknown names.
  std::optional<TbfwSkinData> ActivateSkin(const QString &ASkinName) const;

private:
  QStringList FSkinnames;
  QStringList FSkinnamesEx;
};

enum TbfwSkinType { stBuiltIn = 1, stUserFile = 2 };

struct TbfwSkinListEntry
{
  QString Name;
  int Type = stBuiltIn;
  bool operator==(const TbfwSkinListEntry &O) const { return Name == O.Name && Type == O.Type; }
};

// "Standard" (1), then the user skins (2), then the resource skins other than
// "Standard" and the default user-skin data (1).
QList<TbfwSkinListEntry> bfwBuildSkinList(const QStringList &AUserSkins, const QStringList &AResourceSkins);

class TbfwStyleManager : public QObject
{
  Q_OBJECT
public:
  explicit TbfwStyleManager(QObject *AParent = nullptr);

  // Where skins are looked for; set before the first read of Skins.
  void SetProgramFolder(const QString &AFolder) { FProgramFolder = AFolder; }
  void SetResourceFolder(const QString &AFolder) { FResourceFolder = AFolder; }

  // Built once, on first read.
  const QList<TbfwSkinListEntry> &Skins();
  QStringList SkinNames();

  QString Skin() const { return FSkin; }
  void SetSkin(const QString &AValue);
  int SkinType() const { return FSkinType; }
  QString SkinRealName() const { return FSkinRealName; }
  bool SkinForms() const { return FSkinForms; }
  bool Aero() const { return FAero; }
  bool NativeStyle() const { return FNativeStyle; }
  void SetNativeStyle(bool AValue) { FNativeStyle = AValue; }
  bool PageControlNativeStyle() const { return FPageControlNativeStyle; }
  const std::optional<TbfwSkinData> &PainterInfo() const { return FPainterInfo; }
  // The name the controls are told: the real name of the chosen skin.
  QString ControllerSkinName() const { return FControllerSkinName; }

  // Whether a form gets skinned borders: always with SkinForms, otherwise
  // only docking windows (a class name in its chain contains "Dock").
  bool ShouldSkinForm(const QStringList &AClassChain) const;

  // Registered painters: the resource skins, and "UserSkin" once a user
  // skin is active.
  void RegisterPainter(const TbfwSkinData &AData);
  std::optional<TbfwSkinData> FindPainter(const QString &AName) const;

  // Called before forms hear of a change; the UI applies the skin here.
  void SetApplyHook(std::function<void(TbfwStyleManager &)> AHook) { FApplyHook = std::move(AHook); }

Q_SIGNALS:
  void LookAndFeelChanged();

private:
  void RegisterResourceSkins();

  QString FProgramFolder;
  QString FResourceFolder;
  bool FSkinsBuilt = false;
  bool FResourcesRegistered = false;
  QList<TbfwSkinListEntry> FSkins;
  std::unique_ptr<TbfwSkinLoader> FSkinLoader;
  QString FSkin;
  int FSkinType = stBuiltIn;
  QString FSkinRealName;
  QString FControllerSkinName;
  bool FSkinForms = true;
  bool FAero = true;
  bool FNativeStyle = false;
  bool FPageControlNativeStyle = true;
  std::optional<TbfwSkinData> FPainterInfo;
  QList<TbfwSkinData> FPainters;
  std::function<void(TbfwStyleManager &)> FApplyHook;
};

// The process-wide style manager, created on first use.
TbfwStyleManager *bfwStyleManager();
