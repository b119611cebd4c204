#pragma once
// Shared by the new-object tests: an open database filled by sqlite3 from
// tests/fixtures/new-object.sql, template files made alike, transfer files
// of template databases, the web service (tests/fixtures/webservice.py)
// serving them as web documents, and a resource file made by qres-build.
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/fixtures/WebServiceFixture.h"

#include "calculation/uOfferteNeuLogik.h"
#include "database/uTransfer.h"
#include "database/uTransferFile.h"
#include "framework/TempFile.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwCompression.h"
#include "framework/ubfwWebDocs.h"
#include "platform/os/osRegistry.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace OfferteNeuTest {

const QString kFolder = QStringLiteral("offerteneu");
const QString kWebGid = QStringLiteral("{11111111-0000-4000-8000-000000000001}");
const QString kTutorialGid = QStringLiteral("{11111111-0000-4000-8000-000000000002}");
const QString kSanbrioGid = QStringLiteral("{11111111-0000-4000-8000-000000000003}");
const QString kOfflineGid = QStringLiteral("{6E1B2C4F-3A7D-4E59-9B1C-2D8F4A6C0E51}");

inline QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// A new calculation database file AName filled by sqlite3 with ASQL, as
// SQLiteTest::LoadScript loads it.
inline QString TemplateDatabase(const QString &AName, const QString &ASQL)
{
  const QString Source = DatabaseTest::CalcDatabaseTemplate(kFolder);
  const QString File = TraloTest::NewSandboxFile(kFolder, AName);
  QFile::remove(File);
  if (Source.isEmpty() || !QFile::copy(Source, File))
    return QString();
  QFile::setPermissions(File, QFile::ReadOwner | QFile::WriteOwner);
  if (!ASQL.isEmpty()) {
    const QString Error = SQLiteTest::LoadScript(File, ASQL.toUtf8());
    if (!Error.isEmpty()) {
      qWarning("%s: %s", qPrintable(AName), qPrintable(Error));
      return QString();
    }
  }
  return File;
}

// A site with one contract, as sqlite3 input.
inline QString OneContract(const QString &AAddress, int AKey, const QString &ARate = QStringLiteral("NULL"))
{
  return QStringLiteral("INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, "
                        "FkSachbearbeiter, Adresse, PLZOrt, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor, "
                        "ObjektNr) VALUES (%2, 10, 1, 2, 2, 2, '%1', '9999 Vorlagenort', 0, 0, 1, 0, %2);"
                        "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, "
                        "ObjektVertragNr, StundensatzBasis, KalkulationDirty, FkBerechnungsmethode, DispoGruppe1) "
                        "VALUES (%2, %2, 10, 0, 'T-%2', %3, 0, 0, 'Vorlage %2');")
      .arg(AAddress)
      .arg(AKey)
      .arg(ARate);
}

// A transfer file around the database AFile; AType and AVersion as its
// "data-type" and "data-version", without "qldbx" when AWithDatabase is false.
inline QByteArray TransferBytes(const QString &AFile, const QString &AType = TTransfer::DataType,
                                const QString &AVersion = TTransfer::DataVersion, bool AWithDatabase = true)
{
  TTransferFile T;
  T.SetInfo(QStringLiteral("data-type"), AType);
  T.SetInfo(QStringLiteral("data-version"), AVersion);
  if (AWithDatabase) {
    QByteArray Gz;
    TraloTest::RunProgram(QStringLiteral("gzip"), {QStringLiteral("-9c"), AFile}, &Gz);
    T.SetContent(QStringLiteral("qldbx"), Gz);
  }
  const QString Out = TraloTest::NewSandboxFile(kFolder, QStringLiteral("out.qltx"));
  QFile::remove(Out);
  if (!T.SaveToFile(Out))
    return QByteArray();
  return TraloTest::ReadFile(Out);
}

inline QByteArray ListXml(const QList<QStringList> &ADocs)
{
  QByteArray X = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<answer><docs>";
  for (const QStringList &D : ADocs)
    X += QStringLiteral("<doc><gid>%1</gid><title>%2</title><autor>Tralo</autor><lcid>2055</lcid><ver>%3</ver>"
                        "<edited>2026-11-02</edited><filetype>qltx</filetype><size>1</size>"
                        "<options>knowledgebase-article=%4</options></doc>")
             .arg(D.value(0), D.value(1), D.value(2), D.value(3))
             .toUtf8();
  return X + "</docs></answer>\n";
}

inline bool ServeDocument(const QString &ADocsDir, const QString &AGid, const QByteArray &ABody)
{
  return TraloTest::WriteFile(ADocsDir + QStringLiteral("/doc-") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(AGid)) + QStringLiteral(".bin"),
                              TbfwCompressionStream::Compress(ABody));
}

// The base URL of the web service in the per-user hive; empty deletes it.
inline void SetEndpoint(const QString &AURL)
{
  TRegistry Reg(HKEY_CURRENT_USER);
  Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
  if (AURL.isEmpty())
    Reg.DeleteValue(QStringLiteral("WebServiceURL"));
  else
    Reg.WriteString(QStringLiteral("WebServiceURL"), AURL);
}

inline QStringList TempEntries()
{
  QStringList L = QDir(TTempFile::GetTempDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
  L.sort();
  return L;
}

// The three channels' caches in a folder of their own.
inline void UseCache(TOfferteNeuLogik &ALogik, const QString &AFolder)
{
  const QString Base = TraloTest::SandboxFolder(AFolder) + QLatin1Char('/');
  for (TbfwWebDocs *W : {&ALogik.WebDocsV2(), &ALogik.WebDocsSanbrio(), &ALogik.WebDocsTutorials()})
    W->EnableLocalCache(Base);
}

// The template list in tree order: one line per row, "type caption",
// indented under its group; "+" marks an expanded row, ">" the focus.
inline QString Dump(TOfferteNeuLogik &ALogik)
{
  TMemTable &Q = ALogik.qVorlagen();
  QStringList Lines;
  const TBookmark Keep = Q.GetBookmark();
  for (Q.First(); !Q.Eof(); Q.Next()) {
    const int ID = Q.FieldByName(QStringLiteral("ID")).AsInteger();
    const bool Child = Q.FieldByName(QStringLiteral("FkOrdner")).AsInteger() != -1;
    QString Mark = ALogik.Expanded.contains(ID) ? QStringLiteral("+") : QString();
    if (ALogik.FocusID == ID)
      Mark += QLatin1Char('>');
    Lines << (Child ? QStringLiteral("  ") : QString()) + Mark + Q.FieldByName(QStringLiteral("FkTyp")).AsString() +
                 QLatin1Char(' ') + Q.FieldByName(QStringLiteral("Name")).AsString();
  }
  Q.GotoBookmark(Keep);
  return Lines.join(QLatin1Char('\n'));
}

} // namespace OfferteNeuTest
