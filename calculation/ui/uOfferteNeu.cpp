/*
 * Runs a wizard that creates a new object: template list, object and customer details, hourly rate
 * and calculation method, then a finish page whose summary collects status lines while the work
 * runs. The dialog only shows and collects values; TOfferteNeuLogik holds the state (template
 * list, qData, customer, flags) and decides which page follows and whether a page may be left.
 * PageChanging writes each page's values into the logic before asking it, while BeforePageShow and
 * AfterPageShow fill a page from it. FFilling marks changes the dialog makes itself, so the tree's
 * expand handler, the customer spinner and the contact combo ignore them.
 */
#include "calculation/ui/uOfferteNeu.h"

#include "calculation/uEingabeGrenzen.h"
#include "calculation/uPersonPresenter.h"
#include "calculation/ui/uDlgPerson.h"
#include "database/uBasePersonBL.h"
#include "database/ubfwDataModule.h"
#include "database/ui/uBCSpinner.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwWebServices.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "platform/data/dataItemModel.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// The template list in tree form: group rows bold, an icon by row type.
class TOfferteNeuVorlagenModel : public TDataSetItemModel
{
public:
  using TDataSetItemModel::TDataSetItemModel;

  // Type of the row behind AIndex, read from FkTyp; an index without a record, or a model without
  // a data set, counts as vtLaden.
  int TypeOf(const QModelIndex &AIndex) const
  {
    const TBookmark B = BookmarkOf(AIndex);
    if (B < 0 || !DataSet())
      return TOfferteNeuLogik::vtLaden;
    // Read straight from the record at bookmark B.
    return int(DataSet()->RecordInt(B, DataSet()->FieldByName(QStringLiteral("FkTyp")).Index()));
  }

  // The seven listed types count as groups and are painted bold; every other type, vtLaden
  // included, is not.
  static bool IsGroup(int AType)
  {
    switch (AType) {
    case TOfferteNeuLogik::vtEigeneGruppe:
    case TOfferteNeuLogik::vtWebGruppe:
    case TOfferteNeuLogik::vtTutorialGruppe:
    case TOfferteNeuLogik::vtOfflineGruppe:
    case TOfferteNeuLogik::vtDatei:
    case TOfferteNeuLogik::vtVorhandeneGruppe:
    case TOfferteNeuLogik::vtSanbrioGruppe:
      return true;
    default:
      return false;
    }
  }

  QVariant data(const QModelIndex &AIndex, int ARole) const override
  {
    // Bold applies to group rows in every column.
    if (ARole == Qt::FontRole && IsGroup(TypeOf(AIndex))) {
      QFont F;
      F.setBold(true);
      return F;
    }
    // Icons appear only in column 0; the default case gives rows of unknown type the file icon.
    if (ARole == Qt::DecorationRole && AIndex.column() == 0) {
      QStyle *S = QApplication::style();
      switch (TypeOf(AIndex)) {
      case TOfferteNeuLogik::vtEigeneGruppe:
      case TOfferteNeuLogik::vtDatei:
        return S->standardIcon(QStyle::SP_DirIcon);
      case TOfferteNeuLogik::vtWebGruppe:
      case TOfferteNeuLogik::vtTutorialGruppe:
      case TOfferteNeuLogik::vtOfflineGruppe:
      case TOfferteNeuLogik::vtSanbrioGruppe:
        return S->standardIcon(QStyle::SP_DriveNetIcon);
      case TOfferteNeuLogik::vtVorhandeneGruppe:
        return S->standardIcon(QStyle::SP_DirHomeIcon);
      default:
        return S->standardIcon(QStyle::SP_FileIcon);
      }
    }
    return TDataSetItemModel::data(AIndex, ARole);
  }
};

TDlgOfferteNeu::TDlgOfferteNeu(TbfwDataModule &AData, bool ATemplateDatabase, QWidget *AParent)
    : TbfwDialogWizard(AParent), FLogik(AData, ATemplateDatabase)
{
  setObjectName(QStringLiteral("DlgOfferteNeu"));
  setWindowTitle(tr("Neues Objekt erstellen"));
  SetHelpContext(hcNeuesObjekt);
  resize(640, 520);
  // Pages follow creation order: stepWelcome from the base wizard, then details, rate, and finish.
  CreateVorlagePage();
  CreateDetailsPage();
  CreateStundensatzPage();
  stepFinish = AddPage(tr("Fertigstellen"), tr("Das Objekt wird erstellt."));
  {
    auto *Col = new QVBoxLayout(stepFinish);
    Col->addWidget(new QLabel(tr("Klicken Sie auf \"Fertigstellen\", um das Objekt zu erstellen."), stepFinish));
    mSummary = new QPlainTextEdit(stepFinish);
    mSummary->setObjectName(QStringLiteral("mSummary"));
    mSummary->setReadOnly(true);
    Col->addWidget(mSummary, 1);
  }
  // Each status line is followed by a blank line, and pending events other than user input are
  // processed so the summary repaints during Finish without accepting clicks.
  FLogik.OnStatus = [this](const QString &ALine) {
    mSummary->appendPlainText(ALine);
    mSummary->appendPlainText(QStringLiteral(" "));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  // When the logic needs a customer, it opens the spinner's browse list.
  FLogik.ChooseCustomer = [this] { spKunde->Browse(); };

  for (QCheckBox *B : {chkKeineVorlage, chkEigeneVorlage, chkRichtleistungen, chkKontrollreinigung})
    FAcceleratorGroup->AddCheckbox(B);
  FAcceleratorGroup->AddButton(btnVorlageInfo);
  for (QPushButton *B : {btnKundeWaehlen, btnKundeNeu})
    FAcceleratorGroup->AddButton(B, true);
  for (QRadioButton *B : {rbRaumbuch, rbPauschalbetrag, rbPauschalstunden})
    FAcceleratorGroup->AddCheckbox(B);

  // The list loads once the window is up, or when the first page shows.
  tmLoad = new QTimer(this);
  tmLoad->setObjectName(QStringLiteral("tmLoad"));
  tmLoad->setSingleShot(true);
  // 100 ms after construction; LoadList stops the timer and returns if the list is loaded or
  // loading, so whichever trigger comes second does nothing.
  tmLoad->setInterval(100);
  connect(tmLoad, &QTimer::timeout, this, &TDlgOfferteNeu::LoadList);
  tmLoad->start();
}

TDlgOfferteNeu::~TDlgOfferteNeu()
{
  // FModel is deleted here, so the view must let go of it first.
  tvVorlagen->setModel(nullptr);
  delete FModel;
}

void TDlgOfferteNeu::CreateVorlagePage()
{
  // stepWelcome is the first page and comes from the base wizard.
  stepWelcome->SetCaption(tr("Vorlage wählen"));
  stepWelcome->SetHint(tr("Wählen Sie die gewünschte Vorlage."));
  auto *Col = new QVBoxLayout(stepWelcome);
  tvVorlagen = new QTreeView(stepWelcome);
  tvVorlagen->setObjectName(QStringLiteral("tvVorlagen"));
  tvVorlagen->setHeaderHidden(false);
  tvVorlagen->setSelectionMode(QAbstractItemView::SingleSelection);
  tvVorlagen->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvVorlagen->setExpandsOnDoubleClick(true);
  Col->addWidget(tvVorlagen, 1);

  // Only Name is shown; the other fields stay in the data set for the type, tree and KB lookups.
  TMemTable &Q = FLogik.qVorlagen();
  for (int i = 0; i < Q.FieldCount(); ++i)
    Q.Fields(i).Visible = false;
  Q.FieldByName(QStringLiteral("Name")).Visible = true;
  Q.FieldByName(QStringLiteral("Name")).SetDisplayLabel(tr("Ordner / Vorlage"));
  FModel = new TOfferteNeuVorlagenModel(&Q);
  // Rows nest under the row whose ID equals their FkOrdner.
  FModel->SetTreeFields(QStringLiteral("ID"), QStringLiteral("FkOrdner"));

  auto *Row = new QHBoxLayout();
  chkKeineVorlage = new QCheckBox(tr("Keine Vorlage verwenden und leeres Objekt erstellen."), stepWelcome);
  chkKeineVorlage->setObjectName(QStringLiteral("chkKeineVorlage"));
  btnVorlageInfo = new QPushButton(tr("Vorlage-Informationen"), stepWelcome);
  btnVorlageInfo->setObjectName(QStringLiteral("btnVorlageInfo"));
  // CurrentRowChanged enables it once the current template has a non-zero KB.
  btnVorlageInfo->setEnabled(false);
  Row->addWidget(chkKeineVorlage, 1);
  Row->addWidget(btnVorlageInfo);
  Col->addLayout(Row);
  chkEigeneVorlage = new QCheckBox(tr("Eine eigene Vorlage erstellen."), stepWelcome);
  chkEigeneVorlage->setObjectName(QStringLiteral("chkEigeneVorlage"));
  // Shows the logic's flag and, when the logic locks it, keeps it fixed.
  chkEigeneVorlage->setChecked(FLogik.EigeneVorlage);
  chkEigeneVorlage->setEnabled(!FLogik.EigeneVorlageLocked());
  Col->addWidget(chkEigeneVorlage);

  connect(chkKeineVorlage, &QCheckBox::toggled, this, &TDlgOfferteNeu::KeineVorlageChanged);
  connect(chkEigeneVorlage, &QCheckBox::toggled, this, [this](bool AOn) { FLogik.EigeneVorlage = AOn; });
  connect(btnVorlageInfo, &QPushButton::clicked, this, [this] {
    // Uses KB of qVorlagen's current record, which CurrentRowChanged selects through the logic.
    if (FLogik.ListLoaded() && !FLogik.qVorlagen().IsEmpty())
      TbfwWebservices::GoKnowledgeBaseArticle(FLogik.qVorlagen().FieldByName(QStringLiteral("KB")).AsInteger(), 0);
  });
  // For an existing-objects group the logic expands the row by ID; the node and the focus row are
  // then looked up again by ID and set under FFilling, so this handler does not run again for
  // them.
  connect(tvVorlagen, &QTreeView::expanded, this, [this](const QModelIndex &AIndex) {
    if (FFilling || FModel->TypeOf(AIndex) != TOfferteNeuLogik::vtVorhandeneGruppe)
      return;
    const int ID = FModel->IdOf(AIndex).toInt();
    FLogik.ExpandRow(ID);
    FFilling = true;
    tvVorlagen->expand(FModel->IndexOfId(QString::number(ID)));
    tvVorlagen->setCurrentIndex(FModel->IndexOfId(QString::number(FLogik.FocusID)));
    FFilling = false;
  });
  connect(tvVorlagen, &QTreeView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    // Double-clicking a leaf goes to the next page; rows with children only expand.
    if (AIndex.isValid() && !FModel->hasChildren(AIndex))
      btnNextClick();
  });
}

void TDlgOfferteNeu::CreateDetailsPage()
{
  stepDetails = AddPage(tr("Details eingeben"), tr("Erfassen Sie die Details zum Objekt."));
  auto *Col = new QVBoxLayout(stepDetails);
  gbObjekt = new QGroupBox(tr("Objekt"), stepDetails);
  gbObjekt->setObjectName(QStringLiteral("gbObjekt"));
  auto *Form = new QFormLayout(gbObjekt);
  laAdresse = new QLabel(tr("Adresse") + QLatin1Char(':'), gbObjekt);
  eAdresse = new QLineEdit(gbObjekt);
  eAdresse->setObjectName(QStringLiteral("eAdresse"));
  // Address and place take up to 100 characters, the name 50.
  eAdresse->setMaxLength(100);
  Form->addRow(laAdresse, eAdresse);
  laPLZOrt = new QLabel(tr("PLZ / Ort") + QLatin1Char(':'), gbObjekt);
  ePLZOrt = new QLineEdit(gbObjekt);
  ePLZOrt->setObjectName(QStringLiteral("ePLZOrt"));
  ePLZOrt->setMaxLength(100);
  Form->addRow(laPLZOrt, ePLZOrt);
  eBezeichnung = new QLineEdit(gbObjekt);
  eBezeichnung->setObjectName(QStringLiteral("eBezeichnung"));
  eBezeichnung->setMaxLength(50);
  Form->addRow(tr("Bezeichnung") + QLatin1Char(':'), eBezeichnung);
  // The offer date defaults to today.
  eDatum = new QDateEdit(QDate::currentDate(), gbObjekt);
  eDatum->setObjectName(QStringLiteral("eDatum"));
  eDatum->setCalendarPopup(true);
  eDatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  Form->addRow(tr("Offertdatum") + QLatin1Char(':'), eDatum);
  Col->addWidget(gbObjekt);

  gbKunde = new QGroupBox(tr("Kunde"), stepDetails);
  gbKunde->setObjectName(QStringLiteral("gbKunde"));
  auto *Grid = new QGridLayout(gbKunde);
  spKunde = new TBCDBSpinner(gbKunde);
  spKunde->setObjectName(QStringLiteral("spKunde"));
  // Customers come from tPerson under TBLPerson's customer filter, keyed and listed by PersonID;
  // the info control below shows name, first name and place.
  spKunde->SetSpinType(stDB);
  TSpinDBProps &Db = spKunde->DatabaseOptions();
  Db.SetDatamodule(&FLogik.Data());
  Db.Table = QStringLiteral("tPerson");
  Db.Where = TBLPerson::CustomerWhere();
  Db.KeyField = QStringLiteral("PersonID");
  Db.ListField = QStringLiteral("PersonID");
  Db.ListFieldNumeric = true;
  Db.AdditionalFields = QStringLiteral("Name Vorname Adresse PLZOrt");
  Db.InfoFields = QStringLiteral("Name Vorname PLZOrt");
  Db.ShowListCaption = tr("Kunde wählen");
  Db.ShowListCaptions = {QStringLiteral("PLZOrt=") + tr("PLZ/Ort")};
  spKunde->Loaded();
  auto *Info = new TBCSpinnerInfo(gbKunde);
  Info->setObjectName(QStringLiteral("infoKunde"));
  spKunde->SetInfoControl(Info);
  Grid->addWidget(new QLabel(tr("Kunde") + QLatin1Char(':'), gbKunde), 0, 0);
  Grid->addWidget(spKunde, 0, 1);
  btnKundeWaehlen = new QPushButton(tr("Kunde wählen"), gbKunde);
  btnKundeWaehlen->setObjectName(QStringLiteral("btnKundeWaehlen"));
  btnKundeNeu = new QPushButton(tr("Neuer Kunde erfassen"), gbKunde);
  btnKundeNeu->setObjectName(QStringLiteral("btnKundeNeu"));
  Grid->addWidget(btnKundeWaehlen, 0, 2);
  Grid->addWidget(btnKundeNeu, 0, 3);
  Grid->addWidget(Info, 1, 1, 1, 3);
  Grid->addWidget(new QLabel(tr("Ansprechperson") + QLatin1Char(':'), gbKunde), 2, 0);
  coAnsprechperson = new TbcxDBComboBox(gbKunde);
  coAnsprechperson->setObjectName(QStringLiteral("coAnsprechperson"));
  Grid->addWidget(coAnsprechperson, 2, 1, 1, 3);
  Col->addWidget(gbKunde);
  Col->addStretch(1);

  // Every ID change goes through KundeChanged, which ignores those made under FFilling.
  spKunde->OnIDChange = [this](TCustomBCSpinner &) { KundeChanged(); };
  connect(btnKundeWaehlen, &QPushButton::clicked, this, [this] { spKunde->Browse(); });
  connect(btnKundeNeu, &QPushButton::clicked, this, &TDlgOfferteNeu::NeuerKunde);
  // Only user choices reach the logic; refills run under FFilling, and a cleared combo reports -1.
  connect(coAnsprechperson, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
    if (!FFilling && AIndex >= 0)
      FLogik.SetAnsprechperson(coAnsprechperson->ItemValue(AIndex).toInt());
  });
  // Filled once now, and again on each show of the details page and on each customer change.
  FillAnsprechpersonen();
}

void TDlgOfferteNeu::CreateStundensatzPage()
{
  stepStundensatz =
      AddPage(tr("Stundensatz und Einstellungen"), tr("Legen Sie die Berechnungsgrundlagen und Optionen fest."));
  auto *Col = new QVBoxLayout(stepStundensatz);
  auto *Form = new QFormLayout();
  eStundensatz = new TbcxNumberSpinBox(stepStundensatz);
  eStundensatz->setObjectName(QStringLiteral("eStundensatz"));
  // The rate runs 0 to 100000 with two decimals; the flat amount goes up to 100000000, the flat
  // hours up to 1000000 with one decimal.
  eStundensatz->setRange(0, 100000);
  eStundensatz->setDecimals(2);
  // No rate is proposed as 0: the box stays empty until one is typed.
  eStundensatz->SetEmptyForZero(true);
  Form->addRow(tr("Stundensatz") + QLatin1Char(':'), eStundensatz);
  Col->addLayout(Form);
  chkRichtleistungen = new QCheckBox(tr("Berechnung der Richtleistungen aktivieren"), stepStundensatz);
  chkRichtleistungen->setObjectName(QStringLiteral("chkRichtleistungen"));
  chkKontrollreinigung = new QCheckBox(
      tr("Kontrollreinigungen aktivieren (z.B. 5x reinigen davon 3x nur kontrollreinigen)"), stepStundensatz);
  chkKontrollreinigung->setObjectName(QStringLiteral("chkKontrollreinigung"));
  Col->addWidget(chkRichtleistungen);
  Col->addWidget(chkKontrollreinigung);
  auto *Methode = new QGroupBox(tr("Berechnungsmethode"), stepStundensatz);
  auto *Grid = new QGridLayout(Methode);
  rbRaumbuch = new QRadioButton(tr("Gemäss Berechnungen aus Raumbuch (Standard)"), Methode);
  rbRaumbuch->setObjectName(QStringLiteral("rbRaumbuch"));
  // Room book is the default method; MethodeChanged then enables only the edit of a checked flat
  // method.
  rbRaumbuch->setChecked(true);
  rbPauschalbetrag = new QRadioButton(tr("Pauschalbetrag pro Monat"), Methode);
  rbPauschalbetrag->setObjectName(QStringLiteral("rbPauschalbetrag"));
  ePauschalbetrag = new TbcxNumberSpinBox(Methode);
  ePauschalbetrag->setObjectName(QStringLiteral("ePauschalbetrag"));
  ePauschalbetrag->setRange(0, 100000000);
  ePauschalbetrag->setDecimals(2);
  rbPauschalstunden = new QRadioButton(tr("Pauschalstunden pro Monat"), Methode);
  rbPauschalstunden->setObjectName(QStringLiteral("rbPauschalstunden"));
  ePauschalstunden = new TbcxNumberSpinBox(Methode);
  ePauschalstunden->setObjectName(QStringLiteral("ePauschalstunden"));
  ePauschalstunden->setRange(0, 1000000);
  ePauschalstunden->setDecimals(1);
  ePauschalstunden->setSuffix(tr(" Std/Monat"));
  Grid->addWidget(rbRaumbuch, 0, 0, 1, 2);
  Grid->addWidget(rbPauschalbetrag, 1, 0);
  Grid->addWidget(ePauschalbetrag, 1, 1);
  Grid->addWidget(rbPauschalstunden, 2, 0);
  Grid->addWidget(ePauschalstunden, 2, 1);
  Col->addWidget(Methode);
  Col->addStretch(1);
  // Each toggle, on or off, re-evaluates both edits.
  for (QRadioButton *B : {rbRaumbuch, rbPauschalbetrag, rbPauschalstunden})
    connect(B, &QRadioButton::toggled, this, &TDlgOfferteNeu::MethodeChanged);
  // Sets the initial state: with room book checked both flat edits are disabled.
  MethodeChanged();
}

void TDlgOfferteNeu::MethodeChanged()
{
  ePauschalbetrag->setEnabled(rbPauschalbetrag->isChecked());
  ePauschalstunden->setEnabled(rbPauschalstunden->isChecked());
}

void TDlgOfferteNeu::LoadList()
{
  // Stops the timer in case the page show got here first.
  tmLoad->stop();
  // Loaded, or loading: the web service's answer is awaited with events running.
  if (FLogik.ListLoaded() || FLogik.qVorlagen().Active())
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FLogik.LoadVorlagen();
  // The selection model exists only once a model is set, and the guard above lets this run once,
  // so the current-row connection is made here exactly once.
  tvVorlagen->setModel(FModel);
  connect(tvVorlagen->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TDlgOfferteNeu::CurrentRowChanged);
  ApplyExpansion();
  QApplication::restoreOverrideCursor();
}

void TDlgOfferteNeu::ApplyExpansion()
{
  // The logic's expanded nodes and focus row are restored under FFilling, so the expand handler
  // does not ask the logic again.
  FFilling = true;
  tvVorlagen->collapseAll();
  for (int ID : FLogik.Expanded)
    tvVorlagen->expand(FModel->IndexOfId(QString::number(ID)));
  const QModelIndex Focus = FModel->IndexOfId(QString::number(FLogik.FocusID));
  if (Focus.isValid())
    tvVorlagen->setCurrentIndex(Focus);
  FFilling = false;
  // Called directly so the logic and the info button are in step even when no focus row exists.
  CurrentRowChanged();
}

void TDlgOfferteNeu::CurrentRowChanged()
{
  const QModelIndex Current = tvVorlagen->currentIndex();
  // An invalid index leaves the logic's selection unchanged, and the button turns off.
  if (Current.isValid())
    FLogik.SelectRow(FModel->IdOf(Current).toInt());
  // The button needs a loaded, non-empty list whose current record has a non-zero KB.
  btnVorlageInfo->setEnabled(Current.isValid() && FLogik.ListLoaded() && !FLogik.qVorlagen().IsEmpty() &&
                             FLogik.qVorlagen().FieldByName(QStringLiteral("KB")).AsInteger() != 0);
}

void TDlgOfferteNeu::KeineVorlageChanged(bool AChecked)
{
  // KeineVorlage is what the logic reads; disabling the tree keeps the template choice out of
  // reach.
  FLogik.KeineVorlage = AChecked;
  tvVorlagen->setEnabled(!AChecked);
  // Painted like a disabled control: the buttons' window colour.
  QPalette P = tvVorlagen->palette();
  P.setColor(QPalette::Base, AChecked ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
  tvVorlagen->setPalette(P);
}

void TDlgOfferteNeu::KundeChanged()
{
  // Ignores the ID that BeforePageShow sets while syncing the spinner to the logic.
  if (FFilling)
    return;
  // A cleared spinner gives ID 0.
  FLogik.SetKunde(spKunde->ID().toInt());
  FillAnsprechpersonen();
}

void TDlgOfferteNeu::FillAnsprechpersonen()
{
  FFilling = true;
  coAnsprechperson->clear();
  const auto &Ids = FLogik.Ansprechpersonen();
  // An empty list leaves one blank, disabled entry; otherwise the front ID is the customer and its
  // contacts follow it.
  if (Ids.empty()) {
    coAnsprechperson->AddItem(QVariant(), QString(), 0);
    coAnsprechperson->setEnabled(false);
  } else {
    coAnsprechperson->setEnabled(true);
    const int Kunde = Ids.front();
    // The customer itself first, under its name.
    coAnsprechperson->AddItem(Kunde, TPersonPresenter::PersonName(FLogik.Data(), Kunde), 0);
    for (const auto &C : TPersonPresenter::Ansprechpersonen(FLogik.Data(), Kunde))
      coAnsprechperson->AddItem(C.PersonID, C.ListFull, 0);
    // Selecting runs under FFilling, so the combo's handler does not send it back to the logic.
    coAnsprechperson->SetValue(FLogik.Ansprechperson());
  }
  FFilling = false;
}

void TDlgOfferteNeu::NeuerKunde()
{
  // The logic supplies the person data set that the person dialog edits as the new customer.
  TDataSet *Person = FLogik.NeuerKunde();
  TDlgPerson Dlg(FLogik.Data(), this);
  // Located, not just keyed: the box and its info line show the new row
  // only once the spinner has read it.
  if (Dlg.Execute(Person, 0) && Dlg.PersonID() > 0)
    spKunde->Locate(QString::number(Dlg.PersonID()));
}

void TDlgOfferteNeu::StoreDetails()
{
  TMemTable &D = FLogik.qData();
  D.Edit();
  D.FieldByName(QStringLiteral("ObjektAdresse")).SetAsString(eAdresse->text());
  D.FieldByName(QStringLiteral("ObjektPLZOrt")).SetAsString(ePLZOrt->text());
  D.FieldByName(QStringLiteral("ObjektVertragBezeichnung")).SetAsString(eBezeichnung->text());
  // The date is stored as a floating-point date-time value.
  D.FieldByName(QStringLiteral("ObjektVertragDatum")).SetAsFloat(QDateToDateTime(eDatum->date()));
  D.Post();
}

void TDlgOfferteNeu::ShowStundensatz()
{
  // The logic loads the rate into qData before the fields below are read.
  FLogik.LoadStundensatz();
  TMemTable &D = FLogik.qData();
  eStundensatz->setValue(D.FieldByName(QStringLiteral("Stundensatz")).AsCurrency().ToDouble());
  chkRichtleistungen->setChecked(FLogik.Richtleistungen);
  chkKontrollreinigung->setChecked(FLogik.Kontrollreinigung);
  ePauschalbetrag->setValue(D.FieldByName(QStringLiteral("Pauschalbetrag")).AsCurrency().ToDouble());
  ePauschalstunden->setValue(D.FieldByName(QStringLiteral("Pauschalstunden")).AsFloat());
}

void TDlgOfferteNeu::StoreStundensatz()
{
  TMemTable &D = FLogik.qData();
  D.Edit();
  D.FieldByName(QStringLiteral("Stundensatz")).SetAsCurrency(Currency::FromDouble(eStundensatz->value()));
  D.FieldByName(QStringLiteral("Pauschalbetrag")).SetAsCurrency(Currency::FromDouble(ePauschalbetrag->value()));
  D.FieldByName(QStringLiteral("Pauschalstunden")).SetAsFloat(ePauschalstunden->value());
  D.Post();
  FLogik.Richtleistungen = chkRichtleistungen->isChecked();
  FLogik.Kontrollreinigung = chkKontrollreinigung->isChecked();
  // A checked flat amount wins, then flat hours; otherwise room book.
  FLogik.Berechnungsmethode = rbPauschalbetrag->isChecked()    ? TOfferteNeuLogik::bmPauschalbetrag
                              : rbPauschalstunden->isChecked() ? TOfferteNeuLogik::bmPauschalstunden
                                                               : TOfferteNeuLogik::bmRaumbuch;
}

void TDlgOfferteNeu::PageChanging(TbfwWizardPage *ACurrentPage, TbfwWizardPage *&ANewPage, bool AForward,
                                  bool &ACancel)
{
  // On the template page only forward moves need the logic's consent.
  if (ACurrentPage == stepWelcome && AForward && !FLogik.CanLeaveVorlage()) {
    ACancel = true;
    return;
  }
  if (ACurrentPage == stepDetails) {
    // Stored in both directions, so values typed here survive going back; only forward moves are
    // checked.
    StoreDetails();
    if (AForward && !FLogik.CanLeaveDetails()) {
      ACancel = true;
      return;
    }
  }
  // The range check applies in both directions, before anything is stored.
  if (ACurrentPage == stepStundensatz) {
    // A rate or flat rate that no quote can mean keeps the page.
    const std::pair<const char *, double> Werte[] = {{"Stundensatz", eStundensatz->value()},
                                                     {"Pauschalbetrag", ePauschalbetrag->value()},
                                                     {"Pauschalstunden", ePauschalstunden->value()}};
    for (const auto &[Feld, Wert] : Werte)
      if (const QString Fehler = EingabeFehler(etVertrag, QLatin1String(Feld), Wert); !Fehler.isEmpty()) {
        ShowMessageDialog(Fehler, mtWarning, mbOK);
        ACancel = true;
        return;
      }
    // Stored in both directions; forward also needs the logic's consent, and on refusal focus goes
    // to the rate.
    StoreStundensatz();
    if (AForward && !FLogik.CanLeaveStundensatz()) {
      eStundensatz->setFocus();
      ACancel = true;
      return;
    }
  }
  // Only single steps (Next or Back) are redirected: from page 1 forward the wizard proposes 2,
  // and the page at index NextPage(1, true) is shown instead, so pages can be skipped; longer
  // jumps are left as requested.
  const int From = PageIndex(ACurrentPage);
  if (qAbs(PageIndex(ANewPage) - From) == 1)
    ANewPage = Page(FLogik.NextPage(From, AForward));
}

void TDlgOfferteNeu::BeforePageShow(TbfwWizardPage *APage)
{
  TbfwDialogWizard::BeforePageShow(APage);
  if (APage == stepDetails) {
    // The logic gives the labels, the group title and whether the customer box shows.
    const TOfferteNeuLogik::TDetailsLayout L = FLogik.PrepareDetails();
    laAdresse->setText(L.LabelAdresse);
    laPLZOrt->setText(L.LabelPLZOrt);
    gbObjekt->setTitle(L.GroupCaption);
    gbKunde->setVisible(L.KundeVisible);
    // The spinner is moved to the logic's customer under FFilling, so KundeChanged does not report
    // it back; with no customer, or one the spinner cannot locate, the spinner is cleared.
    if (spKunde->ID().toInt() != FLogik.Kunde()) {
      FFilling = true;
      if (FLogik.Kunde() == 0 || !spKunde->Locate(QString::number(FLogik.Kunde()))) {
        spKunde->SetTextInternal(QString());
        spKunde->SetID(QString());
      }
      FFilling = false;
    }
    // The contact list is refilled each time the page shows.
    FillAnsprechpersonen();
  }
}

void TDlgOfferteNeu::AfterPageShow(TbfwWizardPage *APage)
{
  // Queued: the list may wait for the web service, which is no work for a
  // show event.
  if (APage == stepWelcome)
    QTimer::singleShot(0, this, &TDlgOfferteNeu::LoadList);
  else if (APage == stepDetails) {
    if (gbObjekt->isEnabled())
      eAdresse->setFocus();
    else
      btnKundeWaehlen->setFocus();
  } else if (APage == stepStundensatz)
    ShowStundensatz();
}

bool TDlgOfferteNeu::DoFinish()
{
  // Finishing from the rate page stores its values and asks the logic, as a forward move would.
  if (ActivePage() == stepStundensatz) {
    StoreStundensatz();
    if (!FLogik.CanLeaveStundensatz())
      return false;
  }
  // Cleared so OnStatus fills it with this run's lines only.
  mSummary->clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int Result = FLogik.Finish();
  QApplication::restoreOverrideCursor();
  // Only a result of 0 counts as success.
  return Result == 0;
}
