// Taking parts of a template into the open calculation and importing the
// calculation schemes of another one, without windows: the questions are
// answered by the recording message handler, sqlite3 judges the file made
// from calc-full.sql (quote 12, template 13, other calculation 20).
#include "CalcCompare.h"
#include "CalcDatabaseFixture.h"
#include "database/uDatenUebernehmenLogic.h"
#include "database/uImportDataObjektLogic.h"
#include "framework/ubfwMessages.h"

namespace {

// Subfolder passed to OpenCalcDatabaseCopy, so this test's database copy is kept apart from other
// tests' copies.
const QString kFolder = QStringLiteral("datenuebernehmen");

// Runs ASQL on the file through the sqlite3 tool and returns its text output, so results are
// checked outside the FData connection.
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// The five parts of contract 12 as text, by data item.
QMap<int, QString> Parts(const QString &AFile)
{
  // Each query reads only contract 12, or object 7 for the notes, and sorts where there can be
  // several rows, so the output is stable. Comparing the map before and after a take-over shows
  // exactly which of the five parts changed.
  return {
      {ccdDokumente, Sqlite3(AFile, "SELECT ovpBezeichnung, ovpText FROM tObjektVertragPosition WHERE "
                                    "ovpFkObjektVertrag = 12 ORDER BY 1;")},
      {ccdBerechnungsschema, Sqlite3(AFile, "SELECT obsName, obsStandardSchema, obspBezeichnung FROM "
                                            "tObjektVertragBerechnungsschema LEFT JOIN "
                                            "tObjektVertragBerechnungsschemaPos ON obspFkBerechnungsschema = obsID "
                                            "WHERE obsFkObjektVertrag = 12 ORDER BY 1, 3;")},
      {ccdVariablen, Sqlite3(AFile, "SELECT ovvKurz FROM tObjektVertragVariable WHERE ovvFkObjektVertrag = 12;")},
      {ccdObjektVertragWegleitung, Sqlite3(AFile, "SELECT Wegleitung FROM tObjektVertrag WHERE ObjektVertragID = 12;")},
      {ccdObjektNotizen, Sqlite3(AFile, "SELECT Text FROM tObjekt WHERE ObjektID = 7;")},
  };
}

} // namespace

// Each test function gets a fresh copy of the database from init, so changes made by one test
// never reach another.
class DatenUebernehmen : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  // Path of the database copy made in init; Alter, Sha3 and Parts work on it directly with
  // sqlite3.
  QString FFile;

  // Changes the schema behind the data module's back. The connection is closed first so sqlite3
  // can write the file, then reopened with the saved connection string so the logic under test
  // sees the change. A nonzero exit code or any stderr output fails the test.
  void Alter(const QString &ASQL)
  {
    const QString Connection = FData.ConnectionString();
    FData.Disconnect();
    const auto r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), FFile}, ASQL.toUtf8());
    QVERIFY2(r.Rc == 0 && r.Err.isEmpty(), r.Err.constData());
    QVERIFY2(FData.Connect(Connection), qPrintable(FData.LastErrorMsg()));
  }
  // Hash of the whole database file; equal hashes before and after prove that a failed or refused
  // take-over left nothing behind.
  QString Sha3() { return Sqlite3(FFile, QStringLiteral(".sha3sum")); }

private Q_SLOTS:
  void init()
  {
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("calc.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    // LoadFixtures returns an empty string on success and the error text otherwise, so a failure
    // shows its reason.
    QCOMPARE(DatabaseTest::LoadFixtures(FData, FFile, {QStringLiteral("calc-full.sql")}), QString());
  }
  void cleanup() { FData.Disconnect(); }

  // The all column is the Shift variant: besides templates it offers every other calculation, but
  // never the target itself.
  void templateList_data()
  {
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("canTakeOver");
    QTest::newRow("templates only") << 12 << false << QStringList{"240502-11, Vorlage Büro, Mustertal"} << true;
    QTest::newRow("Shift: every other calculation")
        << 12 << true << QStringList{"240502-11, Vorlage Büro, Mustertal", "240503-12, Andere Strasse 9, 3000 Bern"}
        << true;
    // With only template 13 as a candidate and 13 the target, the list holds just the placeholder
    // "keine", whose Value is invalid, so taking over is refused.
    QTest::newRow("the template itself is not offered") << 13 << false << QStringList{"keine"} << false;
    QTest::newRow("Shift on the template") << 13 << true
                                           << QStringList{"240501-10, Bahnhofstrasse 1, 8001 Zürich",
                                                          "240503-12, Andere Strasse 9, 3000 Bern"}
                                           << true;
  }
  void templateList()
  {
    QFETCH(int, target);
    QFETCH(bool, all);
    QFETCH(QStringList, texts);
    QFETCH(bool, canTakeOver);
    TDatenUebernehmen Logic(FData);
    Logic.Load(target, all);
    QStringList Got;
    for (const auto &T : Logic.Templates()) {
      Got << T.Text;
      // In each row, either every entry carries a valid id or the single placeholder does not; a
      // valid id is never the target's.
      QCOMPARE(T.Value.isValid(), canTakeOver);
      if (T.Value.isValid())
        QVERIFY(T.Value.toInt() != target);
    }
    QCOMPARE(Got, texts);
    QCOMPARE(Logic.CanTakeOver(0), canTakeOver);
    // An index one past the list's end must be refused, whether the list is real or the
    // placeholder.
    QVERIFY(!Logic.CanTakeOver(int(texts.size())));
  }

  void items()
  {
    QStringList Texts;
    for (const auto &[Text, Item] : TDatenUebernehmen::Items())
      Texts << Text;
    // This order also fixes the row numbers in takeOverOneItem's Expected list.
    QCOMPARE(Texts, (QStringList{"Dokumente", "Berechnungsschema", "Variable", "Wegleitung", "Notizen"}));
  }

  void takeOverOneItem_data()
  {
    QTest::addColumn<int>("item");
    for (const auto &[Text, Item] : TDatenUebernehmen::Items())
      QTest::newRow(qPrintable(Text)) << int(Item);
  }
  // Runs once per data item, taking only that item from template 13 into contract 12 and
  // confirming with Yes.
  void takeOverOneItem()
  {
    QFETCH(int, item);
    const QMap<int, QString> Before = Parts(FFile);
    const QString Other = Sqlite3(FFile, "SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = 20;");
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrYes);
    TDatenUebernehmen Logic(FData);
    Logic.Load(12, false);
    // Index 0 of the templates-only list of 12 is template 13.
    QVERIFY(Logic.TakeOver(0, {TCopyCalculationDataItem(item)}));
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].DlgType, mtConfirmation);
    QVERIFY(Messages.Questions[0].Content.contains(TDatenUebernehmen::ConfirmationText()) ||
            Messages.Questions[0].Instruction.contains(TDatenUebernehmen::ConfirmationText()));
    // DataItems keeps the selection that was passed in.
    QCOMPARE(Messages.Questions[0].DefaultResult, mrNo); // Return overwrites nothing
    QCOMPARE(Logic.DataItems, TCopyCalculationDataItems{TCopyCalculationDataItem(item)});
    const QMap<int, QString> After = Parts(FFile);
    // For each part, it must differ from before exactly when it is the chosen item; every other
    // part must stay equal.
    for (auto It = Before.cbegin(); It != Before.cend(); ++It)
      QVERIFY2((After[It.key()] == It.value()) == (It.key() != item), qPrintable(After[It.key()]));
    // Index 0 is only a fallback for an item missing from Items; entries 1 to 5 follow the order
    // of Items.
    const QStringList Expected = {
        QString(), "Vorlagendokument|aus der Vorlage", "Vorlagenschema|1|Vorlagenlohn", "Vorlage",
        "Vorlagen-Wegleitung", "Vorlagennotiz"};
    // 1-based position of the item in Items. For example, Variable is third, so Row is 3 and the
    // expected text is "Vorlage".
    const int Row = [&] {
      int i = 1;
      for (const auto &[Text, Item] : TDatenUebernehmen::Items()) {
        if (Item == item)
          return i;
        ++i;
      }
      return 0;
    }();
    QCOMPARE(After[item], Expected[Row]);
    // The other calculation, 20, keeps its documents.
    QCOMPARE(Sqlite3(FFile, "SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = 20;"), Other);
    // Empty output means the copied rows left no dangling foreign keys.
    QCOMPARE(Sqlite3(FFile, "PRAGMA foreign_key_check;"), QString());
  }

  void takeOverChangesNothing_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("questions");
    QTest::newRow("nothing checked") << int(mrYes) << false << QString() << 0;
    QTest::newRow("No at the confirmation") << int(mrNo) << true << QString() << 1;
    // The trigger aborts the first insert into the variables table. The copy then fails after the
    // confirmation, and an error message is shown as a second question.
    QTest::newRow("the copy fails")
        << int(mrYes) << true
        << "CREATE TRIGGER tKaputt BEFORE INSERT ON tObjektVertragVariable BEGIN SELECT RAISE(ABORT, 'kaputt'); END;"
        << 2;
  }
  void takeOverChangesNothing()
  {
    QFETCH(int, answer);
    QFETCH(bool, checked);
    QFETCH(QString, trigger);
    QFETCH(int, questions);
    if (!trigger.isEmpty())
      Alter(trigger);
    const QString Before = Sha3();
    TbfwRecordingMessageHandler Messages;
    // Answers are queued in order: the first answers the confirmation, mrOk closes the error
    // message. Rows that ask fewer questions leave the rest unused.
    Messages.AddAnswer(answer);
    Messages.AddAnswer(mrOk);
    TDatenUebernehmen Logic(FData);
    Logic.Load(12, false);
    TCopyCalculationDataItems Items;
    // Checked means every data item is selected; unchecked passes an empty set, which fails before
    // any question is asked.
    if (checked)
      for (const auto &[Text, Item] : TDatenUebernehmen::Items())
        Items.insert(Item);
    // TakeOver returns false in every row: nothing selected, refused, or failed.
    QVERIFY(!Logic.TakeOver(0, Items));
    QCOMPARE(Messages.Questions.size(), questions);
    if (questions == 2) {
      QCOMPARE(Messages.Questions[1].DlgType, mtError);
      QVERIFY(Messages.Questions[1].Describe().contains(QStringLiteral("Beim Einfügen ist ein Fehler aufgetreten.")));
      // The reason goes with the message.
      QVERIFY2(Messages.Questions[1].Details.contains(QStringLiteral("kaputt")), qPrintable(Messages.Questions[1].Details));
    }
    QCOMPARE(Sha3(), Before);
  }

  // Imports the calculation schemes of calculation 20 into contract 12 after a single Yes.
  void schemeImport()
  {
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrYes);
    TImportDataObjekt Logic(FData);
    QVERIFY(Logic.Confirm(20, 12, {idoiBerechnungsschema}));
    QCOMPARE(Messages.Questions.size(), 1);
    QVERIFY(Messages.Questions[0].Describe().contains(
        QStringLiteral("Alle vorhandenen Daten werden überschrieben. Wollen Sie wirklich fortfahren?")));
    QCOMPARE(Messages.Questions[0].DefaultResult, mrNo); // Return overwrites nothing
    // The source's schemes, its standard one among them, and the target's
    // own former non-standard scheme; the source is unchanged.
    QCOMPARE(Parts(FFile)[ccdBerechnungsschema], QStringLiteral("Fremd|1|Fremd\nVariante|0|Lohn"));
    // The import only reads the source: 20 still has exactly one scheme.
    QCOMPARE(Sqlite3(FFile, "SELECT COUNT(*) FROM tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = 20;"),
             QStringLiteral("1"));
    QCOMPARE(Sqlite3(FFile, "PRAGMA foreign_key_check;"), QString());
    // The source's plan, rate and addition type stay behind: the imported
    // positions name none of them.
    const QStringList Outside =
        CalcCompare::OutsideReferences(FFile, 12, {QStringLiteral("tObjektVertragBerechnungsschemaPos")});
    QVERIFY2(Outside.isEmpty(), qPrintable(Outside.join(u'\n')));
    // The imported position Fremd carries no interval or hourly rate, and with basis type 4 no
    // basis id, so nothing points back into the source.
    QCOMPARE(Sqlite3(FFile, "SELECT obspFkIntervall, obspFkStundensatz, obspBasisTyp, obspBasisID FROM "
                            "tObjektVertragBerechnungsschemaPos JOIN tObjektVertragBerechnungsschema ON "
                            "obspFkBerechnungsschema = obsID WHERE obsFkObjektVertrag = 12 AND obspBezeichnung = 'Fremd';"),
             QStringLiteral("NULL|NULL|4|NULL"));
  }

  void schemeImportChangesNothing_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("trigger");
    // An empty message means only the confirmation is expected, with no second question.
    QTest::addColumn<QString>("message"); // of the second question
    QTest::newRow("No at the confirmation") << int(mrNo) << true << 20 << QString() << QString();
    QTest::newRow("nothing checked") << int(mrYes) << false << 20 << QString()
                                     << "Bitte füllen Sie alle Felder aus.";
    // Choosing 12 as both source and target fails at the insert and reports the general insert
    // error.
    QTest::newRow("the target as its own source") << int(mrYes) << true << 12 << QString()
                                                  << "Beim Einfügen ist ein Fehler aufgetreten.";
    // The trigger aborts the first position insert, after the confirmation; the hash check then
    // proves that the schemes already touched were restored.
    QTest::newRow("a position fails")
        << int(mrYes) << true << 20
        << "CREATE TRIGGER tKaputt BEFORE INSERT ON tObjektVertragBerechnungsschemaPos BEGIN SELECT RAISE(ABORT, "
           "'kaputt'); END;"
        << "Beim Einfügen ist ein Fehler aufgetreten.";
  }
  void schemeImportChangesNothing()
  {
    QFETCH(int, answer);
    QFETCH(bool, checked);
    QFETCH(int, source);
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    if (!trigger.isEmpty())
      Alter(trigger);
    const QString Before = Sha3();
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(answer);
    Messages.AddAnswer(mrOk);
    TImportDataObjekt Logic(FData);
    TDlgImportDataObjektItems Items;
    if (checked)
      Items.insert(idoiBerechnungsschema);
    QVERIFY(!Logic.Confirm(source, 12, Items));
    // Only the No row stops at the confirmation; each other row adds exactly one message.
    QCOMPARE(Messages.Questions.size(), message.isEmpty() ? 1 : 2);
    if (!message.isEmpty())
      QVERIFY2(Messages.Questions[1].Describe().contains(message), qPrintable(Messages.Questions[1].Describe()));
    // The trigger's abort text must reach the message details.
    if (!trigger.isEmpty())
      QVERIFY2(Messages.Questions[1].Details.contains(QStringLiteral("kaputt")), qPrintable(Messages.Questions[1].Details));
    // The standard scheme stays.
    QCOMPARE(Sha3(), Before);
    // The target's first scheme by name is still the standard scheme named Standard.
    QVERIFY(Parts(FFile)[ccdBerechnungsschema].startsWith(QStringLiteral("Standard|1|")));
  }
};

TRALO_TEST(DatenUebernehmen)
#include "tst_DatenUebernehmen.moc"
