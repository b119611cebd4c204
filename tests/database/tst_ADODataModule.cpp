// The SQL Server data module: its connection texts as text (T-SQL cannot
// run here), FreeTDS against a closed port, and the module's steps through
// the SQLite ODBC driver: queries, commands, transactions, the version check.
#include "database/ubfwADODataModule.h"
#include "framework/ubfwConnectionString.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

namespace {

// The rows below expect an empty AUser to yield integrated logon in both the ADO and the ODBC
// text, and an empty APassword to drop the password attribute.
TbfwDBConnectionString ServerConnection(TbfwConnectionStringProvider AProvider, const QString &AServer,
                                        const QString &ADatabase, const QString &AUser, const QString &APassword)
{
  TbfwDBConnectionString C;
  C.SetProvider(AProvider);
  C.SetServer(AServer);
  C.SetDatabase(ADatabase);
  C.SetUser(AUser);
  C.SetPassword(APassword);
  return C;
}

} // namespace

// The cases that use a file connect to a new sandbox file through the SQLite ODBC driver, so no
// SQL Server is needed, and DatabaseSystem still reports dbsMSSQL.
class ADODataModule : public QObject
{
  Q_OBJECT

  int FCount = 0;

  // Each call gives a distinct name from the counter (ado-1.db, ado-2.db, ...), so no two cases in
  // one run share a file.
  QString NewFile()
  {
    return TraloTest::NewSandboxFile(QString(), QStringLiteral("ado-%1.db").arg(++FCount));
  }

  // Builds SQL Server options from "name=value" texts. The value is everything after the first
  // '=', so "a=b=c" sets a to "b=c". A text without '=' sets its name to an empty value.
  static QString Options(const QStringList &AParams)
  {
    TbfwDBConnectionString C;
    C.SetProvider(cspSQLNCLI);
    for (const QString &p : AParams)
      C.SetParams(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
    return C.SaveToString(false);
  }

  // Runs sqlite3 on AFile with ASQL as its argument, or, when ASQL is empty, with only AStdIn. A
  // nonzero exit code or any text on stderr turns the result into "ERROR: " plus that text, so a
  // comparison against the expected output fails and shows why.
  static QString Sqlite3(const QString &AFile, const QString &ASQL, const QByteArray &AStdIn = {})
  {
    QStringList args{AFile};
    if (!ASQL.isEmpty())
      args << ASQL;
    const SQLiteTest::TSqlite3Run r = SQLiteTest::Sqlite3Run(args, AStdIn);
    if (r.Rc != 0 || !r.Err.isEmpty())
      return QStringLiteral("ERROR: ") + QString::fromUtf8(r.Err);
    return r.Output();
  }

private Q_SLOTS:
  // A failure here stops the whole run: the file cases need the SQLite driver and closedPort needs
  // FreeTDS.
  void initTestCase()
  {
    QVERIFY2(!ODBCTest::SQLiteDriver().isEmpty(), "SQLite ODBC driver missing (package libsqliteodbc)");
    QVERIFY2(!ODBCTest::FreeTDSDriver().isEmpty(), "FreeTDS ODBC driver missing (package tdsodbc)");
  }

  // The driver and TDS version are static settings of the module. Resetting them after every case
  // keeps the values from odbcSettings and odbcRefusals out of the default FreeTDS and 7.4 that
  // later expected texts assume.
  void cleanup()
  {
    TbfwADODataModule::SetODBCDriver(QString());
    TbfwADODataModule::SetTDSVersion(QString());
  }

  // No user yields Integrated Security=SSPI, and a user without a password yields no Password
  // attribute. A provider outside the two SQL Server ones yields no Provider attribute at all.
  void adoConnectionString_data()
  {
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integrated") << int(cspSQLNCLI) << "" << ""
                                << "Provider=SQLNCLI;Data Source=SRV\\SQL;Initial Catalog=Kalk;Integrated Security=SSPI";
    QTest::newRow("user without password")
        << int(cspSQLNCLI) << "kalk" << ""
        << "Provider=SQLNCLI;Data Source=SRV\\SQL;Initial Catalog=Kalk;User ID=kalk";
    QTest::newRow("user and password")
        << int(cspSQLOLEDB) << "kalk" << "geheim"
        << "Provider=SQLOLEDB;Data Source=SRV\\SQL;Initial Catalog=Kalk;User ID=kalk;Password=geheim";
    QTest::newRow("other provider") << int(cspACRFile) << "" << ""
                                    << "Data Source=SRV\\SQL;Initial Catalog=Kalk;Integrated Security=SSPI";
  }

  void adoConnectionString()
  {
    QFETCH(int, provider);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(TbfwADODataModule::ADOConnectionString(ServerConnection(
                 TbfwConnectionStringProvider(provider), QStringLiteral("SRV\\SQL"), QStringLiteral("Kalk"), user, password)),
             expected);
  }

  // Every value is wrapped in braces, and the defaults are the FreeTDS driver, TDS version 7.4 and
  // the UTF-8 client charset. An empty password drops PWD, and no user gives
  // Trusted_Connection={Yes} in place of UID.
  void odbcConnectionString_data()
  {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("instance and user")
        << "SRV\\SQL" << "kalk" << "geheim"
        << "Driver={FreeTDS};Server={SRV\\SQL};Database={Kalk};UID={kalk};PWD={geheim};TDS_Version={7.4};"
           "ClientCharset=UTF-8";
    // The server text "host, port" is split at the comma into Server and Port, and the space
    // before the port is dropped.
    QTest::newRow("port") << "db.example.ch, 1450" << "kalk" << "geheim"
                          << "Driver={FreeTDS};Server={db.example.ch};Port={1450};Database={Kalk};UID={kalk};"
                             "PWD={geheim};TDS_Version={7.4};ClientCharset=UTF-8";
    QTest::newRow("empty password") << "SRV" << "kalk" << ""
                                    << "Driver={FreeTDS};Server={SRV};Database={Kalk};UID={kalk};TDS_Version={7.4};"
                                       "ClientCharset=UTF-8";
    QTest::newRow("integrated") << "SRV" << "" << ""
                                << "Driver={FreeTDS};Server={SRV};Database={Kalk};Trusted_Connection={Yes};"
                                   "TDS_Version={7.4};ClientCharset=UTF-8";
    // Values that would add attributes stay values.
    QTest::newRow("semicolons") << "SRV;Port=1" << "a;Trusted_Connection=Yes" << "x};Server=evil"
                                << "Driver={FreeTDS};Server={SRV;Port=1};Database={Kalk};"
                                   "UID={a;Trusted_Connection=Yes};PWD={x}};Server=evil};TDS_Version={7.4};"
                                   "ClientCharset=UTF-8";
  }

  void odbcConnectionString()
  {
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QString odbc, error;
    QVERIFY(TbfwADODataModule::FillConnectionParams(
        ServerConnection(cspSQLNCLI, server, QStringLiteral("Kalk"), user, password), odbc, error));
    QCOMPARE(odbc, expected);
    QVERIFY(error.isEmpty());
    // The driver reads the same values back.
    const TODBCAttributes attrs = ODBCParseConnectionString(odbc);
    // Parsing the text again must give back user and password unchanged. This includes the
    // password holding "}", which is written as "}}" inside its braces and read back as one brace.
    for (const auto &a : attrs) {
      if (a.first == QLatin1String("UID"))
        QCOMPARE(a.second, user);
      if (a.first == QLatin1String("PWD"))
        QCOMPARE(a.second, password);
    }
  }

  // A driver given as a library path goes into Driver= as it is, and 7.3 replaces the default TDS
  // version. The empty database name drops Database= entirely.
  void odbcSettings()
  {
    TbfwADODataModule::SetODBCDriver(QStringLiteral("/usr/lib/odbc/libtdsodbc.so"));
    TbfwADODataModule::SetTDSVersion(QStringLiteral("7.3"));
    QString odbc, error;
    QVERIFY(TbfwADODataModule::FillConnectionParams(
        ServerConnection(cspSQLOLEDB, QStringLiteral("SRV"), QString(), QStringLiteral("u"), QStringLiteral("p")),
        odbc, error));
    QCOMPARE(odbc, QStringLiteral("Driver={/usr/lib/odbc/libtdsodbc.so};Server={SRV};UID={u};PWD={p};"
                                  "TDS_Version={7.3};ClientCharset=UTF-8"));
  }

  // Each row must be refused with its fixed message. The rows are: a driver name for which
  // integrated logon is refused, a file provider, and a server of only a space, which counts as no
  // server.
  void odbcRefusals_data()
  {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("error");
    QTest::newRow("integrated without support")
        << "PostgreSQL Unicode" << int(cspSQLNCLI) << "SRV"
        << "Die Anmeldung ohne Benutzer (integrierte Anmeldung) wird vom ODBC-Treiber \"PostgreSQL Unicode\" nicht "
           "unterstützt. Bitte geben Sie einen Benutzer und ein Kennwort an.";
    QTest::newRow("file provider") << "" << int(cspACRFile) << "SRV"
                                   << "Die Verbindung ist keine SQL-Server-Verbindung.";
    QTest::newRow("no server") << "" << int(cspSQLNCLI) << " " << "Es ist kein SQL Server angegeben.";
  }

  void odbcRefusals()
  {
    QFETCH(QString, driver);
    QFETCH(int, provider);
    QFETCH(QString, server);
    QFETCH(QString, error);
    TbfwADODataModule::SetODBCDriver(driver);
    const TbfwDBConnectionString c = ServerConnection(TbfwConnectionStringProvider(provider), server,
                                                      QStringLiteral("Kalk"), QString(), QString());
    QString odbc, message;
    QVERIFY(!TbfwADODataModule::FillConnectionParams(c, odbc, message));
    QCOMPARE(message, error);
    QVERIFY(odbc.isEmpty());
    // Connect must fail with the same message and error code -1, so a caller sees the refusal
    // without reading FillConnectionParams.
    TbfwADODataModule data;
    QVERIFY(!data.Connect(c.SaveToString(true)));
    QCOMPARE(data.LastError(), -1);
    QCOMPARE(data.LastErrorMsg(), error);
  }

  // FreeLoopbackPort gives a port with nothing listening on it, so FreeTDS itself reports the
  // failure and the message carries its "[FreeTDS]" prefix.
  void closedPort()
  {
    const int port = ODBCTest::FreeLoopbackPort();
    QVERIFY(port > 0);
    TbfwADODataModule::SetODBCDriver(ODBCTest::FreeTDSDriver());
    const QString password = QStringLiteral("Kenn;wort}9");
    TbfwADODataModule data;
    data.SetDatabaseStructure(dsTraloCalculation);
    // Bounds how long the failed login may take to five seconds.
    data.DB().LoginTimeout = 5;
    QVERIFY(!data.Connect(ServerConnection(cspSQLNCLI, QStringLiteral("127.0.0.1,%1").arg(port),
                                           QStringLiteral("Kalk"), QStringLiteral("sa"), password)
                              .SaveToString(true)));
    QVERIFY(!data.Connected());
    QCOMPARE(data.LastError(), -1);
    QVERIFY2(data.LastErrorMsg().contains(QStringLiteral("[FreeTDS]")), qPrintable(data.LastErrorMsg()));
    QVERIFY2(data.LastErrorMsg().contains(QStringLiteral("Unable to connect")), qPrintable(data.LastErrorMsg()));
    // The password holds ';' and '}'. No part of it may show up in the error message.
    QVERIFY(!data.LastErrorMsg().contains(QStringLiteral("Kenn")));
  }

  void createQueryInvalidSQL()
  {
    const QString f = NewFile();
    TbfwADODataModule data;
    // With emptydatabase=1, the new file stays without tables after connecting, as IsDatabaseEmpty
    // then confirms.
    QVERIFY2(data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({QStringLiteral("emptydatabase=1")})),
             qPrintable(data.LastErrorMsg()));
    QVERIFY(data.IsDatabaseEmpty());
    auto q = data.CreateQuery(QStringLiteral("SELEKT * FROM tNix"));
    QVERIFY(q);
    QVERIFY(!q->Active());
    QCOMPARE(data.LastError(), -1);
    QVERIFY2(data.LastErrorMsg().contains(QStringLiteral("syntax error")), qPrintable(data.LastErrorMsg()));
    // A query that fails to open is still returned as a TSIQuery rather than as null. Its error
    // goes to the module's LastError and LastErrorMsg.
    QVERIFY(dynamic_cast<TSIQuery *>(q.get()));
    // Not registered with the module.
    QCOMPARE(data.OpenDatasets(), 0);
  }

  void commandsQueriesAndTransactions()
  {
    const QString f = NewFile();
    TbfwADODataModule data;
    QVERIFY(data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({QStringLiteral("emptydatabase=1")})));
    QCOMPARE(data.DatabaseSystem(), dbsMSSQL);
    QVERIFY(data.RunCommand(QStringLiteral("CREATE TABLE tPerson (PersonID INTEGER PRIMARY KEY, Name VARCHAR(40))")));
    QVERIFY(!data.IsDatabaseEmpty());
    QVERIFY(!data.RunCommand(QStringLiteral("INSERT INTO tNix VALUES (1)")));
    QCOMPARE(data.LastError(), -1);
    QVERIFY2(data.LastErrorMsg().contains(QStringLiteral("no such table")), qPrintable(data.LastErrorMsg()));

    // The name is passed as a bound parameter, so the quote in O'Neil needs no escaping.
    QVERIFY(data.RunCommand(QStringLiteral("INSERT INTO tPerson (Name) VALUES (?)"), {QStringLiteral("O'Neil")}));
    QVERIFY(data.TransBegin());
    QVERIFY(data.InTransaction());
    QVERIFY(data.RunCommand(QStringLiteral("INSERT INTO tPerson (Name) VALUES (?)"), {QStringLiteral("weg")}));
    QVERIFY(data.RunCommand(QStringLiteral("DELETE FROM tPerson WHERE Name = ?"), {QStringLiteral("O'Neil")}));
    // The rollback undoes both the insert of "weg" and the delete of O'Neil, so sqlite3, reading
    // the file from outside, still sees only O'Neil.
    QVERIFY(data.TransRollback());
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(Name) FROM tPerson")), QStringLiteral("O'Neil"));
    // Commit and rollback without a transaction are a caller's mistake.
    QVERIFY_THROWS_EXCEPTION(Exception, data.TransCommit());
    QVERIFY_THROWS_EXCEPTION(Exception, data.TransRollback());

    // The edit through the open query is posted inside a transaction. The sqlite3 check after the
    // commit sees the new name.
    auto q = data.CreateSIQuery(QStringLiteral("SELECT * FROM tPerson WHERE Name = ?"), {QStringLiteral("O'Neil")});
    QVERIFY(q->Active());
    QCOMPARE(q->RecordCount(), 1);
    QVERIFY(data.TransBegin());
    q->Edit();
    q->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("O'Neill"));
    q->Post();
    QVERIFY(data.TransCommit());
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(Name) FROM tPerson")), QStringLiteral("O'Neill"));

    // A joined query with a unique table writes there.
    QVERIFY(data.RunCommand(QStringLiteral("CREATE TABLE tOrt (PersonID INTEGER, Ort VARCHAR(40)); "
                                           "INSERT INTO tOrt VALUES (1, 'Bern')")));
    // tPerson now holds only PersonID 1, left by the earlier insert and rollback, and tOrt is
    // joined on that id. Only tPerson's Name is checked after the Post.
    auto j = data.CreateQuery(QStringLiteral("SELECT p.PersonID, p.Name, o.Ort FROM tPerson p "
                                             "LEFT JOIN tOrt o ON o.PersonID = p.PersonID"),
                              {}, QStringLiteral("tPerson"), true);
    QVERIFY(j->Active());
    j->Edit();
    j->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Muster"));
    j->Post();
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(Name) FROM tPerson")), QStringLiteral("Muster"));
    data.Disconnect();
    QVERIFY(!data.Connected());
  }

  void namedValues()
  {
    // A name held twice, as a filtered UNION holds it, and a literal that
    // only looks like one.
    const QString f = NewFile();
    TbfwADODataModule data;
    QVERIFY(data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({QStringLiteral("emptydatabase=1")})));
    QVERIFY(data.RunCommand(QStringLiteral("CREATE TABLE tPerson (PersonID INTEGER PRIMARY KEY, Name VARCHAR(40));"
                                           "INSERT INTO tPerson VALUES (1, 'O''Neil'), (2, ':n'), (3, 'Muster')")));
    const QString sql = QStringLiteral("SELECT Name FROM tPerson WHERE Name LIKE :n UNION "
                                       "SELECT Name FROM tPerson WHERE Name = ':n' OR PersonID = :id ORDER BY 1");
    // :n is a name in the first SELECT and also appears as the quoted literal ':n' in the second.
    // With :n = O'N% and :id = 3, the first part finds O'Neil, and the second finds the row named
    // ":n" plus Muster. ORDER BY 1 sorts them as ":n", "Muster", "O'Neil".
    auto q = data.CreateQuery(sql, QVariantHash{{QStringLiteral(":n"), QStringLiteral("O'N%")}, {QStringLiteral(":id"), 3}});
    QVERIFY2(q->Active(), qPrintable(data.LastErrorMsg()));
    QStringList names;
    for (q->First(); !q->Eof(); q->Next())
      names << q->Fields(0).AsString();
    QCOMPARE(names, (QStringList{QStringLiteral(":n"), QStringLiteral("Muster"), QStringLiteral("O'Neil")}));
    // A value for a name the text lacks: the module keeps the error.
    auto w = data.CreateQuery(QStringLiteral("SELECT Name FROM tPerson"), QVariantHash{{QStringLiteral(":x"), 1}});
    // A hash key that the SQL lacks makes the query fail rather than being ignored, and the
    // message names :x.
    QVERIFY(!w->Active());
    QCOMPARE(data.LastError(), -1);
    QVERIFY(data.LastErrorMsg().contains(QStringLiteral(":x")));
  }

  void versionMismatch()
  {
    // A version-21 calculation database, made by the sqlite3 program.
    const QString f = NewFile();
    QVERIFY(!DatabaseTest::Version21File(f).isEmpty());
    TbfwADODataModule data;
    data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(!data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({})));
    QCOMPARE(data.LastError(), 2);
    // Error code 2 marks a version mismatch. The message gives the file's version (21), then the
    // application's (22), and ends in a carriage return.
    QCOMPARE(data.LastErrorMsg(), QStringLiteral("DB: 21 - App:22\r"));
    QVERIFY(!data.Connected());
    QCOMPARE(data.GetDatabaseVersion(), -1); // closed

    // Without the version check it opens.
    QVERIFY2(data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({QStringLiteral("noversioncheck=1")})),
             qPrintable(data.LastErrorMsg()));
    // noversioncheck=1 connects to the old file as it stands, with no upgrade, so it still reports
    // 21.
    QCOMPARE(data.GetDatabaseVersion(), 21);
  }

  void upgrade()
  {
    const QString f = NewFile();
    QVERIFY(!DatabaseTest::Version21File(f).isEmpty());
    TbfwADODataModule data;
    data.SetDatabaseStructure(dsTraloCalculation);
    data.SetSilentProgress(true);
    QVERIFY2(data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({QStringLiteral("autodbupdate=1")})),
             qPrintable(data.LastErrorMsg()));
    // autodbupdate=1 upgrades the version-21 file to 22 during the connect, and no transaction is
    // left open afterwards.
    QCOMPARE(data.GetDatabaseVersion(), 22);
    QVERIFY(!data.InTransaction());
    data.Disconnect();
    // Checks the file from outside: pmxFileInfo holds 22, and tArbeitsposition has gained
    // Betriebswochen. Each statement gives one line.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT fiiDBVersion FROM pmxFileInfo; "
                                       "SELECT count(*) FROM pragma_table_info('tArbeitsposition') "
                                       "WHERE name = 'Betriebswochen'")),
             QStringLiteral("22\n1"));
  }

  void failedUpgradeRollsBack()
  {
    // The second step of the upgrade to 22 fails on a column that is there
    // already; the first step's change must go back with it.
    const QString f = NewFile();
    QVERIFY(!DatabaseTest::Version21File(f).isEmpty());
    // Adding Betriebswochen to tArbeitsposition beforehand makes the upgrade step for that table
    // fail.
    QCOMPARE(Sqlite3(f, QStringLiteral("ALTER TABLE tArbeitsposition ADD Betriebswochen SMALLINT")), QString());
    // The full dump taken before the connect is the reference that the file must match again after
    // the failed upgrade.
    const QString before = Sqlite3(f, QStringLiteral(".dump"));
    TbfwADODataModule data;
    data.SetDatabaseStructure(dsTraloCalculation);
    data.SetSilentProgress(true);
    QVERIFY(!data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({QStringLiteral("autodbupdate=1")})));
    QCOMPARE(data.LastError(), 2);
    QVERIFY2(data.LastErrorMsg().startsWith(QStringLiteral("DB: 21 - App:22\r")), qPrintable(data.LastErrorMsg()));
    QVERIFY2(data.LastErrorMsg().contains(QStringLiteral("duplicate column")), qPrintable(data.LastErrorMsg()));
    // A plain mismatch also reports code 2; LastUpgradeResult tells the failed upgrade apart from
    // it.
    QCOMPARE(data.LastUpgradeResult(), int(TbfwDataModule::urFailed));
    QVERIFY(!data.Connected());
    QCOMPARE(Sqlite3(f, QStringLiteral(".dump")), before);
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM pragma_table_info('tObjektVertrag') "
                                       "WHERE name = 'Betriebswochen'")),
             QStringLiteral("0"));
  }

  void failedCreationLeavesDatabaseEmpty()
  {
    // The server dialect's key statements fail on this engine; the tables
    // made before must go back, so that the next connect tries again.
    const QString f = NewFile();
    // The sqlite3 call leaves a file with no tables. Without emptydatabase=1, the module then
    // tries to create the calculation schema in it.
    QCOMPARE(Sqlite3(f, QStringLiteral("PRAGMA user_version = 0")), QString());
    TbfwADODataModule data;
    data.SetDatabaseStructure(dsTraloCalculation);
    data.SetSilentProgress(true);
    QVERIFY(!data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({})));
    QCOMPARE(data.LastError(), -1);
    QVERIFY(!data.Connected());
    // sqlite_master lists every table, index and trigger, so 0 means nothing of the failed
    // creation was left behind.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM sqlite_master")), QStringLiteral("0"));
  }

  void foreignDatabase()
  {
    // The file has a table of its own but no pmxFileInfo, so the version reads as -1 and the
    // mismatch code 2 is reported rather than a query error.
    const QString f = NewFile();
    QCOMPARE(Sqlite3(f, QStringLiteral("CREATE TABLE Fremd (a INTEGER);")), QString());
    TbfwADODataModule data;
    data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(!data.ConnectODBC(ODBCTest::SQLiteConnectionString(f), Options({})));
    // The version query's failure is swallowed by CreateQuery; its text
    // stays behind the version message.
    QCOMPARE(data.LastError(), 2);
    QVERIFY2(data.LastErrorMsg().startsWith(QStringLiteral("DB: -1 - App:22\r")), qPrintable(data.LastErrorMsg()));
    QVERIFY2(data.LastErrorMsg().contains(QStringLiteral("pmxFileInfo")), qPrintable(data.LastErrorMsg()));
  }
};

TRALO_TEST(ADODataModule)
#include "tst_ADODataModule.moc"
