// A save that fails, in the real window, offscreen: the file holds nothing
// of it, every row of the quote is as it was before "Speichern" (edits,
// values, unsaved marks, the calculation flag), and the next save writes
// all of it. The file is read by sqlite3 after each step.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/fixtures/TaskDialogKeys.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "mainwindow/uLeistungsverzeichnis.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "platform/data/dataMemTable.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>

using namespace OfferteTest;

namespace {

QString Folder() { return QStringLiteral("save-window"); }

// Quote 12 with its standard scheme, numbered sites, and an activity of
// its category that the service list can use.
QString NewSaveDatabase(const QString &AName)
{
  return QuoteTest::AddFixtures(QuoteTest::NewQuoteDatabase(Folder(), AName),
                                {QStringLiteral("cleaning-groups.sql"), QStringLiteral("calculation-commands.sql")},
                                "UPDATE tObjekt SET ObjektNr = 7007 WHERE ObjektID = 7;"
                                "UPDATE tObjekt SET ObjektNr = 7008 WHERE ObjektID = 8;"
                                "INSERT INTO tObjektVertragLVTaetigkeit (oltID, oltFkKategorie, oltBezeichnung, "
                                "oltSortierung, oltVerwendenAufBelagstyp, oltBerechnungtyp, oltBerechnungParam1) "
                                "VALUES (113, 111, 'Staub wischen', 10, 31, 1, 200);");
}

// The window on a new copy of the save database (its path in AFile), with
// quote 12 open; null when that failed.
QPointer<TChldOfferteUH> QuoteWindow(const QString &AName, QString &AFile)
{
  AFile = NewSaveDatabase(AName);
  return StartQuoteWindow(AFile);
}

QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL); }

QString Dump(const QString &AFile) { return Sql(AFile, QStringLiteral(".dump")); }

// What a dataset shows: its state and the values of its current row.
struct TShown
{
  TDataSetState State = dsInactive;
  QVariantList Values;

  explicit TShown(TDataSet *ADataSet)
  {
    if (!ADataSet)
      return;
    State = ADataSet->State();
    for (int I = 0; I < ADataSet->FieldCount(); ++I)
      Values << ADataSet->Fields(I).Value();
  }
  bool operator==(const TShown &) const = default;
};

// Everything of the open quote that a failed save must leave as it found it.
struct TQuoteShown
{
  int Modifications = 0;
  bool Dirty = false;
  TShown Vertrag, Objekt, Gruppen;
  QVariantList Raumbuch, Schema;

  explicit TQuoteShown(TChldOfferteUH *W)
      : Modifications(W->Controller().Modifications()), Dirty(W->Session().CalculationDirty()),
        Vertrag(W->Session().qObjektVertrag()), Objekt(W->Session().qObjekt()),
        Gruppen(W->Session().qReinigungsgruppe())
  {
    TMemTable &T = W->Session().qRaumdaten();
    for (const char *F : {"ArbeitspositionID", "treeID", "treeParent", "JahrTotalMinuten", "JahrTotalBetrag"})
      for (TBookmark R : T.AllRecords())
        Raumbuch << T.RecordValue(R, T.FieldByName(QString::fromLatin1(F)).Index());
    // The scheme result the page "Kalkulation" shows.
    if (TDataSet *B = W->Berechnung().BerechnungTotal())
      for (B->First(); !B->Eof(); B->Next())
        for (int I = 0; I < B->FieldCount(); ++I)
          Schema << B->Fields(I).Value();
  }
  bool operator==(const TQuoteShown &) const = default;
};

QString Describe(const TQuoteShown &A, const TQuoteShown &B)
{
  QStringList Diff;
  if (A.Modifications != B.Modifications)
    Diff << QStringLiteral("Modifications %1 -> %2").arg(A.Modifications).arg(B.Modifications);
  if (A.Dirty != B.Dirty)
    Diff << QStringLiteral("Dirty %1 -> %2").arg(A.Dirty).arg(B.Dirty);
  const std::pair<const char *, std::pair<const TShown *, const TShown *>> Sets[] = {
      {"Vertrag", {&A.Vertrag, &B.Vertrag}}, {"Objekt", {&A.Objekt, &B.Objekt}}, {"Gruppen", {&A.Gruppen, &B.Gruppen}}};
  for (const auto &[Name, P] : Sets) {
    if (P.first->State != P.second->State)
      Diff << QStringLiteral("%1 state %2 -> %3").arg(QLatin1String(Name)).arg(P.first->State).arg(P.second->State);
    for (int I = 0; I < P.first->Values.size() && I < P.second->Values.size(); ++I)
      if (P.first->Values.at(I) != P.second->Values.at(I))
        Diff << QStringLiteral("%1 field %2: %3 -> %4")
                    .arg(QLatin1String(Name))
                    .arg(I)
                    .arg(P.first->Values.at(I).toString(), P.second->Values.at(I).toString());
  }
  if (A.Raumbuch != B.Raumbuch)
    Diff << QStringLiteral("room book");
  if (A.Schema != B.Schema)
    Diff << QStringLiteral("scheme result");
  return Diff.join(QStringLiteral("; "));
}

// The open quote's edits: a service-list cell on its page, then the
// contract's rate and description and the site's address (as the page
// "Kalkulation" writes them) and the room book calculated. Switching pages
// with unsaved edits would ask to save first.
void EditEverything(TChldOfferteUH *W)
{
  W->Action(QStringLiteral("mbLeistungsverzeichnis"))->trigger();
  QTRY_COMPARE(W->Controller().ActivePage(), int(pgiLeistungsverzeichnis));
  TDataSet &LV = W->Leistungsverzeichnis().qLV();
  QTRY_VERIFY(LV.Active() && LV.Locate(QStringLiteral("oltID"), 113));
  LV.Edit();
  LV.FieldByName(QStringLiteral("R41")).SetAsInteger(21);
  LV.Post();
  TOfferteSession &S = W->Session();
  S.qObjektVertrag()->Edit();
  S.qObjektVertrag()->FieldByName(QStringLiteral("StundensatzBasis")).SetAsFloat(42.5);
  S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).SetAsString(QStringLiteral("Neu beschrieben"));
  S.qObjekt()->Edit();
  S.qObjekt()->FieldByName(QStringLiteral("Adresse")).SetAsString(QStringLiteral("Seestrasse 9"));
  QVERIFY(W->Berechnung().CalculateRoomBook(true));
}

// "Speichern" that the file refuses: one message, the file as it was, and
// the quote as the save found it.
void FailingSave(TChldOfferteUH *W, TbfwRecordingMessageHandler &AMessages, const QString &AFile)
{
  const TQuoteShown Before(W);
  const QString Stored = Dump(AFile);
  AMessages.AddAnswer(mrOk);
  W->Action(QStringLiteral("mbSpeichern"))->trigger();
  QCOMPARE(AMessages.Questions.size(), 1);
  QCOMPARE(AMessages.Questions.first().Content, QStringLiteral("Die Änderungen konnten nicht gespeichert werden."));
  QCOMPARE(Dump(AFile), Stored);
  const TQuoteShown After(W);
  QVERIFY2(After == Before, qPrintable(Describe(Before, After)));
}

// "Speichern" again: no further message, nothing left unsaved, and the
// file holds the contract's edits and the figures the window calculated.
void SavingWritesEverything(TChldOfferteUH *W, TbfwRecordingMessageHandler &AMessages, const QString &AFile)
{
  W->Action(QStringLiteral("mbSpeichern"))->trigger();
  QCOMPARE(AMessages.Questions.size(), 1);
  QCOMPARE(W->Controller().Modifications(), 0);
  QCOMPARE(Sql(AFile, QStringLiteral("SELECT ObjektVertragBeschreibung, StundensatzBasis, KalkulationDirty "
                                     "FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
           QStringLiteral("Neu beschrieben|42.5|0"));
  TMemTable &T = W->Session().qRaumdaten();
  QVERIFY(T.Locate(QStringLiteral("ArbeitspositionID"), 101));
  const double Betrag = T.FieldByName(QStringLiteral("JahrTotalBetrag")).AsFloat();
  QVERIFY(Betrag > 0);
  QCOMPARE(Sql(AFile, QStringLiteral("SELECT JahrTotalBetrag FROM tArbeitsposition WHERE ArbeitspositionID = 101;"))
               .toDouble(),
           Betrag);
  QCOMPARE(Sql(AFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
}

} // namespace

class SaveWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { PrepareWindowTests(); }

  void cleanup() { SetArguments({}); }

  // The site takes a number another site holds: the save fails. With the
  // number mended the next save writes the contract's rate and description
  // and the figures calculated at that rate.
  void SaveAfterFailedSave()
  {
    TbfwRecordingMessageHandler Messages;
    QString File;
    QPointer<TChldOfferteUH> W = QuoteWindow(QStringLiteral("nummer.qldb"), File);
    QVERIFY(W);
    TOfferteSession &S = W->Session();
    TOffertePageAllgemein *P = W->PageAllgemein();
    TypeAndLeave(P->eStundensatz, QStringLiteral("42.50"));
    TypeAndLeave(P->eBezeichnung, QStringLiteral("Neu beschrieben"));
    QCOMPARE(S.qObjektVertrag()->FieldByName(QStringLiteral("StundensatzBasis")).AsFloat(), 42.5);
    S.qObjekt()->Edit();
    S.qObjekt()->FieldByName(QStringLiteral("ObjektNr")).SetAsInteger(7008);
    W->Action(QStringLiteral("mbBerechnen"))->trigger();
    QVERIFY(W->Controller().Modifications() & miKalkulation);
    QVERIFY(!S.CalculationDirty());
    FailingSave(W, Messages, File);
    if (QTest::currentTestFailed())
      return;
    QCOMPARE(S.qObjektVertrag()->State(), dsEdit);

    S.qObjekt()->FieldByName(QStringLiteral("ObjektNr")).SetAsInteger(7009);
    SavingWritesEverything(W, Messages, File);
    QCOMPARE(Sql(File, QStringLiteral("SELECT ObjektNr FROM tObjekt WHERE ObjektID = 7;")), QStringLiteral("7009"));
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // "Abbrechen" asks before it throws the edits away, with "Nein" as the
  // default: Return keeps them; only "Ja" discards.
  void DiscardKeepsTheEditsOnReturn()
  {
    TbfwRecordingMessageHandler Messages;
    QString File;
    QPointer<TChldOfferteUH> W = QuoteWindow(QStringLiteral("verwerfen.qldb"), File);
    QVERIFY(W);
    TOfferteSession &S = W->Session();
    const QString Stored = S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).AsString();
    TypeAndLeave(W->PageAllgemein()->eBezeichnung, QStringLiteral("Neu beschrieben"));
    const int Modified = W->Controller().Modifications();
    QVERIFY(Modified != 0);
    {
      TTaskDialogKeys Keys({Qt::Key_Return});
      W->Action(QStringLiteral("mbAbbrechen"))->trigger();
      QVERIFY(Keys.Closed);
      QCOMPARE(Keys.Contents, QStringList{QStringLiteral("Wollen Sie die Änderungen wirklich verwerfen?")});
    }
    QCOMPARE(W->Controller().Modifications(), Modified);
    QCOMPARE(S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).AsString(),
             QStringLiteral("Neu beschrieben"));
    {
      TTaskDialogKeys Keys({Qt::Key_Tab, Qt::Key_Return}); // to "Ja"
      W->Action(QStringLiteral("mbAbbrechen"))->trigger();
      QVERIFY(Keys.Closed);
    }
    QCOMPARE(W->Controller().Modifications(), 0);
    QCOMPARE(S.qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragBeschreibung")).AsString(), Stored);
    QVERIFY(Messages.Questions.isEmpty());
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // A failure in each part of the save in turn: the room-book walk, the
  // service list and the standard plans it derives, the site, the contract,
  // the scheme rows the walk writes, the usage counters.
  void FailureInEachPart_data()
  {
    QTest::addColumn<QString>("Trigger");
    QTest::newRow("Raumbuch") << QStringLiteral("BEFORE UPDATE ON tArbeitsposition");
    QTest::newRow("Leistungsverzeichnis") << QStringLiteral("BEFORE INSERT ON tObjektVertragLV");
    QTest::newRow("Standardplan") << QStringLiteral("BEFORE UPDATE OF orgFkDispositionsplanStandard "
                                                    "ON tObjektVertragReinigungsgruppe");
    QTest::newRow("Objekt") << QStringLiteral("BEFORE UPDATE ON tObjekt");
    QTest::newRow("Vertrag") << QStringLiteral("BEFORE UPDATE ON tObjektVertrag");
    QTest::newRow("Schema") << QStringLiteral("BEFORE INSERT ON tArbeitspositionBerechnung");
    QTest::newRow("Zaehler") << QStringLiteral("BEFORE UPDATE OF orgBenutzt ON tObjektVertragReinigungsgruppe");
  }

  void FailureInEachPart()
  {
    QFETCH(QString, Trigger);
    TbfwRecordingMessageHandler Messages;
    QString File;
    QPointer<TChldOfferteUH> W =
        QuoteWindow(QStringLiteral("teil-%1.qldb").arg(QString::fromLatin1(QTest::currentDataTag())), File);
    QVERIFY(W);
    EditEverything(W);
    QCOMPARE(W->Controller().Modifications(), int(miObjekt | miObjektVertrag | miLeistungsverzeichnis | miKalkulation));
    QCOMPARE(Sql(File, QStringLiteral("CREATE TRIGGER kaputt %1 BEGIN SELECT RAISE(ABORT, 'kaputt'); END;").arg(Trigger)),
             QString());
    FailingSave(W, Messages, File);
    if (QTest::currentTestFailed())
      return;
    QVERIFY2(Messages.Questions.first().Details.contains(QStringLiteral("kaputt")),
             qPrintable(Messages.Questions.first().Details));
    TDataSet &LV = W->Leistungsverzeichnis().qLV();
    QVERIFY(LV.Locate(QStringLiteral("oltID"), 113));
    QCOMPARE(LV.FieldByName(QStringLiteral("R41")).AsInteger(), 21);

    QCOMPARE(Sql(File, QStringLiteral("DROP TRIGGER kaputt;")), QString());
    SavingWritesEverything(W, Messages, File);
    QCOMPARE(Sql(File, QStringLiteral("SELECT Adresse FROM tObjekt WHERE ObjektID = 7;")), QStringLiteral("Seestrasse 9"));
    QCOMPARE(Sql(File, QStringLiteral("SELECT olvFkObjektDispositionsplan FROM tObjektVertragLV "
                                      "WHERE olvFkReinigungsgruppe = 41 AND olvFkTaetigkeit = 113;")),
             QStringLiteral("21"));
    W->close();
    QTRY_VERIFY(W.isNull());
  }
};

TRALO_TEST(SaveWindow)
#include "tst_SaveWindow.moc"
