// The wizard "Neues Objekt erstellen" clicked through offscreen on a
// database filled by sqlite3, and the settings page of the template and
// extension files.
#include "tests/database/CalcDatabaseFixture.h"

#include "calculation/ui/uOfferteNeu.h"
#include "calculation/ui/uOptionsVorlagenDateien.h"
#include "database/ui/uBCSpinner.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwOptions.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubfwOptionsDialog.h"
#include "framework/ui/ubfwOptionsFrames.h"
#include "platform/data/dataItemModel.h"
#include "platform/os/osRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Sandbox subfolder for this test's database copies.
const QString kFolder = QStringLiteral("offerteneu-ui");

// Reads the file through the sqlite3 tool, apart from FData's own connection, so only committed
// data is seen.
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// Returns one option of the current registry set, by category and key.
TbfwOptionValue *Option(int ACategory, int AKey)
{
  return bfwApplication().Options().RegistryCurrent()->GetOption(ACategory, AKey);
}

// Runs AAct once the wizard is the modal window (its list loads while it
// shows), then closes it if AAct left it open.
void WhenShown(QWidget *AWizard, std::function<void()> AAct)
{
  // Polls every 20 ms. The timer is a child of the wizard, so it is deleted with it.
  auto *Poll = new QTimer(AWizard);
  Poll->setInterval(20);
  QObject::connect(Poll, &QTimer::timeout, AWizard, [AWizard, AAct, Poll] {
    // Every caller passes a TDlgOfferteNeu, so the cast holds.
    auto *W = static_cast<TDlgOfferteNeu *>(AWizard);
    if (QApplication::activeModalWidget() != AWizard || !W->Logik().ListLoaded() || !W->tvVorlagen->model())
      return;
    // Stops before AAct so that AAct, whose checks may run event loops, is never started twice.
    Poll->stop();
    AAct();
    // A failed check returns early: the wizard must not wait for a click.
    if (AWizard->isVisible())
      AWizard->close();
  });
  Poll->start();
}

// The tree row of type AType (the first one).
QModelIndex RowOfType(QTreeView *ATree, int AType, const QModelIndex &AParent = QModelIndex())
{
  // Walks the tree depth-first in display order and compares the FkTyp field of the record behind
  // each index. It returns the first match, or an invalid index when none matches. The model must
  // be a TDataSetItemModel.
  QAbstractItemModel *M = ATree->model();
  auto *D = dynamic_cast<TDataSetItemModel *>(M);
  for (int r = 0; M && r < M->rowCount(AParent); ++r) {
    const QModelIndex I = M->index(r, 0, AParent);
    const TBookmark B = D->BookmarkOf(I);
    if (D->DataSet()->RecordInt(B, D->DataSet()->FieldByName(QStringLiteral("FkTyp")).Index()) == AType)
      return I;
    const QModelIndex Child = RowOfType(ATree, AType, I);
    if (Child.isValid())
      return Child;
  }
  return QModelIndex();
}

} // namespace

class OfferteNeuWizard : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  QString FFile;
  // Counts init calls, so each test opens a new file named offen-1.qldb, offen-2.qldb and so on.
  int FRuns = 0;

private Q_SLOTS:
  void init()
  {
    // Each test gets a fresh database copy with the new-object fixtures loaded.
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("offen-%1.qldb").arg(++FRuns));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    QCOMPARE(SQLiteTest::LoadFixtures(FFile, {QStringLiteral("new-object.sql")}), QString());
    // No web service: the web channels contribute nothing.
    TRegistry Reg(HKEY_CURRENT_USER);
    Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
    // Port 1 on the loopback address accepts no connections, so every web request fails at once.
    Reg.WriteString(QStringLiteral("WebServiceURL"), QStringLiteral("http://127.0.0.1:1/"));
    Option(2, 7)->SetAsString(QString());
    // The rate page starts from this option, and a finished wizard writes the entered rate back to
    // it.
    Option(7, 1)->SetAsFloat(64);
  }
  // Disconnects so the next init can open its own copy.
  void cleanup() { FData.Disconnect(); }

  void EmptyObjectClickedThrough()
  {
    TbfwRecordingMessageHandler Messages;
    TDlgOfferteNeu W(FData, false);
    int Key = 0;
    WhenShown(&W, [&] {
      QTRY_VERIFY(W.Logik().ListLoaded());
      QCOMPARE(W.windowTitle(), QStringLiteral("Neues Objekt erstellen"));
      QCOMPARE(W.laTitle->text(), QStringLiteral("Vorlage wählen"));
      TraloTest::Keep(&W, QStringLiteral("offerteneu-vorlage"));
      // A group row is refused.
      W.tvVorlagen->setCurrentIndex(RowOfType(W.tvVorlagen, TOfferteNeuLogik::vtEigeneGruppe));
      // Next on a group row shows one message and stays on the first page.
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepWelcome);
      QCOMPARE(Messages.Questions.size(), 1);
      W.chkKeineVorlage->setChecked(true);
      // "Keine Vorlage" disables the template tree.
      QVERIFY(!W.tvVorlagen->isEnabled());
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDetails);
      QCOMPARE(W.laAdresse->text(), QStringLiteral("Adresse:"));
      QVERIFY(W.gbKunde->isVisibleTo(&W));
      W.eAdresse->setText(QStringLiteral("Neue Strasse 1"));
      W.ePLZOrt->setText(QStringLiteral("8000 Zürich"));
      // Without a customer the list would open; the test answers nothing.
      int Asked = 0;
      // The customer chooser is replaced by a counter. Next without a customer calls it once and
      // stays on the details page.
      W.Logik().ChooseCustomer = [&] { ++Asked; };
      W.btnNext->click();
      QCOMPARE(Asked, 1);
      QCOMPARE(W.ActivePage(), W.stepDetails);
      W.spKunde->SetID(QStringLiteral("5"));
      // Choosing customer 5 fills the contacts combo with 3 entries and selects the one with value
      // 7.
      QCOMPARE(W.coAnsprechperson->count(), 3);
      QVERIFY(W.coAnsprechperson->isEnabled());
      QCOMPARE(W.coAnsprechperson->Value().toInt(), 7);
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepStundensatz);
      QCOMPARE(W.eStundensatz->value(), 64.0);
      // Each flat-rate field is enabled only by its own radio button.
      QVERIFY(!W.ePauschalbetrag->isEnabled());
      QVERIFY(!W.ePauschalstunden->isEnabled());
      W.rbPauschalstunden->setChecked(true);
      QVERIFY(W.ePauschalstunden->isEnabled());
      QCOMPARE(W.ePauschalstunden->suffix(), QStringLiteral(" Std/Monat"));
      W.ePauschalstunden->setValue(12);
      W.eStundensatz->setValue(80);
      TraloTest::Keep(&W, QStringLiteral("offerteneu-stundensatz"));
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepFinish);
      W.btnFinish->click();
      // The key is read inside AAct, while the wizard's state is still live.
      Key = W.ResultID();
    });
    QVERIFY(W.Execute());
    QVERIFY(Key > 0);
    QCOMPARE(W.ResultID(), Key);
    QVERIFY(!W.mSummary->toPlainText().isEmpty());
    // The flat amount is hours times rate: 12 h × 80 = 960.0. The contact 7 is stored as
    // FkVerwalter next to customer 5.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT o.FkVerwaltung, o.FkVerwalter, o.Adresse, v.DispoGruppe1, "
                                           "v.FkBerechnungsmethode, v.PauschalAufwandStd, v.PauschalBetrag FROM "
                                           "tObjektVertrag v JOIN tObjekt o ON v.FkObjekt = o.ObjektID WHERE "
                                           "v.ObjektVertragID = %1;")
                                .arg(Key)),
             QStringLiteral("5|7|Neue Strasse 1|Standard|2|12.0|960.0"));
    // The rate entered on the wizard became the new default.
    QCOMPARE(Option(7, 1)->AsFloat(), 80.0);
  }

  void OwnTemplateClickedThrough()
  {
    TbfwRecordingMessageHandler Messages;
    TDlgOfferteNeu W(FData, false);
    WhenShown(&W, [&] {
      QTRY_VERIFY(W.Logik().ListLoaded());
      // The own template is preselected and its group expanded when the list loads.
      const QModelIndex Own = RowOfType(W.tvVorlagen, TOfferteNeuLogik::vtEigene);
      QVERIFY(Own.isValid());
      QCOMPARE(W.tvVorlagen->currentIndex(), Own);
      QVERIFY(W.tvVorlagen->isExpanded(Own.parent()));
      // The existing calculations fill when their group opens.
      const QModelIndex Existing = RowOfType(W.tvVorlagen, TOfferteNeuLogik::vtVorhandeneGruppe);
      W.tvVorlagen->expand(Existing);
      QCOMPARE(W.tvVorlagen->model()->rowCount(RowOfType(W.tvVorlagen, TOfferteNeuLogik::vtVorhandeneGruppe)), 2);
      W.tvVorlagen->setCurrentIndex(RowOfType(W.tvVorlagen, TOfferteNeuLogik::vtEigene));
      // A double click on a leaf is Next.
      // A group row stays.
      Q_EMIT W.tvVorlagen->doubleClicked(Existing);
      QCOMPARE(W.ActivePage(), W.stepWelcome);
      Q_EMIT W.tvVorlagen->doubleClicked(W.tvVorlagen->currentIndex());
      QCOMPARE(W.ActivePage(), W.stepDetails);
      W.spKunde->SetID(QStringLiteral("8"));
      QCOMPARE(W.coAnsprechperson->Value().toInt(), 8);
      W.eAdresse->setText(QStringLiteral("Kopie Büro"));
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepStundensatz);
      // The template's rate and options.
      QCOMPARE(W.eStundensatz->value(), 55.5);
      QVERIFY(W.chkRichtleistungen->isChecked());
      QVERIFY(W.chkKontrollreinigung->isChecked());
      W.btnNext->click();
      W.btnFinish->click();
    });
    QVERIFY(W.Execute());
    QCOMPARE(Messages.Questions.size(), 0);
    // Contact and customer are both 8; the object kind and the dispo group come from the template.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT o.FkVerwaltung, o.FkVerwalter, o.Adresse, o.FkObjektart, "
                                           "v.DispoGruppe1, v.StundensatzBasis FROM tObjektVertrag v JOIN tObjekt o "
                                           "ON v.FkObjekt = o.ObjektID WHERE v.ObjektVertragID = %1;")
                                .arg(W.ResultID())),
             QStringLiteral("8|8|Kopie Büro|1|Vorlagengruppe|55.5"));
  }

  // A failed finish says so and keeps the wizard on its last page.
  void FailedFinishStays()
  {
    // The trigger aborts every insert into tObjektVertrag. sqlite3 prints nothing when the
    // statement succeeds.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tObjektVertrag "
                                           "BEGIN SELECT RAISE(ABORT, 'kaputt'); END;")),
             QString());
    TbfwRecordingMessageHandler Messages;
    TDlgOfferteNeu W(FData, false);
    bool StillOpen = false;
    WhenShown(&W, [&] {
      W.chkKeineVorlage->setChecked(true);
      W.btnNext->click();
      W.spKunde->SetID(QStringLiteral("8"));
      W.btnNext->click();
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepFinish);
      W.btnFinish->click();
      // Captured inside AAct, because WhenShown closes the wizard right after it returns.
      StillOpen = W.isVisible() && W.ActivePage() == W.stepFinish;
    });
    // The failed Finish did not accept the wizard; WhenShown closed it, so Execute returns false.
    QVERIFY(!W.Execute());
    QVERIFY(StillOpen);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Das Objekt konnte nicht erstellt werden."));
    // The object table must still hold 4 rows, with no object left over from the failed finish.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COUNT(*) FROM tObjekt;")), QStringLiteral("4"));
  }

  // In a template database the own template is checked and locked; its
  // details ask for a title and a version, without a customer.
  void TemplateDatabase()
  {
    // The true flag builds the wizard for a template database; the own-template box is checked and
    // locked before the wizard is shown.
    TDlgOfferteNeu W(FData, true);
    QVERIFY(W.chkEigeneVorlage->isChecked());
    QVERIFY(!W.chkEigeneVorlage->isEnabled());
    WhenShown(&W, [&] {
      QTRY_VERIFY(W.Logik().ListLoaded());
      W.chkKeineVorlage->setChecked(true);
      W.btnNext->click();
      // The details page renames its fields for a template and hides the customer group.
      QCOMPARE(W.laAdresse->text(), QStringLiteral("Titel:"));
      QCOMPARE(W.laPLZOrt->text(), QStringLiteral("Version:"));
      QCOMPARE(W.gbObjekt->title(), QStringLiteral("Vorlage"));
      QVERIFY(!W.gbKunde->isVisibleTo(&W));
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepStundensatz);
      // Two Back clicks lead from the rate page to the first page.
      W.btnPrior->click();
      W.btnPrior->click();
      QCOMPARE(W.ActivePage(), W.stepWelcome);
    });
    // Nothing was finished, so Execute returns false.
    QVERIFY(!W.Execute());
  }

  void SettingsPage()
  {
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("vorlagen-seite"));
    const QString Template = Dir + QStringLiteral("/Büro Vorlage.qlte");
    // The upper-case extension checks that the page accepts it too.
    const QString Extension = Dir + QStringLiteral("/Material.QLMAX");
    TbfwRecordingMessageHandler Messages;
    TfraOptionsVorlagenDateien Page;
    Page.Load();
    QString Chosen;
    // Replaces the file dialog: each add takes whatever Chosen holds at that moment.
    Page.DlgOpen = [&] { return Chosen; };
    Chosen = Extension;
    // The extension is added before the template, yet the list below shows the template first.
    Page.btnAddClick();
    Chosen = Template;
    Page.btnAddClick();
    // Templates first, then extension files; the added file is selected.
    QCOMPARE(Page.lvDateien->topLevelItemCount(), 2);
    QCOMPARE(Page.lvDateien->topLevelItem(0)->text(0), QStringLiteral("Büro Vorlage.qlte"));
    // Columns are file name, folder and full path.
    QCOMPARE(Page.lvDateien->topLevelItem(0)->text(1), Dir);
    QCOMPARE(Page.lvDateien->topLevelItem(0)->text(2), Template);
    QCOMPARE(Page.lvDateien->currentItem(), Page.lvDateien->topLevelItem(0));
    // Adding a file already listed keeps the count and selects the existing row.
    Chosen = Extension;
    Page.btnAddClick();
    QCOMPARE(Page.lvDateien->topLevelItemCount(), 2);
    QCOMPARE(Page.lvDateien->currentItem()->text(2), Extension);
    // An unknown extension brings one message and adds nothing.
    Chosen = Dir + QStringLiteral("/notiz.txt");
    Page.btnAddClick();
    QCOMPARE(Page.lvDateien->topLevelItemCount(), 2);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Die gewählte Datei hat ein unbekanntes Format."));
    QVERIFY(Page.DlgOpenFilter().contains(QStringLiteral("*.qlmax")));
    QVERIFY(Page.DlgOpenFilter().contains(QStringLiteral("*.QLMAX")));
    // Nothing stored before Save.
    QCOMPARE(Option(2, 7)->AsString(), QString());
    // Row 1 is the extension file, so only the template remains to be saved.
    Page.lvDateien->setCurrentItem(Page.lvDateien->topLevelItem(1));
    Page.btnDelClick();
    QCOMPARE(Page.Save(), 0);
    // Save returns 0, and the stored template is quoted because its name contains a blank.
    QCOMPARE(Option(2, 7)->AsString(), QStringLiteral("\"") + Template + QStringLiteral("\""));
  }

  // In the settings dialog OK stores the list, Cancel does not.
  void SettingsDialog_data()
  {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Abbrechen") << false;
  }
  void SettingsDialog()
  {
    QFETCH(bool, ok);
    // The static initialiser registers the page only once, although the test runs once per data
    // row.
    static const bool Registered = [] {
      bfwOptionsFrames()->RegisterFrame<TfraOptionsVorlagenDateien>(ofoAlways, -1, 80);
      return true;
    }();
    Q_UNUSED(Registered);
    TbfwOptionsDialog D;
    // Prepare opens the dialog on the page with this title.
    D.Prepare(QStringLiteral("Vorlagen & Erweiterungen"), ofoAlways, true);
    auto *Page = qobject_cast<TfraOptionsVorlagenDateien *>(D.ActiveFrame());
    QVERIFY(Page);
    Page->DlgOpen = [] { return QStringLiteral("/srv/vorlagen/a.qlte"); };
    Page->btnAddClick();
    // OK saves the page's list to the option; reject leaves the value init cleared.
    if (ok)
      D.btnOKClick();
    else
      D.reject();
    QCOMPARE(Option(2, 7)->AsString(), ok ? QStringLiteral("/srv/vorlagen/a.qlte") : QString());
  }
};

TRALO_TEST(OfferteNeuWizard)
#include "tst_OfferteNeuWizard.moc"
