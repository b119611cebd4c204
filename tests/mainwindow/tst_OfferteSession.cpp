// The open quote on a real database file: loading every quote table, the
// room-book memory table, formats and captions; edits that mark unsaved
// parts and the calculation-dirty flag; saving in one transaction (parts in
// order, a scheme part's own transaction nested, a failing contract that
// keeps everything unsaved); discarding; the save prompt's matrix; closing
// the database under an open quote; opening by key. Files are judged with
// the sqlite3 program.
#include "QuoteTestSupport.h"

#include "calculation/uCalcDataModuleAccess.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "database/uObjektVertragBL.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"

#include <QSignalSpy>

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

// Exercises the quote session (TOfferteSession) and its controller through the TQuote fixture,
// each test on a fresh copy of a quote database. Results are read back from the file with the
// sqlite3 program, so every expectation checks what really reached disk, not just the in-memory
// datasets. The save parts are replaced by TLogPart objects and the session's hooks by lambdas, so
// the tests can assert the order in which parts save, roll back, recompute and recount. Prompts
// are answered from a queue filled by Messages.AddAnswer before the call that asks, and the
// questions asked are recorded for later checks.
QString Folder() { return QStringLiteral("quote"); }

// Returns sqlite3's output as text: rows come back newline-separated, and a statement with no
// output gives an empty string. LoadCounts treats output that begins with "sqlite3" as a failed
// query.
QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL); }

// A save part that writes down what happens to it.
class TLogPart : public TOfferteSavePart
{
public:
  // Keeps a reference to the caller's list, so that list must outlive the part; the session takes
  // the part over through a unique_ptr.
  TLogPart(const QString &AName, QStringList &ALog) : FName(AName), FLog(ALog) {}
  // Logs the name before doing anything, so a part that fails or throws still shows up in the log.
  // Work may throw, as the scheme part in SchemePartNests does, and then the false return is never
  // reached.
  bool Save() override
  {
    FLog << FName;
    if (Work)
      Work();
    return !Fail;
  }
  // The leading "-" lets a log such as "raumbuch|-raumbuch" show that a part saved and was then
  // undone.
  void Rollback() override { FLog << QStringLiteral("-") + FName; }
  QString ErrorText() const override { return QStringLiteral("Teil %1 kaputt").arg(FName); }

  // Set to make Save report failure without throwing.
  bool Fail = false;
  // Optional extra action run inside Save, between logging and returning.
  std::function<void()> Work;

private:
  QString FName;
  QStringList &FLog;
};

// Leaves the site row in edit without posting it; that open edit alone gives the miObjekt bit, as
// the Edits table shows.
void EditSite(TOfferteSession &S, const QString &AAdresse)
{
  S.qObjekt()->Edit();
  S.qObjekt()->FieldByName(QStringLiteral("Adresse")).SetAsString(AAdresse);
}

// Like EditSite, but for the contract row; the edit stays open, so later field writes in the same
// test join it.
void EditContract(TOfferteSession &S, const QString &AText)
{
  S.qObjektVertrag()->Edit();
  S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).SetAsString(AText);
}

// False when no room-book row has that key; the callers wrap it in QVERIFY so a missing fixture
// row fails the test.
bool LocateRoom(TOfferteSession &S, int AID)
{
  return S.qRaumdaten().Locate(QStringLiteral("ArbeitspositionID"), AID);
}

} // namespace

// Each slot opens its own TQuote, so no session state carries from one test to the next; only the
// file copy made in init is shared by the rows of one function.
class OfferteSession : public QObject
{
  Q_OBJECT

  QString FFile; // a fresh copy per test

private Q_SLOTS:
  // Runs once before all tests, ahead of any TQuote construction.
  void initTestCase()
  {
    FillIdentity();
    SetArguments({});
  }

  // Runs before every test function and before each of its data rows. The name depends only on the
  // function, so the rows of a data-driven test are given the same file name.
  void init()
  {
    FFile = NewQuoteDatabase(Folder(), QStringLiteral("%1.qldb").arg(QString::fromLatin1(QTest::currentTestFunction())));
    // An empty path means no copy was made, and the test stops here.
    QVERIFY(!FFile.isEmpty());
  }

  // ------------------------------------------------------------ load

  void LoadCounts_data()
  {
    // The label is also the key into the dataset map in LoadCounts.
    QTest::addColumn<QString>("dataset");
    // Written without a trailing semicolon, which LoadCounts appends.
    QTest::addColumn<QString>("count"); // what sqlite3 counts
    const struct
    {
      const char *Dataset, *SQL;
    } Rows[] = {
        {"contract", "SELECT COUNT(*) FROM tObjektVertrag WHERE ObjektVertragID = 12"},
        {"site", "SELECT COUNT(*) FROM tObjekt WHERE ObjektID = 7"},
        {"plans", "SELECT COUNT(*) FROM tObjektDispositionsplan WHERE FkObjektVertrag = 12"},
        {"floors", "SELECT COUNT(*) FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = 12"},
        {"groups", "SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = 12"},
        {"resource types", "SELECT COUNT(*) FROM tRessourceTyp"},
        {"resources", "SELECT COUNT(*) FROM tObjektVertragRessource WHERE resFkObjektVertrag = 12"},
        {"room book", "SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektVertrag = 12"},
        {"additions", "SELECT COUNT(*) FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = 12"},
        {"addition copy", "SELECT COUNT(*) FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = 12"},
        {"addition types", "SELECT COUNT(*) FROM tObjektVertragRaumZusatzTyp WHERE orztFkObjektVertrag = 12"},
        {"documents", "SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = 12"},
        {"hourly rates", "SELECT COUNT(*) FROM tObjektVertragStundensatz WHERE ovsFkObjektVertrag = 12"},
        {"categories", "SELECT COUNT(*) FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = 12"},
        {"variables", "SELECT COUNT(*) FROM tObjektVertragVariable WHERE ovvFkObjektVertrag = 12"},
    };
    // The row name and the dataset label are the same string.
    for (const auto &R : Rows)
      QTest::newRow(R.Dataset) << QString::fromLatin1(R.Dataset) << QString::fromLatin1(R.SQL);
  }

  void LoadCounts()
  {
    QFETCH(QString, dataset);
    QFETCH(QString, count);
    // Counted before the quote opens, so the expectation comes straight from the file.
    const QString Expected = Sql(FFile, count + QLatin1Char(';'));
    QVERIFY2(!Expected.startsWith(QLatin1String("sqlite3")), qPrintable(Expected));
    TQuote Q(FFile);
    // OpenQuote returns 0 on success; the OpenQuote test pairs -1 with a missing key and -2 with a
    // cancelled dialog.
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    // qRaumdaten returns a reference, unlike the other accessors, so its address is taken to fit
    // the map.
    const QHash<QString, TDataSet *> Sets{{QStringLiteral("contract"), S.qObjektVertrag()},
                                          {QStringLiteral("site"), S.qObjekt()},
                                          {QStringLiteral("plans"), S.qDispo()},
                                          {QStringLiteral("floors"), S.qBodenbelag()},
                                          {QStringLiteral("groups"), S.qReinigungsgruppe()},
                                          {QStringLiteral("resource types"), S.qRessourcenTyp()},
                                          {QStringLiteral("resources"), S.qRessourcen()},
                                          {QStringLiteral("room book"), &S.qRaumdaten()},
                                          {QStringLiteral("additions"), S.qRaumZusatz()},
                                          {QStringLiteral("addition copy"), S.qRaumZusatzSync()},
                                          {QStringLiteral("addition types"), S.qRaumZusatzTyp()},
                                          {QStringLiteral("documents"), S.qDoc()},
                                          {QStringLiteral("hourly rates"), S.qStundensatz()},
                                          {QStringLiteral("categories"), S.qTaetigkeitKat()},
                                          {QStringLiteral("variables"), S.qVariable()}};
    // value() yields null for an unknown label, which the next check catches.
    TDataSet *D = Sets.value(dataset);
    QVERIFY(D);
    // Compared as text because sqlite3 prints the count as text.
    QCOMPARE(QString::number(D->RecordCount()), Expected);
    // Loading alone must leave no modification bits set.
    QCOMPARE(Q.C.Modifications(), 0);
  }

  void DataSourcesShowTheDatasets()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    // Each data source must point at the dataset the session loaded, and not at a copy.
    QCOMPARE(S.dsData.DataSet(), S.qObjektVertrag());
    QCOMPARE(S.dsObjekt.DataSet(), S.qObjekt());
    // The casts give QCOMPARE matching pointer types on both sides.
    QCOMPARE(S.dsRaumdaten.DataSet(), static_cast<TDataSet *>(&S.qRaumdaten()));
    QCOMPARE(S.dsRaumZusatz.DataSet(), static_cast<TDataSet *>(S.qRaumZusatzSync()));
    QCOMPARE(S.qRaumZusatzSync()->KeyFieldname(), QStringLiteral("orzID"));
    QVERIFY(S.BLObjektVertrag());
    QCOMPARE(S.BLObjektVertrag()->Dataset(), S.qObjektVertrag());
    // The calculator works on the same contract and addition datasets as the forms, so its results
    // land in the rows the user sees.
    QCOMPARE(Q.C.Calculator()->dsObjektVertrag(), S.qObjektVertrag());
    QCOMPARE(Q.C.Calculator()->dsRaumzusatz(), static_cast<TDataSet *>(S.qRaumZusatzSync()));
    QVERIFY(Q.C.Calculator()->IstOfferte());
    QCOMPARE(Q.C.ObjektVertragID(), 12);
    QCOMPARE(Q.C.ObjektID(), 7);
    // The option pages see the open quote.
    QCOMPARE(CurrentOfferteDaten(), static_cast<TOfferteDaten *>(&S));
    QCOMPARE(S.ObjektVertragID(), 12);
    QCOMPARE(S.RaumZusatzTypen(), S.qRaumZusatzTyp());
    // Closing with true clears that global pointer again.
    S.CloseQuote(true);
    QVERIFY(!CurrentOfferteDaten());
  }

  // A type deleted through the open quote takes its room additions along.
  void DeletingATypeDeletesItsAdditions()
  {
    // Type 61 is located by its key and deleted with no call to SaveRecord.
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QVERIFY(Q.S.qRaumZusatzTyp()->Locate(QStringLiteral("orztID"), 61));
    Q.S.qRaumZusatzTyp()->Delete();
    // The file is checked right after Delete, so the cascade to the additions must reach the
    // database at once and not wait for a save.
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragRaumZusatz WHERE orzFkTyp = 61;")),
             QStringLiteral("0"));
  }

  void RoomBookTable()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TMemTable &T = Q.S.qRaumdaten();
    // Field 0 is the integer key ArbeitspositionID, with Tag 1 set on it.
    const TField &Key = T.Fields(0);
    QCOMPARE(Key.FieldName(), QStringLiteral("ArbeitspositionID"));
    QCOMPARE(Key.DataType(), ftInteger);
    QCOMPARE(Key.Tag, 1);
    // treeID must stay writable, because new nodes get their own treeID before they have a key.
    QVERIFY(!T.FieldByName(QStringLiteral("treeID")).ReadOnly);
    QStringList Keys;
    // For every loaded row treeID equals the database key.
    for (T.First(); !T.Eof(); T.Next()) {
      QCOMPARE(T.FieldByName(QStringLiteral("treeID")).AsInteger(), Key.AsInteger());
      Keys << Key.AsString();
    }
    // The keys read in table order must match sqlite3's ascending order, so the memory table keeps
    // its rows sorted by key. Newlines become "|" so both sides are joined the same way.
    QCOMPARE(Keys.join(QLatin1Char('|')),
             Sql(FFile, QStringLiteral("SELECT ArbeitspositionID FROM tArbeitsposition WHERE FkObjektVertrag = 12 "
                                       "ORDER BY 1;"))
                 .replace(QLatin1Char('\n'), QLatin1Char('|')));
    // After loading, the counter stands at 105, which numbers the next node.
    QCOMPARE(Q.S.RaumdatenCounter(), 105);

    // A new node numbers itself after the last one and belongs to the contract.
    T.Append();
    // 105 plus one gives 106.
    QCOMPARE(T.FieldByName(QStringLiteral("treeID")).AsInteger(), 106);
    QCOMPARE(T.FieldByName(QStringLiteral("FkObjektVertrag")).AsInteger(), 12);
    // The key stays null until the room book is saved.
    QVERIFY(T.FieldByName(QStringLiteral("ArbeitspositionID")).IsNull());
    // Appending a row counts as a room-book change even before Post.
    QCOMPARE(Q.C.Modifications(), int(miRaumbuch));
    T.Cancel();
    T.Append();
    // The cancelled 106 is not reused: the counter had already moved on, so the next node gets
    // 107.
    QCOMPARE(T.FieldByName(QStringLiteral("treeID")).AsInteger(), 107);
  }

  void EmptyRoomBookGetsItsRoot()
  {
    TQuote Q(FFile);
    // Contract 13 has no room-book rows in the file.
    QCOMPARE(Q.S.OpenQuote(13), 0);
    TMemTable &T = Q.S.qRaumdaten();
    // The session adds exactly one root row: "Raumbuch", FkArt 0, tied to contract 13.
    QCOMPARE(T.RecordCount(), 1);
    T.First();
    QCOMPARE(T.FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("Raumbuch"));
    QCOMPARE(T.FieldByName(QStringLiteral("FkArt")).AsInteger(), 0);
    QCOMPARE(T.FieldByName(QStringLiteral("FkObjektVertrag")).AsInteger(), 13);
    // Adding that root sets no modification bit, so opening an empty quote raises no save prompt.
    QCOMPARE(Q.C.Modifications(), 0);
    // Nothing of it is in the file until the room book is saved.
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektVertrag = 13;")),
             QStringLiteral("0"));
  }

  // Each row pairs a field's display text with its edit text. For example, StundensatzBasis shows
  // "1'234.50" but edits as "1234.5". orgRichtleistungBelag1 keeps its "'" separator in the edit
  // text as well.
  void Formats_data()
  {
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    QTest::newRow("StundensatzBasis") << "contract" << "StundensatzBasis" << "1'234.50" << "1234.5";
    QTest::newRow("PauschalBetrag") << "contract" << "PauschalBetrag" << "2'500.00" << "2500.00";
    QTest::newRow("PauschalAufwandStd") << "contract" << "PauschalAufwandStd" << "1'234.50 Std." << "1234.50";
    QTest::newRow("orgRichtleistungBelag1") << "groups" << "orgRichtleistungBelag1" << "1'234.50 m²/h" << "1'234.50";
    QTest::newRow("orgRLKU1Flaeche") << "groups" << "orgRLKU1Flaeche" << "20.00 m²" << "20.00";
    QTest::newRow("orgRLKU1Faktor") << "groups" << "orgRLKU1Faktor" << "80.00%" << "80.00";
  }

  void Formats()
  {
    QFETCH(QString, dataset);
    QFETCH(QString, field);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // Only two labels are used; anything other than "contract" selects the cleaning groups.
    TDataSet *D = dataset == QLatin1String("contract") ? Q.S.qObjektVertrag() : Q.S.qReinigungsgruppe();
    // The expected values are those of the first row.
    D->First();
    QCOMPARE(D->FieldByName(field).DisplayText(), display);
    QCOMPARE(D->FieldByName(field).Text(), edit);
  }

  // The row names give each contract's FkObjektArt: 1 for contract 12, -1 for contract 13.
  void Captions_data()
  {
    QTest::addColumn<int>("contract");
    QTest::addColumn<QString>("adr");
    QTest::addColumn<QString>("ort");
    QTest::addColumn<QString>("objekt");
    QTest::addColumn<bool>("kunde");
    // One flag in the data drives all three visibility fields, Kunde, Titel and Ansprechperson.
    QTest::newRow("FkObjektArt 1") << 12 << "Adresse" << "PLZ / Ort" << "Objekt" << true;
    QTest::newRow("FkObjektArt -1") << 13 << "Titel" << "Version" << "Vorlage" << false;
  }

  void Captions()
  {
    QFETCH(int, contract);
    QFETCH(QString, adr);
    QFETCH(QString, ort);
    QFETCH(QString, objekt);
    QFETCH(bool, kunde);
    TQuote Q(FFile);
    // The spy is created before OpenQuote, so the signal sent while loading is counted, and only
    // once.
    QSignalSpy Spy(&Q.S, &TOfferteSession::CaptionsChanged);
    QCOMPARE(Q.S.OpenQuote(contract), 0);
    QCOMPARE(Spy.count(), 1);
    const TOfferteCaptions &C = Q.S.Captions();
    QCOMPARE(C.Adr, adr);
    QCOMPARE(C.Ort, ort);
    QCOMPARE(C.Objekt, objekt);
    QCOMPARE(C.KundeVisible, kunde);
    QCOMPARE(C.TitelVisible, kunde);
    QCOMPARE(C.AnsprechpersonVisible, kunde);
  }

  // ------------------------------------------------------------ edits

  void Edits_data()
  {
    // The edit label selects one branch in Edits.
    QTest::addColumn<QString>("edit");
    // The modification bits expected after the edit, with 0 when the edit counts as the program's.
    QTest::addColumn<int>("bits");
    // The flag is compared as sqlite3 prints it, "0" or "1".
    QTest::addColumn<QString>("fileDirty"); // KalkulationDirty in the file afterwards
    QTest::addColumn<bool>("dirty");        // the flag and the style signal
    QTest::newRow("site") << "site" << int(miObjekt) << "0" << false;
    QTest::newRow("contract") << "contract" << int(miObjektVertrag) << "0" << false;
    QTest::newRow("room-book row, tag 0") << "room" << int(miRaumbuch) << "0" << false;
    // With tag 1 on the room-book source, the same rename sets no bit.
    QTest::newRow("room-book row, tag 1") << "room tag 1" << 0 << "0" << false;
    // A change to Flaeche sets the flag. It is written to the file while the contract stays in
    // browse, so the bit left is miRaumbuch and not miObjektVertrag.
    QTest::newRow("Flaeche") << "Flaeche" << int(miRaumbuch) << "1" << true;
    QTest::newRow("ObjektVertragNr") << "ObjektVertragNr" << int(miObjektVertrag) << "0" << false;
    // Giving the row a group also copies that group's standard plan, and that counts as a
    // calculation-relevant change.
    QTest::newRow("cleaning group with a standard plan") << "group" << int(miRaumbuch) << "1" << true;
    // The contract is being edited: the flag waits in its edit.
    QTest::newRow("StundensatzBasis") << "StundensatzBasis" << int(miObjektVertrag) << "0" << true;
    // Under tag 1 no bit is set, but the group's guideline still writes KalkulationDirty to the
    // file.
    QTest::newRow("a group's guideline") << "guideline" << 0 << "1" << true;
  }

  void Edits()
  {
    QFETCH(QString, edit);
    QFETCH(int, bits);
    QFETCH(QString, fileDirty);
    QFETCH(bool, dirty);
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    // Contract 12 opens clean, so each row starts from the same state.
    QVERIFY(!S.CalculationDirty());
    QCOMPARE(S.ContentStyle(), stNotDirty);
    // Created after OpenQuote, so only signals caused by the edit are counted.
    QSignalSpy Style(&S, &TOfferteSession::ContentStyleChanged);
    TMemTable &T = S.qRaumdaten();
    if (edit == QLatin1String("site"))
      EditSite(S, QStringLiteral("Seestrasse 9"));
    else if (edit == QLatin1String("contract"))
      EditContract(S, QStringLiteral("Neu"));
    else if (edit == QLatin1String("room") || edit == QLatin1String("room tag 1")) {
      if (edit == QLatin1String("room tag 1"))
        S.SetTag(S.dsRaumdaten, 1);
      QVERIFY(LocateRoom(S, 103));
      T.Edit();
      T.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("Sitzung"));
    } else if (edit == QLatin1String("Flaeche")) {
      QVERIFY(LocateRoom(S, 103));
      T.Edit();
      T.FieldByName(QStringLiteral("Flaeche")).SetAsFloat(55);
    } else if (edit == QLatin1String("ObjektVertragNr")) {
      S.qObjektVertrag()->Edit();
      S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragNr")).SetAsString(QStringLiteral("X-77"));
      // The title follows the contract number live, before any Post.
      QVERIFY2(Q.C.Title().QuoteText.endsWith(QStringLiteral(", X-77")), qPrintable(Q.C.Title().QuoteText));
    } else if (edit == QLatin1String("group")) {
      QVERIFY(LocateRoom(S, 104));
      T.Edit();
      T.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).SetAsInteger(41);
      // Group 41's standard plan reaches the row.
      QCOMPARE(T.FieldByName(QStringLiteral("FkObjektDispositionsplan")).AsInteger(), 22);
    } else if (edit == QLatin1String("StundensatzBasis")) {
      S.qObjektVertrag()->Edit();
      S.qObjektVertrag()->FieldByName(QStringLiteral("StundensatzBasis")).SetAsFloat(50);
      // Because the contract is already in edit, the flag goes into its pending field and not into
      // the file, which keeps "0".
      QCOMPARE(S.qObjektVertrag()->FieldByName(QStringLiteral("KalkulationDirty")).AsInteger(), 1);
    } else if (edit == QLatin1String("guideline")) {
      // Tag 1: the program fills the group; the dirty rule still holds.
      S.SetTag(S.dsReinigungsgruppe, 1);
      S.qReinigungsgruppe()->First();
      S.qReinigungsgruppe()->Edit();
      S.qReinigungsgruppe()->FieldByName(QStringLiteral("orgRichtleistungBelag2")).SetAsFloat(99);
    }
    QCOMPARE(Q.C.Modifications(), bits);
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             fileDirty);
    QCOMPARE(S.CalculationDirty(), dirty);
    // A dirty change signals exactly once; a clean one never signals.
    QCOMPARE(Style.count(), dirty ? 1 : 0);
    if (dirty)
      QCOMPARE(Style.first().first().value<TOfferteContentStyle>(), stDirty);
    // Writing the flag is the program's, not the user's: no contract bit.
    if (edit == QLatin1String("Flaeche"))
      QCOMPARE(S.qObjektVertrag()->State(), dsBrowse);
  }

  void LoadTakesTheFlagFromTheContract()
  {
    TQuote Q(FFile);
    QSignalSpy Style(&Q.S, &TOfferteSession::ContentStyleChanged);
    // Contract 13 is stored with the flag set, so loading it alone makes the session dirty and
    // signals once.
    QCOMPARE(Q.S.OpenQuote(13), 0); // KalkulationDirty 1
    QVERIFY(Q.S.CalculationDirty());
    QCOMPARE(Style.count(), 1);
    // Opening 12 over 13 without closing first resets the flag, and the second signal carries
    // stNotDirty.
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QVERIFY(!Q.S.CalculationDirty());
    QCOMPARE(Style.count(), 2);
    QCOMPARE(Style.last().first().value<TOfferteContentStyle>(), stNotDirty);
    QCOMPARE(TOfferteSession::DirtyColumns().size(), 5);
  }

  // ------------------------------------------------------------ save

  void Save_data()
  {
    // Each letter stands for one change made before saving; the letters are listed in this
    // comment.
    QTest::addColumn<QString>("edits"); // o site, v contract, r room book, k calculation, l service list
    QTest::addColumn<int>("method");    // FkBerechnungsmethode
    // The expected log, entries joined by "|", written by the parts and hooks during SaveRecord.
    QTest::addColumn<QString>("log");
    // A site change alone runs no part and no hook.
    QTest::newRow("site") << "o" << 0 << "";
    // Method 0 recomputes the flat rate but runs no scheme part.
    QTest::newRow("contract, room-book method") << "v" << 0 << "flat";
    QTest::newRow("contract, flat rate") << "v" << 1 << "flat|schema";
    QTest::newRow("contract, flat effort") << "v" << 2 << "flat|schema";
    // Both room-book and calculation changes lead to the room-book part and recount 7.
    QTest::newRow("room book") << "r" << 0 << "raumbuch|recount:7";
    QTest::newRow("calculation") << "k" << 0 << "raumbuch|recount:7";
    QTest::newRow("service list") << "l" << 0 << "lv|recount:11";
    // The recount value is the OR of the two: 7 | 11 gives 15.
    QTest::newRow("room book and service list") << "rl" << 0 << "raumbuch|lv|recount:15";
    // The order is fixed: room book, service list, flat rate, scheme, then recount.
    QTest::newRow("everything, flat rate") << "orklv" << 1 << "raumbuch|lv|flat|schema|recount:15";
  }

  void Save()
  {
    QFETCH(QString, edits);
    QFETCH(int, method);
    QFETCH(QString, log);
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    QStringList Log;
    // The parts are replaced after the quote opens, so loading runs with the session's own parts.
    S.RaumbuchPart = std::make_unique<TLogPart>(QStringLiteral("raumbuch"), Log);
    S.LeistungsverzeichnisPart = std::make_unique<TLogPart>(QStringLiteral("lv"), Log);
    S.SchemaPart = std::make_unique<TLogPart>(QStringLiteral("schema"), Log);
    // Logs only when asked to recompute, so a call with false leaves no trace.
    S.Hooks.FlatRate = [&Log](bool ARecompute) {
      if (ARecompute)
        Log << QStringLiteral("flat");
    };
    // AKinds is logged as its number, which is why the table expects 7, 11 or 15.
    S.Hooks.RecountUsage = [&Log](TOfferteUsageKinds AKinds) { Log << QStringLiteral("recount:%1").arg(AKinds); };

    int Bits = 0;
    if (edits.contains(QLatin1Char('o')))
      EditSite(S, QStringLiteral("Seestrasse 9"));
    if (edits.contains(QLatin1Char('v'))) {
      EditContract(S, QStringLiteral("Neu"));
      // The method is set inside the open contract edit, so it is saved along with the
      // description.
      S.qObjektVertrag()->FieldByName(QStringLiteral("FkBerechnungsmethode")).SetAsInteger(method);
    }
    // Room book, calculation and service list have no real edit here, so their bits are set
    // directly on the controller.
    if (edits.contains(QLatin1Char('r')))
      Bits |= miRaumbuch;
    if (edits.contains(QLatin1Char('k')))
      Bits |= miKalkulation;
    if (edits.contains(QLatin1Char('l')))
      Bits |= miLeistungsverzeichnis;
    Q.C.SetModifications(Q.C.Modifications() | Bits);
    // Cleared so the log holds only what SaveRecord does.
    Log.clear();

    QVERIFY(S.SaveRecord());
    QCOMPARE(Log.join(QLatin1Char('|')), log);
    // A successful save clears every modification bit.
    QCOMPARE(Q.C.Modifications(), 0);
    QVERIFY(Q.Messages.Questions.isEmpty());
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT Adresse FROM tObjekt WHERE ObjektID = 7;")),
             edits.contains(QLatin1Char('o')) ? QStringLiteral("Seestrasse 9") : QStringLiteral("Bahnhofstrasse 1"));
    // COALESCE makes an untouched contract read "-|0".
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT COALESCE(ObjektVertragBeschreibung, '-') || '|' || "
                                       "COALESCE(FkBerechnungsmethode, 0) FROM tObjektVertrag "
                                       "WHERE ObjektVertragID = 12;")),
             edits.contains(QLatin1Char('v')) ? QStringLiteral("Neu|%1").arg(method) : QStringLiteral("-|0"));
    // Saving posts both rows, leaving neither in edit.
    QCOMPARE(S.qObjekt()->State(), dsBrowse);
    QCOMPARE(S.qObjektVertrag()->State(), dsBrowse);
  }

  // The scheme run's own transaction is a savepoint inside the save's.
  void SchemePartNests_data()
  {
    QTest::addColumn<bool>("fail");
    QTest::newRow("scheme writes") << false;
    QTest::newRow("scheme fails") << true;
  }

  void SchemePartNests()
  {
    QFETCH(bool, fail);
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    // The cast reaches TransactionLevel, which counts how many transactions are nested.
    auto &Data = static_cast<TbfwSQLiteDataModule &>(*Q.C.DataModule());
    QStringList Log;
    auto Part = std::make_unique<TLogPart>(QStringLiteral("schema"), Log);
    int Level = 0;
    // Work runs inside TLogPart::Save, while the save's own transaction is open.
    Part->Work = [&] {
      TCalcDataModuleAccess Access(Data);
      CalcRunInTransaction(Access, [&] {
        // Taken inside the scheme's transaction: 1 for the save plus 1 for the scheme gives 2.
        Level = Data.TransactionLevel();
        if (!Data.RunCommand(QStringLiteral("INSERT INTO tObjektVertragStundensatz (ovsFkObjektVertrag, ovsBezeichnung) "
                                            "VALUES (12, 'Schema')")))
          throw Exception(Data.LastErrorMsg());
        // The throw comes after the insert, so that row has to be undone.
        if (fail)
          throw Exception(QStringLiteral("Schema kaputt"));
      });
    };
    S.SchemaPart = std::move(Part);
    EditContract(S, QStringLiteral("Neu"));
    S.qObjektVertrag()->FieldByName(QStringLiteral("FkBerechnungsmethode")).SetAsInteger(1);
    // Queued for the error message shown when the save fails; in the success row nothing asks, so
    // the answer is never used.
    Q.Messages.AddAnswer(mrOk);
    QCOMPARE(S.SaveRecord(), !fail);
    // The nesting level is 2 in both rows, so the scheme always runs inside the save.
    QCOMPARE(Level, 2);
    // Every level is closed afterwards, whether the save worked or failed.
    QCOMPARE(Data.TransactionLevel(), 0);
    // The scheme's insert is in the file only if the whole save committed.
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragStundensatz WHERE ovsBezeichnung = 'Schema';")),
             fail ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT COALESCE(ObjektVertragBeschreibung, '-') FROM tObjektVertrag "
                                       "WHERE ObjektVertragID = 12;")),
             fail ? QStringLiteral("-") : QStringLiteral("Neu"));
    if (fail) {
      // The failing scheme part is rolled back after its own Save.
      QCOMPARE(Log, QStringList({QStringLiteral("schema"), QStringLiteral("-schema")}));
      // Only the contract bit is left, and it stays set, so the user can still save again.
      QCOMPARE(Q.C.Modifications(), int(miObjektVertrag));
      QCOMPARE(Q.Messages.Questions.size(), 1);
      // The exception's text is shown as the message's details.
      QCOMPARE(Q.Messages.Questions.first().Details, QStringLiteral("Schema kaputt"));
      // The contract is an edit again, with the user's values.
      QCOMPARE(S.qObjektVertrag()->State(), dsEdit);
      QCOMPARE(S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).AsString(),
               QStringLiteral("Neu"));
    }
  }

  // A contract the file refuses after the site was posted: nothing is
  // written, everything stays unsaved and the commands that asked stop.
  void FailedSaveKeepsEverything()
  {
    // The trigger aborts every update of tObjektVertrag. Creating it prints nothing, so an empty
    // result means it was created.
    QCOMPARE(Sql(FFile, QStringLiteral("CREATE TRIGGER kaputt BEFORE UPDATE ON tObjektVertrag "
                                       "BEGIN SELECT RAISE(ABORT, 'kaputt'); END;")),
             QString());
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteSession &S = Q.S;
    QStringList Log;
    // Only the room-book part is replaced. With miKalkulation set it runs during the save, as the
    // Save table's "k" row shows.
    S.RaumbuchPart = std::make_unique<TLogPart>(QStringLiteral("raumbuch"), Log);
    EditSite(S, QStringLiteral("Seestrasse 9"));
    EditContract(S, QStringLiteral("Neu"));
    Q.C.SetModifications(Q.C.Modifications() | miKalkulation);
    // The three bits that the two edits and the direct set give.
    const int All = miObjekt | miObjektVertrag | miKalkulation;
    QCOMPARE(Q.C.Modifications(), All);

    // The site row is posted before the contract fails, yet it is not written.
    QVERIFY(!S.SaveRecord());
    QCOMPARE(Q.Messages.Questions.size(), 1);
    QCOMPARE(Q.Messages.Questions.first().Content, QStringLiteral("Die Änderungen konnten nicht gespeichert werden."));
    QVERIFY2(Q.Messages.Questions.first().Details.contains(QStringLiteral("kaputt")),
             qPrintable(Q.Messages.Questions.first().Details));
    QCOMPARE(Q.C.Modifications(), All);
    // The room-book part saved and was then rolled back when the contract failed.
    QCOMPARE(Log, QStringList({QStringLiteral("raumbuch"), QStringLiteral("-raumbuch")}));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT Adresse FROM tObjekt WHERE ObjektID = 7;")),
             QStringLiteral("Bahnhofstrasse 1"));
    // Both rows are edits again with what the user typed.
    QCOMPARE(S.qObjekt()->State(), dsEdit);
    QCOMPARE(S.qObjekt()->FieldByName(QStringLiteral("Adresse")).AsString(), QStringLiteral("Seestrasse 9"));
    QCOMPARE(S.qObjektVertrag()->State(), dsEdit);
    QCOMPARE(S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).AsString(),
             QStringLiteral("Neu"));
    // The failed save leaves no transaction open.
    QCOMPARE(static_cast<TbfwSQLiteDataModule &>(*Q.C.DataModule()).TransactionLevel(), 0);

    // Yes to the prompt of the window close and of "Schliessen": the save
    // fails, so neither goes on.
    Q.Messages.AddAnswer(mrYes);
    Q.Messages.AddAnswer(mrOk);
    // FormCloseQuery returns false, so the window stays open.
    QVERIFY(!Q.C.FormCloseQuery());
    Q.Messages.AddAnswer(mrYes);
    Q.Messages.AddAnswer(mrOk);
    // Click returns true because the command ran; the quote stays open, in osKalkulation.
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mnbSchliessen")));
    QCOMPARE(Q.C.OpenState(), osKalkulation);
    QCOMPARE(Q.C.Modifications(), All);

    // Without the trigger one save writes both.
    QCOMPARE(Sql(FFile, QStringLiteral("DROP TRIGGER kaputt;")), QString());
    // With the trigger gone, one save writes the site and the contract together.
    QVERIFY(S.SaveRecord());
    QCOMPARE(Q.C.Modifications(), 0);
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT o.Adresse || '|' || v.ObjektVertragBeschreibung FROM tObjekt o "
                                       "JOIN tObjektVertrag v ON v.FkObjekt = o.ObjektID WHERE v.ObjektVertragID = 12;")),
             QStringLiteral("Seestrasse 9|Neu"));
  }

  // ------------------------------------------------------------ discard

  void DiscardSiteReloadsNothing()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // The spy shows whether discarding reloads the quote.
    QSignalSpy Loaded(&Q.S, &TOfferteSession::QuoteLoaded);
    EditSite(Q.S, QStringLiteral("Seestrasse 9"));
    TDataSet *Site = Q.S.qObjekt();
    // "Abbrechen" asks first; No keeps the edit.
    Q.Messages.AddAnswer(mrNo);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbAbbrechen")));
    QCOMPARE(Q.C.Modifications(), int(miObjekt));
    Q.Messages.AddAnswer(mrYes);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbAbbrechen")));
    QCOMPARE(Q.Messages.Questions.last().Content, QStringLiteral("Wollen Sie die Änderungen wirklich verwerfen?"));
    // The default answer is No, so pressing Return does not throw the edit away.
    QCOMPARE(Q.Messages.Questions.last().DefaultResult, mrNo); // Return keeps the changes
    // The site change is undone in place: no reload, and the dataset object stays the same.
    QCOMPARE(Loaded.count(), 0);
    QCOMPARE(Q.S.qObjekt(), Site);
    QCOMPARE(Site->State(), dsBrowse);
    QCOMPARE(Site->FieldByName(QStringLiteral("Adresse")).AsString(), QStringLiteral("Bahnhofstrasse 1"));
    QCOMPARE(Q.C.Modifications(), 0);
  }

  void DiscardCalculationRestoresTotals()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QSignalSpy Loaded(&Q.S, &TOfferteSession::QuoteLoaded);
    TMemTable &T = Q.S.qRaumdaten();
    // As a calculation run writes its results.
    Q.S.SetTag(Q.S.dsRaumdaten, 1);
    QVERIFY(LocateRoom(Q.S, 103));
    T.Edit();
    T.FieldByName(QStringLiteral("JahrTotalBetrag")).SetAsFloat(9999);
    T.Post();
    Q.S.SetTag(Q.S.dsRaumdaten, 0);
    // The calculation bit is set by hand, as after a run.
    Q.C.SetModifications(miKalkulation);
    // Discarding a calculation reloads the quote, so the spy counts 1 and the total returns to the
    // file's 1516.75. The quote stays open in osKalkulation.
    Q.S.DiscardChanges(false);
    QCOMPARE(Loaded.count(), 1);
    QVERIFY(LocateRoom(Q.S, 103));
    QCOMPARE(T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat(), 1516.75);
    QCOMPARE(Q.C.Modifications(), 0);
    QCOMPARE(Q.C.OpenState(), osKalkulation);
  }

  // ------------------------------------------------------------ the prompt

  void PromptMatrix_data()
  {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");
    // Whether the site address reached the file.
    QTest::addColumn<bool>("saved");
    // Whether the site is back in browse without having been saved.
    QTest::addColumn<bool>("discarded");
    // AskSaveChanges's return value, that is, whether the command goes ahead.
    QTest::addColumn<bool>("goesOn");
    // Modification bits left after the prompt.
    QTest::addColumn<int>("after");
    const struct
    {
      TOfferteSaveGuard Command;
      const char *Name;
      // The No column of each command picks the outcome of a No answer.
      int No; // 0 discards, 1 empties the set, 2 keeps it
    } Commands[] = {{sgNewQuote, "new quote", 0},       {sgUpdater, "updater", 0},
                    {sgViewSwitch, "view switch", 0},   {sgOptions, "options", 0},
                    {sgTransfer, "transfer", 0},        {sgCloseQuote, "close quote", 1},
                    {sgTranslate, "translate", 2},      {sgPrintDocuments, "print documents", 2},
                    {sgCloseWindow, "close window", 2}};
    for (const auto &C : Commands) {
      // Yes saves, clears all bits and lets every command go on.
      QTest::addRow("%s, Yes", C.Name) << int(C.Command) << int(mrYes) << true << false << true << 0;
      // No lets every command go on, but the outcome differs. With 0 the site returns to browse.
      // With 1 the bits are cleared and the site is not in browse. With 2 the edit and miObjekt
      // remain; "translate, No" gives saved false, discarded false, goesOn true, after miObjekt.
      QTest::addRow("%s, No", C.Name) << int(C.Command) << int(mrNo) << false << (C.No == 0) << true
                                      << (C.No == 2 ? int(miObjekt) : 0);
      // Cancel stops the command and keeps the edit and its bit.
      QTest::addRow("%s, Cancel", C.Name) << int(C.Command) << int(mrCancel) << false << false << false
                                          << int(miObjekt);
    }
  }

  void PromptMatrix()
  {
    QFETCH(int, command);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, discarded);
    QFETCH(bool, goesOn);
    QFETCH(int, after);
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    EditSite(Q.S, QStringLiteral("Seestrasse 9"));
    // Queued before the call, so the prompt takes this answer.
    Q.Messages.AddAnswer(answer);
    QCOMPARE(Q.C.AskSaveChanges(TOfferteSaveGuard(command)), goesOn);
    QCOMPARE(Q.Messages.Questions.size(), 1);
    QCOMPARE(Q.Messages.Questions.first().Content, QStringLiteral("Wollen Sie die Änderungen speichern?"));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT Adresse FROM tObjekt WHERE ObjektID = 7;")),
             saved ? QStringLiteral("Seestrasse 9") : QStringLiteral("Bahnhofstrasse 1"));
    // discarded is true only when the site is back in browse and was not saved.
    QCOMPARE(Q.S.qObjekt()->State() == dsBrowse && !saved, discarded);
    QCOMPARE(Q.C.Modifications(), after);

    // Nothing unsaved: nothing is asked.
    Q.C.SetModifications(0);
    QVERIFY(Q.C.AskSaveChanges(TOfferteSaveGuard(command)));
    QCOMPARE(Q.Messages.Questions.size(), 1);
  }

  // ------------------------------------------------------------ closing

  void CloseDatabaseUnderAQuote_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("adresse");
    // Cancel makes CloseDatabase return -4 and leaves the edit unsaved.
    QTest::newRow("Cancel") << int(mrCancel) << -4 << "Bahnhofstrasse 1";
    QTest::newRow("No") << int(mrNo) << 0 << "Bahnhofstrasse 1";
    // Yes saves the site before the database closes.
    QTest::newRow("Yes") << int(mrYes) << 0 << "Seestrasse 9";
  }

  void CloseDatabaseUnderAQuote()
  {
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(QString, adresse);
    TQuote Q(FFile);
    // Counted before OpenQuote, so the quote's own datasets can be told apart.
    const int Before = Q.C.DataModule()->OpenDatasets();
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QVERIFY(Q.C.DataModule()->OpenDatasets() > Before);
    EditSite(Q.S, QStringLiteral("Seestrasse 9"));
    int AtClosing = -1;
    // Records the open-dataset count at the moment the signal fires, or -2 when no module exists.
    connect(&Q.C, &TOfferteController::DatabaseClosing, this,
            [&] { AtClosing = Q.C.DataModule() ? Q.C.DataModule()->OpenDatasets() : -2; });
    Q.Messages.AddAnswer(answer);
    QCOMPARE(Q.C.CloseDatabase(), result);
    QCOMPARE(Q.Messages.Questions.size(), 1);
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT Adresse FROM tObjekt WHERE ObjektID = 7;")), adresse);
    // A cancelled close leaves everything as it was: quote loaded, site in edit, bit kept.
    if (result != 0) {
      QCOMPARE(Q.C.OpenState(), osKalkulation);
      QVERIFY(Q.S.Loaded());
      QCOMPARE(Q.S.qObjekt()->State(), dsEdit);
      QCOMPARE(Q.C.Modifications(), int(miObjekt));
      return;
    }
    // The quote's datasets went before the module.
    QCOMPARE(AtClosing, Before);
    QCOMPARE(Q.C.OpenState(), osClosed);
    QVERIFY(!Q.S.Loaded());
    QVERIFY(!Q.S.dsObjekt.DataSet());
    QVERIFY(!Q.C.Calculator()->dsObjektVertrag());
    // The room-book memory table is emptied along with the datasets.
    QCOMPARE(Q.S.qRaumdaten().RecordCount(), 0);
  }

  void WindowCloseAsksOnce()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    EditSite(Q.S, QStringLiteral("Seestrasse 9"));
    // The single No is taken by FormCloseQuery. FormClose then asks nothing more and closes
    // without saving.
    Q.Messages.AddAnswer(mrNo);
    QVERIFY(Q.C.FormCloseQuery());
    QVERIFY(Q.C.FormClose());
    QCOMPARE(Q.Messages.Questions.size(), 1);
    QCOMPARE(Q.C.OpenState(), osClosed);
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT Adresse FROM tObjekt WHERE ObjektID = 7;")),
             QStringLiteral("Bahnhofstrasse 1"));
  }

  void CloseCommands_data()
  {
    QTest::addColumn<QString>("command");
    QTest::newRow("mnbSchliessen") << "mnbSchliessen";
    QTest::newRow("btnKalkulationSchliessen") << "btnKalkulationSchliessen";
    QTest::newRow("mbCalcCloseButton") << "mbCalcCloseButton";
  }

  void CloseCommands()
  {
    QFETCH(QString, command);
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // The close command is enabled once a quote is open.
    QVERIFY(Q.C.Commands().IsEnabled(QStringLiteral("mnbSchliessen")));
    // The handler is called directly, and with no edits there is nothing to ask.
    Q.C.Commands().Find(command)->Handler();
    // Each command closes only the quote; the database stays open and the quote list is shown.
    QCOMPARE(Q.C.OpenState(), osDB);
    QCOMPARE(Q.C.ActivePage(), int(pgiKalkulationen));
    QCOMPARE(Q.C.ObjektVertragID(), 0);
    QVERIFY(!Q.S.Loaded());
    QVERIFY(Q.Messages.Questions.isEmpty());
  }

  // ------------------------------------------------------------ opening

  void OpenQuote_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("page");
    // With no file and no dialog answer queued, the dialog is cancelled, so the result is -2 and
    // everything stays closed.
    QTest::newRow("no database, dialog cancelled") << "closed" << 12 << -2 << int(osClosed) << int(pgiLeer);
    // A key the file lacks gives -1 and leaves the database open on the quote list.
    QTest::newRow("missing key") << "open" << 999 << -1 << int(osDB) << int(pgiKalkulationen);
    QTest::newRow("key 0") << "open" << 0 << -1 << int(osDB) << int(pgiKalkulationen);
    QTest::newRow("valid key") << "open" << 12 << 0 << int(osKalkulation) << int(pgiAllgemein);
    // The dialog's answer opens the database, and then the quote loads.
    QTest::newRow("no database, dialog opens one") << "dialog" << 12 << 0 << int(osKalkulation) << int(pgiAllgemein);
  }

  void OpenQuote()
  {
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(int, state);
    QFETCH(int, page);
    // Only "open" starts with a database; the other kinds start closed.
    TQuote Q(kind == QLatin1String("open") ? FFile : QString());
    if (kind == QLatin1String("dialog"))
      Q.UI.OpenDialogAnswers << FileURI(FFile);
    QCOMPARE(Q.S.OpenQuote(key), result);
    QCOMPARE(int(Q.C.OpenState()), state);
    QCOMPARE(Q.C.ActivePage(), page);
    QCOMPARE(Q.S.Loaded(), result == 0);
    // When the fixture starts without a database, the dialog is shown exactly once.
    if (kind != QLatin1String("open"))
      QCOMPARE(Q.UI.OpenDialogCalls, 1);
    if (result == 0) {
      // The caption is "Kalkulation, " followed by the quote text, which is the address, then the
      // contract number.
      QCOMPARE(Q.C.Title().ContentCaption, QStringLiteral("Kalkulation, Bahnhofstrasse 1, 240501-10"));
      QCOMPARE(Q.S.QuoteText(), QStringLiteral("Bahnhofstrasse 1, 240501-10"));
      QVERIFY(Q.C.Commands().IsDown(QStringLiteral("mbStammdaten")));
      // Without an address the number stands alone.
      TDataSet *O = Q.S.qObjekt();
      // The address is cleared without saving, and Cancel restores it.
      O->Edit();
      O->FieldByName(QStringLiteral("Adresse")).Clear();
      QCOMPARE(Q.S.QuoteText(), QStringLiteral("240501-10"));
      O->Cancel();
    } else {
      QVERIFY(Q.S.QuoteText().isEmpty());
      QCOMPARE(Q.C.ObjektVertragID(), 0);
    }
  }

  // "Kalkulation öffnen..." offers the quote list, asking first.
  void OpenCommandShowsTheList()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    EditSite(Q.S, QStringLiteral("Seestrasse 9"));
    // Cancel keeps the edit and the general page; No then discards the edit and shows the quote
    // list.
    Q.Messages.AddAnswer(mrCancel);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbKalkulationOeffnen")));
    QCOMPARE(Q.C.ActivePage(), int(pgiAllgemein));
    Q.Messages.AddAnswer(mrNo);
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbKalkulationOeffnen")));
    QCOMPARE(Q.C.ActivePage(), int(pgiKalkulationen));
    QCOMPARE(Q.S.qObjekt()->FieldByName(QStringLiteral("Adresse")).AsString(), QStringLiteral("Bahnhofstrasse 1"));
  }

  void NewQuoteRunsTheWizard()
  {
    TQuote Q(FFile);
    int Calls = 0;
    // The wizard's return value is the key of the quote to open; here it is 13.
    Q.S.Hooks.NewQuoteWizard = [&Calls] {
      ++Calls;
      return 13;
    };
    // No quote is open beforehand; the command opens the one the wizard returned.
    QVERIFY(Q.C.Commands().Click(QStringLiteral("mbKalkulationNeu")));
    QCOMPARE(Calls, 1);
    QCOMPARE(Q.C.ObjektVertragID(), 13);
    QCOMPARE(Q.C.OpenState(), osKalkulation);
  }

  // The hooks later units fill run at their places.
  void Hooks()
  {
    TQuote Q(FFile);
    QStringList Log;
    TOfferteSessionHooks &H = Q.S.Hooks;
    H.ContractLoaded = [&] { Log << QStringLiteral("contract"); };
    H.Loaded = [&] { Log << QStringLiteral("loaded"); };
    H.QuoteOpening = [&](bool AOpened) { Log << QStringLiteral("opening:%1").arg(AOpened); };
    H.QuoteOpened = [&] { Log << QStringLiteral("opened"); };
    H.Closing = [&] { Log << QStringLiteral("closing"); };
    H.NewRecordDefaults = [&](TDataSet &D) { Log << QStringLiteral("defaults:%1").arg(D.FieldNames().first()); };
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // Hooks fire in this order on opening: contract loaded, loaded, opening with true, opened.
    QCOMPARE(Log.join(QLatin1Char('|')), QStringLiteral("contract|loaded|opening:1|opened"));
    Log.clear();
    // Every Append runs NewRecordDefaults with the new row's dataset, even when it is cancelled
    // afterwards.
    Q.S.qStundensatz()->Append();
    Q.S.qStundensatz()->Cancel();
    Q.S.qBodenbelag()->Append();
    // The floor type 1 comes from the session, not from the hook, which only logs.
    QCOMPARE(Q.S.qBodenbelag()->FieldByName(QStringLiteral("obtFkBelagstyp")).AsInteger(), 1);
    Q.S.qBodenbelag()->Cancel();
    QCOMPARE(Log.join(QLatin1Char('|')), QStringLiteral("defaults:ovsID|defaults:obtID"));
    Log.clear();
    Q.S.CloseQuote(true);
    // Closing runs the Closing hook once.
    QCOMPARE(Log.join(QLatin1Char('|')), QStringLiteral("closing"));
  }
};

TRALO_TEST(OfferteSession)
#include "tst_OfferteSession.moc"
