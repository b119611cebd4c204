// qres-build MANIFEST OUT: writes the application resource file OUT from
// MANIFEST, an INI file with one section per resource:
//
//   [{C97F7FA8-B857-4BC0-B557-6884DE418814}]     ; resGID, stored as written
//   resInternalName=Schnellhilfe Kalkulation
//   resCategory=1
//   resDataRichText=schnellhilfe/kalkulation.html
//
// Keys are columns of tResource. The data columns resDataFile,
// resDataText and resDataRichText name files, relative to the manifest's
// folder, whose contents go into the column (resDataText as UTF-8 text).
// resDataFileSQL instead names an SQL script: a new calculation database is
// made from the built-in schema, the script runs on it in one transaction,
// and the database file goes into resDataFile.
// All rows go in one transaction into a new file that replaces OUT only
// when it is complete.
#include "database/uCalcDatabase.h"
#include "framework/ubfwAppResourceFile.h"
#include "platform/os/osIniFile.h"
#include "platform/rtl/rtlGuid.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>

namespace {

enum TColumnKind { ckText, ckInteger, ckDateTime, ckFile, ckFileText, ckDatabaseScript };

const QHash<QString, TColumnKind> &Columns()
{
  static const QHash<QString, TColumnKind> C = {
      {QStringLiteral("resinternalname"), ckText}, {QStringLiteral("restype"), ckInteger},
      {QStringLiteral("rescategory"), ckInteger},  {QStringLiteral("resgroup"), ckText},
      {QStringLiteral("ressort"), ckInteger},      {QStringLiteral("resversion"), ckInteger},
      {QStringLiteral("resupdatestamp"), ckDateTime},
      {QStringLiteral("resdatafile"), ckFile},     {QStringLiteral("resdatatext"), ckFileText},
      {QStringLiteral("resdatarichtext"), ckFile}, {QStringLiteral("resparam1"), ckInteger},
      {QStringLiteral("resparam2"), ckInteger},    {QStringLiteral("resparam3"), ckText},
      {QStringLiteral("resparam4"), ckText},       {QStringLiteral("reslcid"), ckInteger},
      {QStringLiteral("resstate"), ckInteger},     {QStringLiteral("resdatafilesql"), ckDatabaseScript},
  };
  return C;
}

class EManifest : public Exception
{
public:
  using Exception::Exception;
};

// A calculation database made from the built-in schema and the script AFile.
QByteArray DatabaseFromScript(const QString &AFile, const QString &AWhere)
{
  QFile Script(AFile);
  if (!Script.open(QIODevice::ReadOnly))
    throw EManifest(QStringLiteral("%1: cannot read %2").arg(AWhere, AFile));
  const QString SQL = QString::fromUtf8(Script.readAll());
  QTemporaryDir Dir;
  if (!Dir.isValid())
    throw EManifest(QStringLiteral("%1: no temporary folder").arg(AWhere));
  const QString Db = Dir.filePath(QStringLiteral("template.qldb"));
  TsqlxFile Schema;
  QString Error;
  if (!TCalcDatabase::LoadSchema(Schema) || TCalcDatabase::CreateFile(Db, Schema, Error) != TCalcDatabase::crOK)
    throw EManifest(QStringLiteral("%1: cannot create the database: %2").arg(AWhere, Error));
  {
    TSQLiteConnection DB;
    if (!DB.Open(Db))
      throw EManifest(QStringLiteral("%1: cannot open the new database").arg(AWhere));
    TSQLiteTransaction T(DB);
    DB.ExecuteOrRaise(SQL);
    T.Commit();
    DB.Close();
  }
  QFile Out(Db);
  if (!Out.open(QIODevice::ReadOnly))
    throw EManifest(QStringLiteral("%1: cannot read the new database").arg(AWhere));
  return Out.readAll();
}

QVariant ColumnValue(TColumnKind AKind, const QString &AValue, const QDir &ABase, const QString &AWhere)
{
  switch (AKind) {
  case ckText:
    return AValue;
  case ckInteger: {
    bool Ok = false;
    const int V = AValue.toInt(&Ok);
    if (!Ok)
      throw EManifest(QStringLiteral("%1: \"%2\" is no integer").arg(AWhere, AValue));
    return V;
  }
  case ckDateTime: {
    const QDateTime D = QDateTime::fromString(AValue, Qt::ISODate);
    if (!D.isValid())
      throw EManifest(QStringLiteral("%1: \"%2\" is no ISO date").arg(AWhere, AValue));
    return D.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  case ckDatabaseScript:
    return DatabaseFromScript(ABase.filePath(AValue), AWhere);
  case ckFile:
  case ckFileText: {
    QFile F(ABase.filePath(AValue));
    if (!F.open(QIODevice::ReadOnly))
      throw EManifest(QStringLiteral("%1: cannot read %2").arg(AWhere, F.fileName()));
    const QByteArray Data = F.readAll();
    if (AKind == ckFileText)
      return QString::fromUtf8(Data);
    return Data;
  }
  }
  return QVariant();
}

int Build(const QString &AManifest, const QString &AOut)
{
  if (!QFileInfo(AManifest).isFile())
    throw EManifest(QStringLiteral("cannot read %1").arg(AManifest));
  const TIniFile Manifest(AManifest);
  const QDir Base = QFileInfo(AManifest).absoluteDir();
  const QString Temp = AOut + QStringLiteral(".new");
  QFile::remove(Temp);
  int Rows = 0;
  {
    TbfwAppResourceFile Res(Temp, true, false);
    if (!Res.Active())
      throw EManifest(QStringLiteral("cannot create %1").arg(Temp));
    TSQLiteTransaction T(Res.DB());
    for (const QString &GID : Manifest.ReadSections()) {
      if (StringToGUID(GID).isNull())
        throw EManifest(QStringLiteral("[%1]: the section is no GUID").arg(GID));
      QStringList Names{QStringLiteral("resGID")};
      QVariantList Values{GID};
      for (const QString &Key : Manifest.ReadSection(GID)) {
        const auto It = Columns().constFind(Key.toLower());
        if (It == Columns().constEnd())
          throw EManifest(QStringLiteral("[%1]: %2 is no column of tResource").arg(GID, Key));
        // The name is one of the known columns, never the manifest's text.
        Names << (It.value() == ckDatabaseScript ? QStringLiteral("resdatafile") : It.key());
        Values << ColumnValue(It.value(), Manifest.ReadString(GID, Key, QString()), Base,
                              QStringLiteral("[%1] %2").arg(GID, Key));
      }
      if (!Names.contains(QStringLiteral("rescategory")))
        throw EManifest(QStringLiteral("[%1]: resCategory is missing").arg(GID));
      QStringList Marks;
      for (int I = 0; I < Names.size(); ++I)
        Marks << QStringLiteral("?");
      Res.DB().ExecuteOrRaise(QStringLiteral("INSERT INTO tResource (%1) VALUES (%2)")
                                  .arg(Names.join(QStringLiteral(", ")), Marks.join(QStringLiteral(", "))),
                              Values);
      ++Rows;
    }
    T.Commit();
  }
  QFile::remove(AOut);
  if (!QFile::rename(Temp, AOut))
    throw EManifest(QStringLiteral("cannot write %1").arg(AOut));
  return Rows;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  const QStringList Args = App.arguments();
  if (Args.size() != 3) {
    std::fprintf(stderr, "usage: qres-build MANIFEST OUT\n");
    return 2;
  }
  try {
    Build(Args[1], Args[2]);
  } catch (const std::exception &E) {
    QFile::remove(Args[2] + QStringLiteral(".new"));
    std::fprintf(stderr, "qres-build: %s\n", E.what());
    return 1;
  }
  return 0;
}
