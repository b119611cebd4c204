#pragma once
// The user's list of quote-template files ("qlte") and extension files
// ("qlma", "qlmax"), kept as one comma text in the user option 2-7. The
// new-object wizard offers the templates; the material search reads the
// extension files.
//
//   TVorlagenDateien Dateien;                 // reads option 2-7
//   if (!Dateien.AddFile("/srv/vorlagen/Büro.qlte")) ... unknown type
//   QStringList Templates;
//   Dateien.GetFiles(TVorlagenDateien::ftVorlage, Templates);
//   Dateien.SaveToRegistry();
//
// Names are compared exactly (file names on Linux differ by case);
// extensions are matched without regard to case. "%NAME%" in a stored
// entry is replaced by the process environment's value; a name that is not
// set stays as written.
#include <QList>
#include <QString>
#include <QStringList>

class TbfwOptionValue;

class TVorlagenDateien
{
public:
  enum { ftVorlage = 0, ftErweiterung = 1, ftUnbekannt = 12 };

  TVorlagenDateien();

  void LoadFromRegistry();
  void SaveToRegistry();
  // True when AFilename is listed already or has a known type and was
  // appended; false for an unknown type (nothing added).
  bool AddFile(const QString &AFilename);
  void RemoveFile(const QString &AFilename);
  static int GetFileType(const QString &AFilename);
  // AFileList := every entry of type AType in list order.
  void GetFiles(int AType, QStringList &AFileList) const;
  // Replaces every entry of type AType by the names of AFileList.
  void SetFiles(int AType, const QStringList &AFileList);

  int Count() const { return int(FList.size()); }
  QString Filename(int AIndex) const { return FList.at(AIndex).Name; }
  int FileType(int AIndex) const { return FList.at(AIndex).Type; }

  // "%NAME%" replaced from the process environment; unknown names and a
  // lone "%" stay as written.
  static QString ExpandEnvironment(const QString &AText);

private:
  static TbfwOptionValue *Option();
  int IndexOf(const QString &AFilename) const;

  struct TEntry
  {
    QString Name;
    int Type = ftUnbekannt;
  };
  QList<TEntry> FList;
};
