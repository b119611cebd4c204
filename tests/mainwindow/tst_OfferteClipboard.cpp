// Copying and pasting document positions and cleaning groups of the open
// quote through the program's clipboard format: into the same quote, into
// another quote, the wrong kind and foreign text, a paste that fails inside
// its transaction; and, under Xvfb, two running programs on two databases.
// Rows and values are judged by the sqlite3 program.
#include "QuoteTestSupport.h"

#include "framework/ubfwClipboard.h"
#include "mainwindow/uOfferteClipboard.h"
#include "mainwindow/uOfferteDatenExport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

// Names the sandbox folder that holds every database of these tests; twoProgramsUnderX also keeps
// its ready and done signal files there.
QString Folder() { return QStringLiteral("quote-clipboard"); }

// The answer is trimmed so that a trailing line break from sqlite3 doesn't spoil comparisons.
// Answers with several rows keep their inner line breaks, as the expected service rows in
// pasteGroup show.
QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL).trimmed(); }

// Each test builds its own database from the script quote-export.sql, so no test sees another's
// inserts. An empty path means the database could not be made, which is why every caller checks
// isEmpty first.
QString ClipboardDatabase(const QString &AName)
{
  return NewQuoteDatabase(Folder(), AName, QStringLiteral("quote-export.sql"));
}

// Opens AContract and makes the row with AKey current in ADataSet.
bool OpenAt(TQuote &Q, int AContract, TDataSet *(TOfferteSession::*ADataSet)() const, const QString &AKeyField,
            int AKey)
{
  // OpenQuote answers 0 on success; any other value ends here with false, before anything is
  // located.
  if (Q.S.OpenQuote(AContract) != 0)
    return false;
  // The pointer to member lets one helper serve both qReinigungsgruppe and qDoc. A null dataset or
  // a failed Locate gives false, so callers can wrap the whole call in QVERIFY.
  TDataSet *D = (Q.S.*ADataSet)();
  return D && D->Locate(AKeyField, AKey);
}

} // namespace

class OfferteClipboard : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs cleanup after every test function. Emptying the clipboard here stops one test's
  // copy from being pasted by the next, which would otherwise upset the result codes in
  // wrongKindOrForeignData.
  void cleanup() { QGuiApplication::clipboard()->clear(); }

  // The origin is the canonical database path joined to the open contract with a dash, for example
  // "…/Origin.qldb-12" for contract 12.
  void originNamesDatabaseAndContract()
  {
    const QString File = ClipboardDatabase(QStringLiteral("Origin.qldb"));
    QVERIFY(!File.isEmpty());
    TQuote Q(File);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QCOMPARE(TOfferteClipboard::Origin(Q.S), QFileInfo(File).canonicalFilePath() + QStringLiteral("-12"));
  }

  // The column into is the contract that receives the paste. Pasting into the same quote adds "K"
  // to the number and " - Kopie" to the name, and keeps the plan, the manual flag and the four
  // service rows with their plan references. Pasting into another quote keeps number and name but
  // drops the plan (NULL), the flag (0) and all service rows.
  void pasteGroup_data()
  {
    QTest::addColumn<int>("into");
    QTest::addColumn<QString>("nr");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("services");
    // Group 41 "1" "Büro & Co" of contract 12: plan 21 set by hand, four service rows.
    QTest::newRow("same quote") << 12 << "1K" << "Büro & Co - Kopie" << "21" << "1"
                                << "201|21|1|0\n202|22|1|0\n203|23|2|0\n204|24|3|0";
    QTest::newRow("other quote") << 14 << "1" << "Büro & Co" << "NULL" << "0" << "";
  }
  void pasteGroup()
  {
    QFETCH(int, into);
    QFETCH(QString, nr);
    QFETCH(QString, name);
    QFETCH(QString, plan);
    QFETCH(QString, manual);
    QFETCH(QString, services);
    const QString File = ClipboardDatabase(QStringLiteral("Group.qldb"));
    QVERIFY(!File.isEmpty());
    TQuote Q(File);
    QVERIFY(OpenAt(Q, 12, &TOfferteSession::qReinigungsgruppe, QStringLiteral("orgID"), 41));
    QVERIFY(TOfferteClipboard::CopyReinigungsgruppe(Q.S));
    // Besides the program's own format, the copy puts plain text "Nr - Bezeichnung" on the
    // clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1 - Büro & Co"));
    // The target quote is opened only after copying, so the clipboard content outlives switching
    // the open contract.
    if (into != 12)
      QCOMPARE(Q.S.OpenQuote(into), 0);
    // The count is taken after switching, so it is the receiving contract's groups that must grow
    // by exactly one.
    const QString Before = Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE "
                                                    "orgFkObjektVertrag = %1").arg(into));
    QCOMPARE(TOfferteClipboard::PasteReinigungsgruppe(Q.S), 0);
    // No question may be raised. value(0) yields a default entry when the list is empty, so the
    // failure text can still be built.
    QVERIFY2(Q.Messages.Questions.isEmpty(), qPrintable(Q.Messages.Questions.value(0).Describe()));
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = %1")
                           .arg(into))
                 .toInt(),
             Before.toInt() + 1);
    // The newest orgID is taken as the pasted group, since it was the last row inserted.
    const QString Id = Sql(File, QStringLiteral("SELECT MAX(orgID) FROM tObjektVertragReinigungsgruppe"));
    // The expected row also fixes orgBenutzt to 0 and carries orgRichtleistungBelag1 over
    // unchanged as 1234.5 in both cases.
    QCOMPARE(Sql(File, QStringLiteral("SELECT orgFkObjektVertrag || '|' || orgNr || '|' || orgBezeichnung || '|' || "
                                      "orgBenutzt || '|' || IFNULL(orgFkDispositionsplanStandard, 'NULL') || '|' || "
                                      "orgDispositionsplanManuellGesetzt || '|' || orgRichtleistungBelag1 FROM "
                                      "tObjektVertragReinigungsgruppe WHERE orgID = %1")
                           .arg(Id)),
             QStringLiteral("%1|%2|%3|0|%4|%5|1234.5").arg(into).arg(nr, name, plan, manual));
    // The service rows of the new group are listed by task as "task|plan|group|standard"; the
    // other-quote row expects none at all.
    QCOMPARE(Sql(File, QStringLiteral("SELECT olvFkTaetigkeit || '|' || IFNULL(olvFkObjektDispositionsplan, 'NULL') || "
                                      "'|' || olvDispoGruppe || '|' || olvQualitaetsstandard FROM tObjektVertragLV "
                                      "WHERE olvFkReinigungsgruppe = %1 ORDER BY olvFkTaetigkeit")
                           .arg(Id)),
             services);
    // The source group keeps its rows.
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = 41")),
             QStringLiteral("4"));
    // The dataset shows the new group.
    TDataSet &G = *Q.S.qReinigungsgruppe();
    // The open dataset must be refreshed by the paste itself, holding one more row and positioned
    // to find the new number.
    QCOMPARE(G.RecordCount(), Before.toInt() + 1);
    QVERIFY(G.Locate(QStringLiteral("orgID"), Id.toInt()));
    QCOMPARE(G.FieldByName(QStringLiteral("orgNr")).AsString(), nr);
  }

  // Document position 81 of contract 12 is copied; its name "Offerte" is what lands on the
  // clipboard as text.
  void pastePosition()
  {
    const QString File = ClipboardDatabase(QStringLiteral("Position.qldb"));
    QVERIFY(!File.isEmpty());
    TQuote Q(File);
    QVERIFY(OpenAt(Q, 12, &TOfferteSession::qDoc, QStringLiteral("ovpID"), 81));
    QVERIFY(TOfferteClipboard::CopyDocumentPosition(Q.S));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Offerte"));
    QCOMPARE(Q.S.OpenQuote(14), 0);
    QCOMPARE(TOfferteClipboard::PasteDocumentPosition(Q.S), 0);
    // Rows above 82 can only come from the paste. The pasted position has no sort value and keeps
    // its name and text.
    QCOMPARE(Sql(File, QStringLiteral("SELECT ovpFkObjektVertrag || '|' || ovpBezeichnung || '|' || "
                                      "IFNULL(ovpSortierung, 'NULL') || '|' || ovpText FROM tObjektVertragPosition "
                                      "WHERE ovpID > 82")),
             QStringLiteral("14|Offerte|NULL|Sehr geehrte Damen und Herren"));
    // Contract 14's document dataset then holds exactly the one pasted row.
    QCOMPARE(Q.S.qDoc()->RecordCount(), 1);
    // Pasted again into the quote it came from: a second row there.
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // The clipboard still holds the same position, so a second paste works without copying again.
    QCOMPARE(TOfferteClipboard::PasteDocumentPosition(Q.S), 0);
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = 12 "
                                      "AND ovpBezeichnung = 'Offerte'")),
             QStringLiteral("2"));
  }

  // A name with characters XML cannot carry travels through the clipboard
  // format's XML rows with blanks in their place; everything else as it is.
  void pastePositionWithCharactersXMLCannotCarry_data()
  {
    // The expression is spliced unchanged into an UPDATE, so sqlite3's char() can put control
    // characters into the stored name.
    QTest::addColumn<QString>("sql"); // the name as an SQL expression for sqlite3
    QTest::addColumn<QString>("pasted");
    // Vertical tab 11 becomes a blank inside the name. Character 1 at the end becomes a trailing
    // blank that trimming would hide, which is why the check below compares hex.
    QTest::newRow("U+000B") << "'Offerte' || char(11) || 'Teil 2'" << QStringLiteral("Offerte Teil 2");
    QTest::newRow("U+0001") << "'Offerte' || char(1)" << QStringLiteral("Offerte ");
    QTest::newRow("umlauts, sharp s, euro") << "'Offerte ü ß €'" << QStringLiteral("Offerte ü ß €");
    QTest::newRow("emoji") << "'Offerte 😀'" << QStringLiteral("Offerte 😀");
  }
  void pastePositionWithCharactersXMLCannotCarry()
  {
    QFETCH(QString, sql);
    QFETCH(QString, pasted);
    const QString File = ClipboardDatabase(QStringLiteral("Characters.qldb"));
    QVERIFY(!File.isEmpty());
    // LoadScript answers an empty string on success; any text is an error.
    QCOMPARE(SQLiteTest::LoadScript(
                 File, QStringLiteral("UPDATE tObjektVertragPosition SET ovpBezeichnung = %1 WHERE ovpID = 81;").arg(sql).toUtf8()),
             QString());
    TQuote Q(File);
    QVERIFY(OpenAt(Q, 12, &TOfferteSession::qDoc, QStringLiteral("ovpID"), 81));
    QVERIFY(TOfferteClipboard::CopyDocumentPosition(Q.S));
    QCOMPARE(Q.S.OpenQuote(14), 0);
    QCOMPARE(TOfferteClipboard::PasteDocumentPosition(Q.S), 0);
    QVERIFY2(Q.Messages.Questions.isEmpty(), qPrintable(Q.Messages.Questions.value(0).Describe()));
    // The name is compared as upper-case hex of its UTF-8 bytes, so a trailing blank and four-byte
    // characters such as the emoji are checked byte for byte.
    QCOMPARE(Sql(File, QStringLiteral("SELECT hex(ovpBezeichnung) FROM tObjektVertragPosition WHERE "
                                      "ovpFkObjektVertrag = 14 AND ovpID > 82")),
             QString::fromLatin1(pasted.toUtf8().toHex().toUpper()));
  }

  void wrongKindOrForeignData_data()
  {
    // "text" puts plain text on the clipboard that looks like a copied group, so only the
    // clipboard format can decide the outcome.
    QTest::addColumn<QString>("copy");  // "group", "position" or "text"
    QTest::addColumn<QString>("paste"); // "group" or "position"
    QTest::addColumn<int>("result");
    // -2 means the clipboard holds the program's format but the other kind of entry; -1 (below)
    // means it holds no program data at all.
    QTest::newRow("position over a group") << "group" << "position" << -2;
    QTest::newRow("group over a position") << "position" << "group" << -2;
    QTest::newRow("text for a group") << "text" << "group" << -1;
    QTest::newRow("text for a position") << "text" << "position" << -1;
  }
  void wrongKindOrForeignData()
  {
    QFETCH(QString, copy);
    QFETCH(QString, paste);
    QFETCH(int, result);
    const QString File = ClipboardDatabase(QStringLiteral("Kinds.qldb"));
    QVERIFY(!File.isEmpty());
    TQuote Q(File);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    if (copy == QLatin1String("group"))
      QVERIFY(TOfferteClipboard::CopyReinigungsgruppe(Q.S));
    else if (copy == QLatin1String("position"))
      QVERIFY(TOfferteClipboard::CopyDocumentPosition(Q.S));
    else
      QGuiApplication::clipboard()->setText(QStringLiteral("1 - Büro & Co"));
    // Both table counts go into one string, so one comparison after the paste shows that neither
    // table gained a row.
    const QString Before = Sql(File, QStringLiteral("SELECT (SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe) || "
                                                    "'|' || (SELECT COUNT(*) FROM tObjektVertragPosition)"));
    const int Got = paste == QLatin1String("group") ? TOfferteClipboard::PasteReinigungsgruppe(Q.S)
                                                    : TOfferteClipboard::PasteDocumentPosition(Q.S);
    QCOMPARE(Got, result);
    QVERIFY(Q.Messages.Questions.isEmpty());
    QCOMPARE(Sql(File, QStringLiteral("SELECT (SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe) || '|' || "
                                      "(SELECT COUNT(*) FROM tObjektVertragPosition)")),
             Before);
  }

  // A trigger makes every insert into tObjektVertragLV abort, so pasting group 42 fails after the
  // paste has begun. The test expects -10 and checks that the transaction left both the database
  // and the dataset as they were.
  void failedPasteChangesNothing()
  {
    const QString File = ClipboardDatabase(QStringLiteral("Trigger.qldb"));
    QVERIFY(!File.isEmpty());
    // The trigger is written with the sqlite3 program before the program opens the file; Rc 0
    // means it was created.
    const SQLiteTest::TSqlite3Run Run = SQLiteTest::Sqlite3Run(
        {QStringLiteral("-batch"), File},
        "CREATE TRIGGER tLVKaputt BEFORE INSERT ON tObjektVertragLV BEGIN SELECT RAISE(ABORT, 'LV gesperrt'); END;");
    QVERIFY2(Run.Rc == 0, Run.Err.constData());
    TQuote Q(File);
    QVERIFY(OpenAt(Q, 12, &TOfferteSession::qReinigungsgruppe, QStringLiteral("orgID"), 42));
    QVERIFY(TOfferteClipboard::CopyReinigungsgruppe(Q.S));
    const int Count = Q.S.qReinigungsgruppe()->RecordCount();
    // -10 is the result for a paste that failed inside its transaction, reported through exactly
    // one question.
    QCOMPARE(TOfferteClipboard::PasteReinigungsgruppe(Q.S), -10);
    QCOMPARE(Q.Messages.Questions.size(), 1);
    // Content and Instruction are joined because the fixed opening and the database's abort text
    // may sit in different parts of the message.
    const QString Text = Q.Messages.Questions.at(0).Content + Q.Messages.Questions.at(0).Instruction;
    QVERIFY2(Text.startsWith(QStringLiteral("Beim Einfügen ist ein Fehler aufgetreten. ")) &&
                 Text.contains(QStringLiteral("LV gesperrt")),
             qPrintable(Text));
    // Contract 12 still has its four groups and the database its twelve service rows, the counts
    // the export script gives.
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 12")),
             QStringLiteral("4"));
    QCOMPARE(Sql(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragLV")), QStringLiteral("12"));
    QCOMPARE(Q.S.qReinigungsgruppe()->RecordCount(), Count);
    // The dataset must be back in browse mode, with no insert left pending after the rollback.
    QCOMPARE(Q.S.qReinigungsgruppe()->State(), dsBrowse);
  }

  // The entry commands of the pages "Reinigungsgruppen" and "Dokumente".
  void entryCommands_data()
  {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("count");
    // Each row names a page and an SQL count that grows by one when an entry of that page is
    // copied and pasted back. The page ids are cast to int so QFETCH can read them.
    QTest::newRow("cleaning groups") << int(pgiSdReinigungsgruppen)
                                     << "SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgNr = '1K'";
    QTest::newRow("documents") << int(pgiUnterlagen)
                               << "SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpBezeichnung = 'Offerte'";
  }
  void entryCommands()
  {
    QFETCH(int, page);
    QFETCH(QString, count);
    const QString File = ClipboardDatabase(QStringLiteral("Entry.qldb"));
    QVERIFY(!File.isEmpty());
    TQuote Q(File);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // The export object is created on the session before the commands are clicked; this test keeps
    // no pointer to it.
    new TOfferteDatenExport(Q.S);
    Q.C.SwitchView(page);
    QCOMPARE(Q.C.ActivePage(), page);
    const QString Before = Sql(File, count);
    // Click answers true when the named command is found and run. The copy must leave the
    // program's format on the clipboard before the paste command is clicked.
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragKopieren")));
    QVERIFY(bfwClipboard().HasTraloFormat());
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbEintragEinfuegen")));
    QCOMPARE(Sql(File, count).toInt(), Before.toInt() + 1);
  }

  // Two programs under one X server: one copies a group of its database
  // and keeps serving the clipboard, the other pastes it into another
  // database, then finds text put by xclip.
  void twoProgramsUnderX()
  {
    // The same test binary is started again as a child with a role set in the environment. Such a
    // child runs only its role and returns, while the parent sets up the X server and judges the
    // target database.
    const QString Role = qEnvironmentVariable("TRALO_CLIPBOARD_ROLE");
    if (Role == QLatin1String("copy"))
      return CopyPeer();
    if (Role == QLatin1String("paste"))
      return PastePeer();
    const QString Source = ClipboardDatabase(QStringLiteral("Quelle.qldb"));
    const QString Target = ClipboardDatabase(QStringLiteral("Ziel.qldb"));
    QVERIFY(!Source.isEmpty() && !Target.isEmpty());
    // The two files are signals between processes: the copier writes Ready once it owns the
    // clipboard, and the parent writes Done once the paster has finished.
    const QString Done = TraloTest::NewSandboxFile(Folder(), QStringLiteral("copy-done"));
    const QString Ready = TraloTest::NewSandboxFile(Folder(), QStringLiteral("copy-ready"));

    QProcess X;
    // With -displayfd 1, Xvfb prints the display number it chose on standard output. Its first
    // line, with a colon in front, becomes DISPLAY for both children.
    X.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                     QStringLiteral("640x480x24")});
    QVERIFY2(X.waitForStarted(30000), "Xvfb does not start (is xvfb installed?)");
    QTRY_VERIFY_WITH_TIMEOUT(X.canReadLine(), 60000);
    const QString Display = QStringLiteral(":") + QString::fromLatin1(X.readLine().trimmed());
    // Each child runs this binary limited to this one test function, on the xcb platform of that
    // display, with its role, database and both signal files in its environment.
    auto Peer = [&](QProcess &P, const QString &ARole, const QString &AFile) {
      QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
      Env.insert(QStringLiteral("DISPLAY"), Display);
      Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
      Env.insert(QStringLiteral("TRALO_CLIPBOARD_ROLE"), ARole);
      Env.insert(QStringLiteral("TRALO_CLIPBOARD_DB"), AFile);
      Env.insert(QStringLiteral("TRALO_CLIPBOARD_READY"), Ready);
      Env.insert(QStringLiteral("TRALO_CLIPBOARD_DONE"), Done);
      P.setProcessEnvironment(Env);
      P.setProcessChannelMode(QProcess::MergedChannels);
      // The process is started on this binary's own path, so both children run the same build as
      // the parent.
      P.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("OfferteClipboard"), QStringLiteral("twoProgramsUnderX")});
    };
    QProcess Copier, Paster;
    Peer(Copier, QStringLiteral("copy"), Source);
    QVERIFY(Copier.waitForStarted(30000));
    // The wait also ends if the copier dies early, so its output is reported instead of a long
    // timeout.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Ready) || Copier.state() == QProcess::NotRunning, 120000);
    Peer(Paster, QStringLiteral("paste"), Target);
    QVERIFY(Paster.waitForStarted(30000));
    const bool Pasted = Paster.waitForFinished(300000);
    // Done is written whether or not the paster succeeded, so the copier always stops serving and
    // can exit.
    TraloTest::WriteFile(Done, "1");
    const bool Copied = Copier.waitForFinished(120000);
    X.terminate();
    X.waitForFinished(10000);
    // The channels were merged, so readAll shows each child's complete output when it fails.
    QVERIFY2(Copied && Copier.exitCode() == 0, Copier.readAll().constData());
    QVERIFY2(Pasted && Paster.exitCode() == 0, Paster.readAll().constData());
    // The target's contract 14 is listed by orgID, and the last row is the pasted group. As when
    // pasting into another quote, it carries no plan (NULL).
    QCOMPARE(Sql(Target, QStringLiteral("SELECT orgNr || '|' || orgBezeichnung || '|' || "
                                        "IFNULL(orgFkDispositionsplanStandard, 'NULL') FROM "
                                        "tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 14 ORDER BY orgID")),
             QStringLiteral("1|Empfang|25\n2|Nasszellen|NULL"));
    // The pasted group, the newest orgID, has no service rows in the target database.
    QCOMPARE(Sql(Target, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = "
                                        "(SELECT MAX(orgID) FROM tObjektVertragReinigungsgruppe)")),
             QStringLiteral("0"));
  }

private:
  // An X clipboard is served by the program that owns it, so the copier waits for ownership,
  // signals Ready, and stays alive until Done appears.
  void CopyPeer()
  {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TQuote Q(qEnvironmentVariable("TRALO_CLIPBOARD_DB"));
    QVERIFY(OpenAt(Q, 12, &TOfferteSession::qReinigungsgruppe, QStringLiteral("orgID"), 42));
    QVERIFY(TOfferteClipboard::CopyReinigungsgruppe(Q.S));
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->ownsClipboard(), 60000);
    QVERIFY(TraloTest::WriteFile(qEnvironmentVariable("TRALO_CLIPBOARD_READY"), "1"));
    // Serves the clipboard until the other program is done.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(qEnvironmentVariable("TRALO_CLIPBOARD_DONE")), 300000);
  }

  // The paster waits until the program's format is visible across X, then pastes it into contract
  // 14 of its own database. Next, xclip takes over the clipboard with plain text, and the same
  // paste must then answer -1.
  void PastePeer()
  {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TQuote Q(qEnvironmentVariable("TRALO_CLIPBOARD_DB"));
    QCOMPARE(Q.S.OpenQuote(14), 0);
    QTRY_VERIFY_WITH_TIMEOUT(bfwClipboard().HasTraloFormat(), 60000);
    QCOMPARE(TOfferteClipboard::PasteReinigungsgruppe(Q.S), 0);
    QVERIFY(Q.Messages.Questions.isEmpty());

    QProcess Put;
    // -quiet keeps xclip in the foreground, serving the text until it is killed below.
    Put.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet"),
                                        QStringLiteral("-i")});
    QVERIFY2(Put.waitForStarted(30000), "xclip does not start (is xclip installed?)");
    Put.write("Nasszellen");
    Put.closeWriteChannel();
    // The old format must be gone and the new text present before pasting, or the paste could
    // still see the copier's group.
    QTRY_VERIFY_WITH_TIMEOUT(!bfwClipboard().HasTraloFormat() &&
                                 QGuiApplication::clipboard()->text() == QLatin1String("Nasszellen"),
                             60000);
    QCOMPARE(TOfferteClipboard::PasteReinigungsgruppe(Q.S), -1);
    Put.kill();
    Put.waitForFinished(10000);
  }
};

TRALO_TEST(OfferteClipboard)
#include "tst_OfferteClipboard.moc"
