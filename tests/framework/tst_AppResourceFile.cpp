// The application resource file: a file built by qres-build and judged by
// sqlite3, then read through TbfwAppResourceFile; creating, read-only
// opening and files that are not ours.
#include "TraloTest.h"

#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwWindows.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"

#include <QDir>
#include <QFile>

using SQLiteTest::Sqlite3Script;

namespace {

// The four GUIDs key the fixture rows. Only kLower is in lower case, so its row is stored that
// way, and LocateAndData can show that LocateItem does not find it.
const QString kHelp = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
const QString kTemplate = QStringLiteral("{A1B2C3D4-0000-4000-8000-00000000000F}");
const QString kLower = QStringLiteral("{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}");
const QString kFirm = QStringLiteral("{33333333-4444-5555-6666-777777777777}");

// Returns 1024 bytes in which each value from 0 to 255 appears four times. The blob round trip
// therefore covers zero bytes and high bytes that any text conversion would alter.
QByteArray AllBytes()
{
  QByteArray B;
  for (int R = 0; R < 4; ++R)
    for (int I = 0; I < 256; ++I)
      B.append(char(I));
  return B;
}

// The non-ASCII character makes the rich-text comparison a byte-for-byte check of the UTF-8 that
// was stored.
const QByteArray kHtml = "<html><body><h3>Grüezi</h3><p>Hilfe</p></body></html>";

// Runs the build tool on a manifest and an output path and passes on what TraloTest::RunProgram
// returns. The tests compare that with 0 for success and 1 for refusal, and read the tool's error
// text through AErr when it is given.
int QresBuild(const QString &AManifest, const QString &AOut, QByteArray *AErr = nullptr)
{
  return TraloTest::RunProgram(TraloTest::Path(TRALO_QRES_BUILD), {AManifest, AOut}, nullptr, AErr);
}

} // namespace

class AppResourceFile : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Builds the one file FFile that the read-only tests share. The three data files are written
  // first, at the daten/ paths the manifest then names.
  void initTestCase()
  {
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("qres"));
    QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/daten/vorlage.bin"), AllBytes()));
    QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/daten/hilfe.html"), kHtml));
    QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/daten/text.txt"), "Grüezi mitenand"));
    // One INI section per GUID, and a line starting with ';' that the tool must accept. The first
    // section sets most columns. The other three set little more than resCategory, so their
    // remaining columns come from the table defaults, such as resLCID 2055 and resState 0.
    const QByteArray Manifest = "; fixture\n"
                                "[" + kHelp.toUtf8() + "]\n"
                                "resInternalName=Erste Hilfe\n"
                                "resCategory=1\n"
                                "resGroup=Hilfe\n"
                                "resUpdateStamp=2024-05-01T08:30:00\n"
                                "resParam1=7\n"
                                "resParam3=p3\n"
                                "resLCID=1031\n"
                                "resState=2\n"
                                "resDataText=daten/text.txt\n"
                                "resDataRichText=daten/hilfe.html\n"
                                "\n[" + kTemplate.toUtf8() + "]\n"
                                "resCategory=5\n"
                                "resGroup=Vorlagen\n"
                                "resDataFile=daten/vorlage.bin\n"
                                "\n[" + kLower.toUtf8() + "]\n"
                                "resCategory=5\n"
                                "\n[" + kFirm.toUtf8() + "]\n"
                                "resCategory=2\n";
    FManifest = Dir + QStringLiteral("/manifest.ini");
    QVERIFY(TraloTest::WriteFile(FManifest, Manifest));
    FFile = Dir + QStringLiteral("/Fixture.qres");
    QByteArray Err;
    // The build needs exit code 0 and no error output. On failure QVERIFY2 shows what the tool
    // printed.
    QCOMPARE(QresBuild(FManifest, FFile, &Err), 0);
    QVERIFY2(Err.isEmpty(), Err.constData());
  }

  // What sqlite3 finds in the built file.
  void BuiltFileBySqlite3()
  {
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    // Each line gives name, type, notnull, default and pk. resID is the only key column. resGID,
    // resCategory, resLCID and resState are NOT NULL, and only resLCID (2055) and resState (0)
    // have defaults.
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || "
                                                 "coalesce(dflt_value, '-') || ' ' || pk "
                                                 "FROM pragma_table_info('tResource');")),
             QStringLiteral("resID INTEGER 1 - 1\n"
                            "resGID VARCHAR(40) 1 - 0\n"
                            "resInternalName VARCHAR(50) 0 - 0\n"
                            "resType INTEGER 0 - 0\n"
                            "resCategory INTEGER 1 - 0\n"
                            "resGroup VARCHAR(50) 0 - 0\n"
                            "resSort INTEGER 0 - 0\n"
                            "resVersion INTEGER 0 - 0\n"
                            "resUpdateStamp DATETIME 0 - 0\n"
                            "resParam1 INTEGER 0 - 0\n"
                            "resParam2 INTEGER 0 - 0\n"
                            "resParam3 VARCHAR(50) 0 - 0\n"
                            "resParam4 VARCHAR(50) 0 - 0\n"
                            "resLCID INTEGER 1 2055 0\n"
                            "resState SMALLINT 1 0 0\n"
                            "resDataFile BLOB 0 - 0\n"
                            "resDataText TEXT 0 - 0\n"
                            "resDataRichText BLOB 0 - 0"));
    // An AUTOINCREMENT key keeps its counter in sqlite_sequence.
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'tResource';")),
             QStringLiteral("4"));
    // Both index names, sorted, and there are no other indexes on the table.
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT name FROM pragma_index_list('tResource') ORDER BY name;")),
             QStringLiteral("IX_Category\nIX_CategoryGroup"));
    // The second query orders by seqno, so the composite index must list resCategory before
    // resGroup.
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('IX_Category');"
                                                 "SELECT group_concat(name) FROM "
                                                 "(SELECT name FROM pragma_index_info('IX_CategoryGroup') ORDER BY seqno);")),
             QStringLiteral("resCategory\nresCategory,resGroup"));
    // Text compares without case, except the GUID.
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT count(*) FROM tResource WHERE resInternalName = 'ERSTE HILFE';"
                                                 "SELECT count(*) FROM tResource WHERE resGID = upper('%1');")
                                      .arg(kLower)),
             QStringLiteral("1\n0"));
    // Rows get resID 1 to 4 in manifest order. The stamp's 'T' is stored as a space. Columns the
    // manifest left out are NULL, which coalesce makes visible. Row 3 keeps kLower exactly as
    // written.
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT resID, resGID, resCategory, coalesce(resGroup, 'NULL'), "
                                                 "resLCID, resState, coalesce(resUpdateStamp, 'NULL'), "
                                                 "coalesce(resParam1, 'NULL'), coalesce(resParam3, 'NULL') "
                                                 "FROM tResource ORDER BY resID;")),
             QStringLiteral("1|%1|1|Hilfe|1031|2|2024-05-01 08:30:00|7|p3\n"
                            "2|%2|5|Vorlagen|2055|0|NULL|NULL|NULL\n"
                            "3|%3|5|NULL|2055|0|NULL|NULL|NULL\n"
                            "4|%4|2|NULL|2055|0|NULL|NULL|NULL")
                 .arg(kHelp, kTemplate, kLower, kFirm));
    // typeof must say blob, not text, and the hex must equal AllBytes in upper case, so no byte
    // was changed.
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT typeof(resDataFile), hex(resDataFile) FROM tResource WHERE resID = 2;")),
             QStringLiteral("blob|") + QString::fromLatin1(AllBytes().toHex().toUpper()));
    // Rich text is stored as a BLOB holding kHtml's bytes, while plain text is stored as TEXT.
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT typeof(resDataRichText), hex(resDataRichText), "
                                                 "typeof(resDataText), resDataText FROM tResource WHERE resID = 1;")),
             QStringLiteral("blob|%1|text|Grüezi mitenand").arg(QString::fromLatin1(kHtml.toHex().toUpper())));
  }

  // Category 0 means no filter. Each expected list is in resID order, so the filter must also keep
  // the rows in file order.
  void CategoryFilter_data()
  {
    QTest::addColumn<int>("category");
    QTest::addColumn<QStringList>("gids");
    QTest::newRow("0 shows all") << 0 << QStringList{kHelp, kTemplate, kLower, kFirm};
    QTest::newRow("5 offline templates") << 5 << QStringList{kTemplate, kLower};
    QTest::newRow("1 quick help") << 1 << QStringList{kHelp};
    QTest::newRow("4 none") << 4 << QStringList{};
  }
  void CategoryFilter()
  {
    QFETCH(int, category);
    QFETCH(QStringList, gids);
    // The arguments are file name, may-create and read-only, in the order ReadOnlyNeverCreates
    // names them.
    TbfwAppResourceFile Res(FFile, false, true);
    QVERIFY(Res.Active());
    // Moving to the last row first shows that setting the filter puts the cursor back on the first
    // match, because the loop below starts without a First call.
    Res.Items().Last();
    Res.SetCategoryFilter(category);
    QCOMPARE(Res.CategoryFilter(), category);
    QStringList Seen;
    for (; !Res.Items().Eof(); Res.Items().Next())
      Seen << Res.Items().FieldByName(QStringLiteral("resGID")).AsString();
    QCOMPARE(Seen, gids);
    // Clearing the filter brings back all four rows, with the cursor on record 1.
    Res.SetCategoryFilter(0);
    QCOMPARE(Res.Items().RecordCount(), 4);
    QCOMPARE(Res.Items().RecNo(), 1);
  }

  void LocateAndData()
  {
    TbfwAppResourceFile Res(FFile, false, true);
    QVERIFY(Res.Active());
    QCOMPARE(Res.Filename(), FFile);
    // The data columns are not in the rows the file holds in memory.
    QVERIFY(!Res.Items().FindField(QStringLiteral("resDataFile")));
    QVERIFY(!Res.Items().FindField(QStringLiteral("resDataText")));
    QVERIFY(!Res.Items().FindField(QStringLiteral("resDataRichText")));

    // A successful LocateItem makes that row current. DataID and the Data getters then read that
    // row's data columns from the file, since Items does not hold them.
    QVERIFY(Res.LocateItem(QUuid(kTemplate)));
    QCOMPARE(Res.DataID(), QUuid(kTemplate));
    QCOMPARE(Res.DataBlob(), AllBytes());
    QVERIFY(Res.DataText().isEmpty());
    QVERIFY(Res.LocateItem(QUuid(kHelp)));
    QCOMPARE(Res.DataText(), QStringLiteral("Grüezi mitenand"));
    QCOMPARE(Res.DataRichText(), kHtml);
    QVERIFY(Res.DataBlob().isEmpty());
    // Stored in lower case: the exact comparison with the registry form
    // does not find it.
    QVERIFY(!Res.LocateItem(QUuid(kLower)));
    // A failed lookup leaves the previous item, kHelp, current.
    QCOMPARE(Res.DataID(), QUuid(kHelp));
    QVERIFY(!Res.LocateItem(QUuid(QStringLiteral("{99999999-9999-4999-8999-999999999999}"))));
  }

  // These are three of the four flag combinations. May-create with read-only false is covered by
  // CanCreateMakesTableAndIndexes.
  void ReadOnlyNeverCreates_data()
  {
    QTest::addColumn<bool>("canCreate");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only, may create") << true << true;
    QTest::newRow("read-only") << false << true;
    QTest::newRow("may not create") << false << false;
  }
  void ReadOnlyNeverCreates()
  {
    QFETCH(bool, canCreate);
    QFETCH(bool, readOnly);
    const QString File = TraloTest::NewSandboxFile(QStringLiteral("qres"), QStringLiteral("fehlt.qres"));
    TbfwAppResourceFile Res(File, canCreate, readOnly);
    QVERIFY(!Res.Active());
    QVERIFY(!QFile::exists(File));
    // An inactive object still answers calls: LocateItem fails, DataID is null, DataBlob is empty,
    // and SetCategoryFilter must run without error.
    QVERIFY(!Res.LocateItem(QUuid(kHelp)));
    QVERIFY(Res.DataID().isNull());
    QVERIFY(Res.DataBlob().isEmpty());
    Res.SetCategoryFilter(5);
  }

  void CanCreateMakesTableAndIndexes()
  {
    const QString File = TraloTest::NewSandboxFile(QStringLiteral("qres"), QStringLiteral("neu.qres"));
    {
      TbfwAppResourceFile Res(File, true, false);
      QVERIFY(Res.Active());
      QVERIFY(Res.Items().IsEmpty());
      QVERIFY(!Res.DB().ReadOnly());
    }
    // Apart from sqlite's own entries, the new file holds exactly the table and its two indexes.
    QCOMPARE(Sqlite3Script(File, QStringLiteral("SELECT type || ' ' || name FROM sqlite_master "
                                                "WHERE name NOT LIKE 'sqlite_%' ORDER BY name;")),
             QStringLiteral("index IX_Category\nindex IX_CategoryGroup\ntable tResource"));
    // Inserting only the NOT NULL columns without defaults gives resID 1 and the defaults 2055 and
    // 0.
    QCOMPARE(Sqlite3Script(File, QStringLiteral("INSERT INTO tResource (resGID, resCategory) VALUES ('{X}', 3);"
                                                "SELECT resID, resLCID, resState FROM tResource;")),
             QStringLiteral("1|2055|0"));
    // An existing file is opened, not made again.
    TbfwAppResourceFile Again(File, true, false);
    QVERIFY(Again.Active());
    QCOMPARE(Again.Items().RecordCount(), 1);
  }

  void ReadOnlyOpenDoesNotWrite()
  {
    TbfwAppResourceFile Res(FFile, false, true);
    QVERIFY(Res.Active());
    QVERIFY(Res.DB().ReadOnly());
    // Under a read-only open, Execute returns false, and sqlite3 still counts 4 rows afterwards.
    QVERIFY(!Res.DB().Execute(QStringLiteral("DELETE FROM tResource")));
    QCOMPARE(Sqlite3Script(FFile, QStringLiteral("SELECT count(*) FROM tResource;")), QStringLiteral("4"));
  }

  // A store in WAL mode: reading it leaves no -wal or -shm file beside it.
  void ReadOnlyWalStoreLeavesNoFiles()
  {
    // Works on a copy in its own folder, so the switch to WAL leaves FFile alone and the folder
    // listing shows this file only.
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("qres-wal"));
    const QString File = Dir + QStringLiteral("/TraloCalculation.qres");
    QVERIFY(QFile::copy(FFile, File));
    QCOMPARE(Sqlite3Script(File, QStringLiteral("PRAGMA journal_mode=WAL;")), QStringLiteral("wal"));
    // This is the baseline: after sqlite3 has exited, no -wal or -shm file remains.
    QCOMPARE(QDir(Dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TraloCalculation.qres")});
    {
      TbfwAppResourceFile Res(File, false, true);
      QVERIFY(Res.Active());
      QVERIFY(Res.LocateItem(QUuid(kHelp)));
      QCOMPARE(Res.DataText(), QStringLiteral("Grüezi mitenand"));
    }
    QCOMPARE(QDir(Dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TraloCalculation.qres")});
  }

  // Neither a text file nor somebody else's database counts as ours, and
  // neither is changed, even when creating is allowed.
  void ForeignFilesLeaveInactive_data()
  {
    QTest::addColumn<bool>("sqlite");
    QTest::newRow("text file") << false;
    QTest::newRow("foreign SQLite file") << true;
  }
  void ForeignFilesLeaveInactive()
  {
    QFETCH(bool, sqlite);
    const QString File = TraloTest::NewSandboxFile(QStringLiteral("qres"), QStringLiteral("fremd.qres"));
    // sqlite3 on the new path creates a database that has only another table, and must print
    // nothing.
    if (sqlite)
      QCOMPARE(Sqlite3Script(File, QStringLiteral("CREATE TABLE tOther (a INTEGER); INSERT INTO tOther VALUES (1);")),
               QString());
    else
      QVERIFY(TraloTest::WriteFile(File, QByteArray("Dies ist keine Datenbank.\n").repeated(200)));
    const QByteArray Before = TraloTest::ReadFile(File);
    // Creating is allowed in both modes. The byte comparison afterwards shows that neither open
    // attempt wrote to the file.
    for (bool ReadOnly : {false, true}) {
      TbfwAppResourceFile Res(File, true, ReadOnly);
      QVERIFY(!Res.Active());
      QVERIFY(!Res.LocateItem(QUuid(kHelp)));
    }
    QCOMPARE(TraloTest::ReadFile(File), Before);
  }

  void StandardFilenameAndPassword()
  {
    // The standard file name is the program path with ".qres" appended.
    TbfwWindows::SetMyFilename(QStringLiteral("/opt/tralo/bin/TraloCalculation"));
    QCOMPARE(TbfwAppResourceFile::GetStandardFilename(), QStringLiteral("/opt/tralo/bin/TraloCalculation.qres"));
    TbfwWindows::SetMyFilename(QString());
    const QString Default = bfwAppResourcePassword();
    // The default password is checked only by its shape: 46 characters with exactly one space.
    QCOMPARE(Default.size(), 46);
    QCOMPARE(Default.count(QLatin1Char(' ')), 1);
    bfwSetAppResourcePassword(QStringLiteral("anders"));
    QCOMPARE(bfwAppResourcePassword(), QStringLiteral("anders"));
    // The setting is global, so the default is put back for the tests that follow.
    bfwSetAppResourcePassword(Default);
  }

  void CategoriesInOrder()
  {
    TbfwAppResourceFile Res(FFile, false, true);
    QStringList Names;
    QList<int> IDs;
    for (const TbfwAppResourceCategory &C : Res.Categories()) {
      IDs << C.ID;
      Names << C.Name;
    }
    // Five categories in ascending ID order, with these fixed names. Their numbers are the ones
    // the manifest and the CategoryFilter rows use.
    QCOMPARE(IDs, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(Names, (QStringList{QStringLiteral("Schnellhilfe Texte"), QStringLiteral("Vorlagen - Mandant"),
                                 QStringLiteral("Vorlagen - Herstellertexte"), QStringLiteral("E-Commerce"),
                                 QStringLiteral("Offline-Vorlagen")}));
  }

  // A manifest the tool cannot take leaves no file behind, nor an old
  // one changed.
  void BuildToolRefusesBadManifests_data()
  {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("message");
    // Each row's message only has to appear somewhere in the tool's error output.
    QTest::newRow("unknown column") << QByteArray("[" + kHelp.toUtf8() + "]\nresCategory=1\nresID=5\n")
                                    << "resID is no column";
    QTest::newRow("not a number") << QByteArray("[" + kHelp.toUtf8() + "]\nresCategory=eins\n") << "no integer";
    QTest::newRow("no category") << QByteArray("[" + kHelp.toUtf8() + "]\nresGroup=x\n") << "resCategory is missing";
    QTest::newRow("missing file") << QByteArray("[" + kHelp.toUtf8() + "]\nresCategory=1\nresDataFile=fehlt.bin\n")
                                  << "cannot read";
    QTest::newRow("section no GUID") << QByteArray("[Hilfe]\nresCategory=1\n") << "no GUID";
  }
  void BuildToolRefusesBadManifests()
  {
    QFETCH(QByteArray, manifest);
    QFETCH(QString, message);
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("qres-bad"));
    QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/manifest.ini"), manifest));
    const QString Out = Dir + QStringLiteral("/Alt.qres");
    // An older output file already exists. A refused build must exit with 1, leave that file as
    // "alt", and leave no other file in the folder.
    QVERIFY(TraloTest::WriteFile(Out, "alt"));
    QByteArray Err;
    QCOMPARE(QresBuild(Dir + QStringLiteral("/manifest.ini"), Out, &Err), 1);
    QVERIFY2(QString::fromUtf8(Err).contains(message), Err.constData());
    QCOMPARE(TraloTest::ReadFile(Out), QByteArray("alt"));
    QCOMPARE(QDir(Dir).entryList(QDir::Files), (QStringList{QStringLiteral("Alt.qres"), QStringLiteral("manifest.ini")}));
  }

private:
  // The manifest that initTestCase writes and builds from.
  QString FManifest;
  // The fixture file built once in initTestCase and opened by several tests, almost always
  // read-only. ReadOnlyWalStoreLeavesNoFiles works on a copy of it.
  QString FFile;
};

TRALO_TEST(AppResourceFile)
#include "tst_AppResourceFile.moc"
