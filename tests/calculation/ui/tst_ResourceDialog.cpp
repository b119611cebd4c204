// The resource dialog on a created database (read back by sqlite3) and the
// material search it opens, with fixture extension files.
#include "TraloTest.h"

#include "OfferteFixture.h"
#include "calculation/uVorlagenDateien.h"
#include "calculation/ui/uDlgRessource.h"
#include "calculation/ui/uDlgRessourceMaterialDatenbankDurchsuchen.h"
#include "framework/ubfwMessages.h"
#include "platform/data/dataItemModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

using OfferteTest::WhenModal;

namespace {

const QString kFolder = QStringLiteral("resourcedialog");

// Resolves a file under the fixture folder "material/"; all the extension files used below come
// from there, except the missing one made in a temporary directory.
QString Material(const QString &AName) { return TraloTest::Fixture(QStringLiteral("material/") + AName); }

// Stores the list as the extension files of TVorlagenDateien. The search dialog loads the
// materials it lists from these files, so each test sets the list before it opens the search.
void Register(const QStringList &AFiles)
{
  TVorlagenDateien L;
  L.SetFiles(TVorlagenDateien::ftErweiterung, AFiles);
  L.SaveToRegistry();
}

// The Nr column of the rows the grid shows, top down.
QStringList ShownNr(TDlgRessourceMaterialDatenbankDurchsuchen &D)
{
  QStringList L;
  // The column is taken from the dataset's field index and used on FModel. This relies on the
  // model's columns following the order of the fields in qData.
  const int Column = D.qData.FieldByName(QStringLiteral("Nr")).Index();
  for (int R = 0; R < D.FModel->rowCount(); ++R)
    L << D.FModel->index(R, Column).data().toString();
  return L;
}

// Focus changes reach the editors only in the active window.
void Activate(QWidget *ADialog)
{
  // QTRY_COMPARE waits, because a window becomes active through an event and not within the call.
  QApplication::setActiveWindow(ADialog);
  QTRY_COMPARE(QApplication::activeWindow(), ADialog);
}

void Type(QLineEdit *AEdit, const QString &AText)
{
  // selectAll makes the typed text replace what the field held. keyClicks with an empty string
  // sends no key, so clearing a field needs Delete on the selection.
  AEdit->setFocus();
  AEdit->selectAll();
  if (AText.isEmpty())
    QTest::keyClick(AEdit, Qt::Key_Delete);
  else
    QTest::keyClicks(AEdit, AText);
}

} // namespace

// Each test gets a database freshly opened by init and closed by cleanup. The search dialog's
// extension list is emptied around every test so that files from one test do not reach the next.
class ResourceDialog : public QObject
{
  Q_OBJECT

  OfferteTest::TFixture F;
  // Holds the query whose appended row the dialog edits. The reference returned by NewResource
  // stays valid only as long as this member keeps the query.
  std::unique_ptr<TDataSet> FResources;

  TDataSet &NewResource()
  {
    // Filters on contract 1, the contract the row is tied to. Only the new row is then in the set,
    // and the sqlite3 checks read the whole table as that one row.
    FResources = F.Data.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragRessource WHERE resFkObjektVertrag = 1"));
    // The appended row is not posted here. Dialog OK and Cancel decide whether it reaches the
    // table, which BadNumberNamesTheField checks with a count of 0.
    FResources->Append();
    FResources->FieldByName(QStringLiteral("resFkObjektVertrag")).SetAsInteger(1);
    FResources->FieldByName(QStringLiteral("resFkStatus")).SetAsInteger(0);
    return *FResources;
  }

private Q_SLOTS:
  void init()
  {
    // Emptied before the database opens, so a list left by an earlier test cannot load files into
    // this one.
    Register({});
    // Open reports failure as a message; an empty string means the database is ready.
    const QString Error = F.Open(kFolder, QStringLiteral("resources.qldb"));
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
  }
  void cleanup()
  {
    // Released before the fixture closes, so the query never outlives the connection it was made
    // on.
    FResources.reset();
    F.Close();
    Register({});
  }

  // The type list is the database's ten types in key order.
  void TypesFromDatabase()
  {
    TDlgRessource Dlg(&F.Data);
    QStringList Shown;
    for (int I = 0; I < Dlg.coTyp->count(); ++I)
      Shown << Dlg.coTyp->ItemValue(I).toString() + QLatin1Char('|') + Dlg.coTyp->itemText(I);
    QCOMPARE(Shown.size(), 10);
    // sqlite3 prints columns separated by '|' and rows by newlines, so the dialog's value|text
    // lines joined with '\n' must match it character for character.
    QCOMPARE(Shown.join(QLatin1Char('\n')),
             F.Sqlite3(QStringLiteral("SELECT restID, restBezeichnung FROM tRessourceTyp ORDER BY restID")));
    QVERIFY(Shown.first().startsWith(QStringLiteral("100|")));
    QVERIFY(Shown.last().startsWith(QStringLiteral("900|")));
  }

  // Which performance fields are open for the values the row holds, and
  // after the user leaves one of them.
  void UpdateLeistung_data()
  {
    // Every row holds exactly one '|', so split always yields two parts; an empty part leaves that
    // field Null.
    QTest::addColumn<QString>("stored"); // guideline|minutes, empty parts Null
    QTest::addColumn<QString>("field");  // the field the user edits: R, A or none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("richtleistung");
    QTest::addColumn<bool>("aufwand");
    // Taken together, the rows show that a field is closed only when it is empty and the other one
    // holds a value. For example, "one of both cleared" starts at 120|15, and clearing minutes
    // leaves guideline 120 alone, so only the guideline stays open.
    QTest::newRow("none") << "|" << "" << "" << true << true;
    QTest::newRow("guideline") << "120|" << "" << "" << true << false;
    QTest::newRow("minutes") << "|15" << "" << "" << false << true;
    QTest::newRow("both (older data)") << "120|15" << "" << "" << true << true;
    QTest::newRow("guideline typed") << "|" << "R" << "80" << true << false;
    QTest::newRow("minutes typed") << "|" << "A" << "12.5" << false << true;
    QTest::newRow("guideline cleared") << "120|" << "R" << "" << true << true;
    QTest::newRow("one of both cleared") << "120|15" << "A" << "" << true << false;
  }
  void UpdateLeistung()
  {
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, richtleistung);
    QFETCH(bool, aufwand);
    TDataSet &R = NewResource();
    const QStringList Parts = stored.split(QLatin1Char('|'));
    if (!Parts[0].isEmpty())
      R.FieldByName(QStringLiteral("resBerechnungRichtleistungM2ProStd")).SetAsFloat(Parts[0].toDouble());
    if (!Parts[1].isEmpty())
      R.FieldByName(QStringLiteral("resBerechnungAufwandMinutenMusterraum")).SetAsFloat(Parts[1].toDouble());
    TDlgRessource Dlg(&F.Data);
    // Read inside the callback, while Execute still runs the dialog, and compared only after
    // Execute has returned.
    bool Rl = false, Au = false;
    // WhenModal is armed before Execute, because Execute blocks until the dialog closes.
    WhenModal<TDlgRessource>([&](TDlgRessource &D) {
      Activate(&D);
      if (!field.isEmpty()) {
        Type(field == QLatin1String("R") ? D.eRichtleistung : D.eAufwand, typed);
        // Moving the focus away ends the edit; the enabling is checked only after that.
        D.eCode->setFocus(); // leaves the field
      }
      // Also waited for in rows without an edit, where eCode holds the focus from the start, as
      // OkWritesTheRow checks.
      QTRY_VERIFY(D.eCode->hasFocus());
      Rl = D.eRichtleistung->isEnabled();
      Au = D.eAufwand->isEnabled();
      // Cancel makes Execute return false and keeps the row out of the table.
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(&R));
    QCOMPARE(Rl, richtleistung);
    QCOMPARE(Au, aufwand);
  }

  // Everything typed reaches the row; amounts show with two decimals.
  void OkWritesTheRow()
  {
    TDataSet &R = NewResource();
    TDlgRessource Dlg(&F.Data);
    QString Shown;
    WhenModal<TDlgRessource>([&](TDlgRessource &D) {
      Activate(&D);
      QTRY_VERIFY(D.eCode->hasFocus());
      QCOMPARE(D.pages->count(), 1);
      Type(D.eCode, QStringLiteral("M-1"));
      Type(D.eBezeichnung, QStringLiteral("Einscheibenmaschine"));
      OfferteTest::ChooseItem(D.coTyp, D.coTyp->IndexOfValue(100));
      Type(D.eRichtleistung, QStringLiteral("250"));
      // Uses the apostrophe as the thousands separator. Leaving the field shows "1'200.50", and
      // the table stores 1200.5.
      Type(D.eAmortisation, QStringLiteral("1'200.5"));
      Type(D.eAmortisationJahre, QStringLiteral("4"));
      Type(D.eWartung, QStringLiteral("80"));
      Type(D.eVerbrauch, QStringLiteral("2.25"));
      Type(D.eProdukt, QStringLiteral("Typ 43"));
      D.eCode->setFocus();
      // The two decimals appear only once the field has lost the focus, hence the wait.
      QTRY_COMPARE(D.eAmortisation->text(), QStringLiteral("1'200.50"));
      Shown = D.eAmortisation->text();
      D.btnOK->click();
    });
    QVERIFY(Dlg.Execute(&R));
    QCOMPARE(Shown, QStringLiteral("1'200.50"));
    // Aufwand was never typed and stays NULL. Richtleistung was typed as 250 and comes back from
    // sqlite3 as the float 250.0.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT resKurz, resBezeichnung, resFkTyp, resBerechnungRichtleistungM2ProStd, "
                                      "resBerechnungAufwandMinutenMusterraum, resKostenAmortisationProJahr, "
                                      "resKostenAmortisationAnzahlJahre, resKostenWartungJahr, "
                                      "resKostenverbrauchPro1000m2, resProdukt FROM tObjektVertragRessource")),
             QStringLiteral("M-1|Einscheibenmaschine|100|250.0|NULL|1200.5|4|80|2.25|Typ 43"));
  }

  // A number that does not read keeps the dialog open and says which field.
  void BadNumberNamesTheField()
  {
    TDataSet &R = NewResource();
    TDlgRessource Dlg(&F.Data);
    TbfwRecordingMessageHandler Messages;
    bool StillOpen = false;
    WhenModal<TDlgRessource>([&](TDlgRessource &D) {
      Type(D.eCode, QStringLiteral("M-2"));
      D.eWartung->setText(QStringLiteral("1.2.3"));
      D.btnOK->click();
      // The dialog is still visible right after OK, which means OK refused to close it.
      StillOpen = D.isVisible();
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(&R));
    QVERIFY(StillOpen);
    // The recording handler counts the error as one question; its text names the field in quotes.
    QCOMPARE(Messages.Questions.size(), 1);
    QVERIFY2(Messages.Questions.first().Content.contains(QStringLiteral("\"Wartung\"")),
             qPrintable(Messages.Questions.first().Content));
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM tObjektVertragRessource")), QStringLiteral("0"));
  }

  // "Produkt wählen": the chosen article sets code, name, type and product;
  // the price stays out, the amounts as they were.
  void ProductSetsFourFields()
  {
    // Two extension files of two kinds, .qlma and .qlmax; the chosen article sc-200 comes from the
    // second one.
    Register({Material(QStringLiteral("reinigung.qlma")), Material(QStringLiteral("geraete.qlmax"))});
    TDataSet &R = NewResource();
    // The maintenance amount is set beforehand and must still read 10 after the product has been
    // chosen.
    R.FieldByName(QStringLiteral("resKostenWartungJahr")).SetAsFloat(10);
    TDlgRessource Dlg(&F.Data);
    QStringList Found;
    WhenModal<TDlgRessource>([&](TDlgRessource &D) {
      // Armed inside the outer callback and before btnProductClick, which opens the search as a
      // second modal dialog.
      WhenModal<TDlgRessourceMaterialDatenbankDurchsuchen>([&](TDlgRessourceMaterialDatenbankDurchsuchen &S) {
        // The search field is enabled once loading has finished; typing earlier would search an
        // empty list.
        QTRY_VERIFY(S.eSearch->isEnabled());
        QTest::keyClicks(S.eSearch, QStringLiteral("*wisch"));
        Found = ShownNr(S);
        const QModelIndex First = S.FModel->index(0, 2);
        S.gridDataView->setCurrentIndex(First);
        // The slot is called directly with the current index already set, so it takes that row as
        // the choice.
        S.gridDataViewDblClick(First);
      });
      D.btnProductClick();
      // btnProductClick returns only after the search has closed, so the code is already filled in
      // here.
      QCOMPARE(D.eCode->text(), QStringLiteral("sc-200"));
      D.btnOK->click();
    });
    QVERIFY(Dlg.Execute(&R));
    QCOMPARE(Found, QStringList{QStringLiteral("sc-200")});
    // resProdukt is built as name, then "(#" and the number, then ")". The Wartung value 10 is
    // kept, and the price columns stay NULL.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT resKurz, resBezeichnung, resFkTyp, resProdukt, resKostenWartungJahr, "
                                      "resKostenAmortisationProJahr, resKostenverbrauchPro1000m2 "
                                      "FROM tObjektVertragRessource")),
             QStringLiteral("sc-200|Scheibenwischer|100|Scheibenwischer (#sc-200)|10|NULL|NULL"));
  }

  // Cancel in the search leaves the row as it was.
  void ProductCancelled()
  {
    Register({Material(QStringLiteral("reinigung.qlma"))});
    TDataSet &R = NewResource();
    R.FieldByName(QStringLiteral("resKurz")).SetAsString(QStringLiteral("alt"));
    TDlgRessource Dlg(&F.Data);
    WhenModal<TDlgRessource>([&](TDlgRessource &D) {
      WhenModal<TDlgRessourceMaterialDatenbankDurchsuchen>(
          [&](TDlgRessourceMaterialDatenbankDurchsuchen &S) { S.btnAbbrechen->click(); });
      D.btnProductClick();
      D.btnOK->click();
    });
    // Cancelling the search does not cancel the outer dialog: OK still writes the row, with
    // resKurz "alt" and no product.
    QVERIFY(Dlg.Execute(&R));
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT resKurz, resProdukt FROM tObjektVertragRessource")),
             QStringLiteral("alt|NULL"));
  }

  // The search over the fixture files: the shown numbers and whether OK
  // can be pressed.
  void Search_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // reinigung.qlma supplies the first six numbers and geraete.qlmax the last two, as
    // UnreadableFilesWarnOnce shows when only the second file loads.
    const QStringList All{"SC-100", "GL-7", "OB-1", "MU-35", "BS-1", "X-9", "sc-200", "UE-1"};
    // "sc" and "SC" return the same two rows, so the search ignores case, and the mixed-case
    // numbers of both files meet in one list.
    QTest::newRow("sc") << "sc" << QStringList{"SC-100", "sc-200"};
    QTest::newRow("SC") << "SC" << QStringList{"SC-100", "sc-200"};
    QTest::newRow("*rub") << "*rub" << QStringList{"BS-1"};
    QTest::newRow("o'b") << "o'b" << QStringList{"OB-1"};
    QTest::newRow("mü") << "mü" << QStringList{"MU-35"};
    QTest::newRow("empty") << "" << All;
    QTest::newRow("nothing") << "zzz" << QStringList{};
  }
  void Search()
  {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    Register({Material(QStringLiteral("reinigung.qlma")), Material(QStringLiteral("geraete.qlmax"))});
    TDlgRessourceMaterialDatenbankDurchsuchen D(&F.Data);
    D.show();
    QTRY_VERIFY(D.eSearch->isEnabled());
    // OK is enabled before anything is typed, because the unfiltered list has rows.
    QVERIFY(D.btnOK->isEnabled());
    D.eSearch->insert(text); // as typed or pasted; keyClicks knows no umlauts
    QCOMPARE(ShownNr(D), shown);
    // OK follows whether any row is shown; with "zzz" it turns off.
    QCOMPARE(D.btnOK->isEnabled(), !shown.isEmpty());
    // The type column shows the database's type name.
    if (!shown.isEmpty() && shown.first() == QLatin1String("SC-100")) {
      const int Art = D.qData.FieldByName(QStringLiteral("Type")).Index();
      QCOMPARE(D.gridDataView->model()->index(0, Art).data().toString().isEmpty(), false);
    }
  }

  // A double click on a row presses OK with that row current.
  void DoubleClickChooses()
  {
    Register({Material(QStringLiteral("reinigung.qlma"))});
    TDlgRessourceMaterialDatenbankDurchsuchen D(&F.Data);
    D.show();
    Activate(&D);
    QTRY_VERIFY(D.eSearch->isEnabled());
    // Row 1 of reinigung.qlma is GL-7, which the check at the end expects.
    const QModelIndex Second = D.FModel->index(1, D.qData.FieldByName(QStringLiteral("Title")).Index());
    // visualRect is empty until the view has laid out its rows.
    QTRY_VERIFY(D.gridDataView->visualRect(Second).isValid());
    const QPoint At = D.gridDataView->visualRect(Second).center();
    // The single click makes the row current before the double click presses OK.
    QTest::mouseClick(D.gridDataView->viewport(), Qt::LeftButton, {}, At);
    QTest::mouseDClick(D.gridDataView->viewport(), Qt::LeftButton, {}, At);
    // The dialog is shown without exec, so OK shows up as the modal result and not as a return
    // value.
    QTRY_COMPARE(D.ModalResult(), int(mrOk));
    // The dataset's current record follows the row that was clicked.
    QCOMPARE(D.qData.FieldByName(QStringLiteral("Nr")).AsString(), QStringLiteral("GL-7"));
  }

  // A broken and a missing file: one warning names both, the rest loads.
  void UnreadableFilesWarnOnce()
  {
    QTemporaryDir Dir;
    // This path inside the temporary directory is never created, so the file is missing.
    const QString Missing = Dir.filePath(QStringLiteral("fehlt.qlma"));
    Register({Material(QStringLiteral("kaputt.qlma")), Missing, Material(QStringLiteral("geraete.qlmax"))});
    TbfwRecordingMessageHandler Messages;
    // Answers the warning so that loading can go on.
    Messages.DefaultAnswer.Result = mrOk;
    TDlgRessourceMaterialDatenbankDurchsuchen D(&F.Data);
    D.show();
    QTRY_VERIFY(D.eSearch->isEnabled());
    // Both bad files are reported in this single message and not one message each.
    QTRY_COMPARE(Messages.Questions.size(), 1);
    const TbfwQuestion &Q = Messages.Questions.first();
    QCOMPARE(Q.DlgType, mtWarning);
    QVERIFY(Q.Content.startsWith(QStringLiteral("Folgende Materialdateien konnten nicht gelesen werden:")));
    QVERIFY(Q.Content.contains(Material(QStringLiteral("kaputt.qlma"))));
    QVERIFY(Q.Content.contains(Missing));
    // Only the two articles of geraete.qlmax load, in the file's order.
    QCOMPARE(ShownNr(D), (QStringList{"sc-200", "UE-1"}));
    QCOMPARE(D.qData.FieldByName(QStringLiteral("Source")).AsInteger(), 2);
  }

  // Pictures of both dialogs with the fixture articles (tools/screenshots).
  void Screenshots()
  {
    Register({Material(QStringLiteral("reinigung.qlma")), Material(QStringLiteral("geraete.qlmax"))});
    {
      TDlgRessourceMaterialDatenbankDurchsuchen S(&F.Data);
      S.show();
      QTRY_VERIFY(S.eSearch->isEnabled());
      S.eSearch->insert(QStringLiteral("s"));
      TraloTest::Keep(&S, QStringLiteral("material-search"));
    }
    // These are the fields the picture of the resource dialog shows filled in.
    TDataSet &R = NewResource();
    R.FieldByName(QStringLiteral("resKurz")).SetAsString(QStringLiteral("SC-100"));
    R.FieldByName(QStringLiteral("resBezeichnung")).SetAsString(QStringLiteral("Scheuermilch"));
    R.FieldByName(QStringLiteral("resFkTyp")).SetAsInteger(100);
    R.FieldByName(QStringLiteral("resBerechnungRichtleistungM2ProStd")).SetAsFloat(250);
    R.FieldByName(QStringLiteral("resKostenWartungJahr")).SetAsFloat(1200.5);
    R.FieldByName(QStringLiteral("resProdukt")).SetAsString(QStringLiteral("Scheuermilch (#SC-100)"));
    TDlgRessource Dlg(&F.Data);
    WhenModal<TDlgRessource>([&](TDlgRessource &D) {
      TraloTest::Keep(&D, QStringLiteral("resource-dialog"));
      D.btnAbbrechen->click();
    });
    // Cancel keeps the row out of the table after the picture has been taken.
    QVERIFY(!Dlg.Execute(&R));
  }

  // No extension file: an empty list, OK stays disabled.
  void NoExtensionFile()
  {
    // init registered no file, so nothing is read and nothing can fail; the handler records that
    // no message appears.
    TbfwRecordingMessageHandler Messages;
    TDlgRessourceMaterialDatenbankDurchsuchen D(&F.Data);
    D.show();
    QTRY_VERIFY(D.eSearch->isEnabled());
    QCOMPARE(D.FModel->rowCount(), 0);
    QVERIFY(!D.btnOK->isEnabled());
    QVERIFY(Messages.Questions.isEmpty());
  }
};

TRALO_TEST(ResourceDialog)
#include "tst_ResourceDialog.moc"
