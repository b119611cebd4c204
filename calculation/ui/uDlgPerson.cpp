/*
 * Builds and runs the person dialog. Its line edits are tied to dataset fields by a "FieldName"
 * property, and it also has a salutation combo, an address box, a staff grid with add, edit and
 * remove buttons, and a notes page. Execute makes a new TPersonPresenter for the given firm id,
 * binds each tagged edit and the notes to the dataset, runs the base dialog and keeps the PersonID
 * on OK. Load sets the caption, loads the staff grid only when FFirmaID is 0, and UpdateLayout
 * shows or hides the staff and address boxes by the presenter's rules. Adding or editing a contact
 * opens a nested TDlgPerson through the presenter and reloads the grid when it ran.
 */
#include "calculation/ui/uDlgPerson.h"

#include "calculation/uPersonPresenter.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TDlgPerson::TDlgPerson(TbfwDataModule &AData, QWidget *AParent)
    : TDlgDataDialog(AParent), FData(AData), FPresenter(std::make_unique<TPersonPresenter>(AData, 0))
{
  setObjectName(QStringLiteral("DlgPerson"));
  SetHelpContext(hcPerson);
  auto *Page = new QVBoxLayout(tabAllgemein);

  auto *Top = new QGridLayout();
  Page->addLayout(Top);
  auto *lAnrede = new QLabel(tr("Anrede"), tabAllgemein);
  coAnrede = new TbcxDBComboBox(tabAllgemein);
  coAnrede->setObjectName(QStringLiteral("coAnrede"));
  Top->addWidget(lAnrede, 0, 0);
  Top->addWidget(coAnrede, 0, 1);
  // The salutation combo is added to FLabels by hand, because AddEdit only does this for the edits
  // it creates.
  FLabels.push_back({lAnrede, coAnrede});
  eName = AddEdit(tabAllgemein, QStringLiteral("eName"), tr("Name"), QStringLiteral("Name"), Top, 1, 0);
  eVorname = AddEdit(tabAllgemein, QStringLiteral("eVorname"), tr("Vorname"), QStringLiteral("Vorname"), Top, 2, 0);

  gbAdresse = new QGroupBox(tr("Adresse"), tabAllgemein);
  gbAdresse->setObjectName(QStringLiteral("gbAdresse"));
  auto *Address = new QGridLayout(gbAdresse);
  eStrasse = AddEdit(gbAdresse, QStringLiteral("eStrasse"), tr("Strasse"), QStringLiteral("Adresse"), Address, 0, 0);
  eZusatz1 = AddEdit(gbAdresse, QStringLiteral("eZusatz1"), tr("Zusatz 1"), QStringLiteral("Zusatz1"), Address, 1, 0);
  eZusatz2 = AddEdit(gbAdresse, QStringLiteral("eZusatz2"), tr("Zusatz 2"), QStringLiteral("Zusatz2"), Address, 2, 0);
  ePLZ = AddEdit(gbAdresse, QStringLiteral("ePLZ"), tr("PLZ / Ort"), QStringLiteral("PLZOrt"), Address, 3, 0);
  Page->addWidget(gbAdresse);

  auto *Contact = new QGridLayout();
  Page->addLayout(Contact);
  // AddEdit puts the edit at AColumn + 1, so column 2 places a second label and edit pair to the
  // right of the first in the same row.
  eTelefonG = AddEdit(tabAllgemein, QStringLiteral("eTelefonG"), tr("Telefon G"), QStringLiteral("TelefonG"), Contact, 0, 0);
  eTelefonP = AddEdit(tabAllgemein, QStringLiteral("eTelefonP"), tr("Telefon P"), QStringLiteral("TelefonP"), Contact, 0, 2);
  eNatel = AddEdit(tabAllgemein, QStringLiteral("eNatel"), tr("Mobiltelefon"), QStringLiteral("Natel"), Contact, 1, 0);
  eEMail = AddEdit(tabAllgemein, QStringLiteral("eEMail"), tr("E-Mail"), QStringLiteral("EMail"), Contact, 1, 2);
  eInternet = AddEdit(tabAllgemein, QStringLiteral("eInternet"), tr("Internet"), QStringLiteral("InternetURL"), Contact, 2, 0);
  eTraloID = AddEdit(tabAllgemein, QStringLiteral("eTraloID"), tr("Tralo APN"), QStringLiteral("TraloID"), Contact, 2, 2);

  gbMitarbeiter = new QGroupBox(tr("Mitarbeiter"), tabAllgemein);
  gbMitarbeiter->setObjectName(QStringLiteral("gbMitarbeiter"));
  auto *Staff = new QHBoxLayout(gbMitarbeiter);
  gridMA = new QTableView(gbMitarbeiter);
  gridMA->setObjectName(QStringLiteral("gridMA"));
  gridMA->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridMA->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid is read-only; staff changes go through the buttons and the nested dialog.
  gridMA->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridMA->verticalHeader()->hide();
  gridMA->horizontalHeader()->setStretchLastSection(true);
  Staff->addWidget(gridMA, 1);
  auto *Buttons = new QVBoxLayout();
  Staff->addLayout(Buttons);
  btnMAAdd = new QPushButton(tr("Hinzufügen"), gbMitarbeiter);
  btnMAAdd->setObjectName(QStringLiteral("btnMAAdd"));
  btnMAEdit = new QPushButton(tr("Bearbeiten"), gbMitarbeiter);
  btnMAEdit->setObjectName(QStringLiteral("btnMAEdit"));
  btnMADel = new QPushButton(tr("Entfernen"), gbMitarbeiter);
  btnMADel->setObjectName(QStringLiteral("btnMADel"));
  for (QPushButton *B : {btnMAAdd, btnMAEdit, btnMADel})
    Buttons->addWidget(B);
  Buttons->addStretch();
  Page->addWidget(gbMitarbeiter, 1);
  connect(btnMAAdd, &QPushButton::clicked, this, [this] { btnMAAddClick(false); });
  connect(btnMAEdit, &QPushButton::clicked, this, [this] { btnMAAddClick(true); });
  connect(btnMADel, &QPushButton::clicked, this, &TDlgPerson::btnMADelClick);
  // Double-click goes through Bearbeiten, so it behaves like the button.
  connect(gridMA, &QTableView::doubleClicked, this, [this] { btnMAEdit->click(); });

  QWidget *Notes = AddPage(tr("Notizen"), QStringLiteral("tabNotizen"));
  auto *NotesLayout = new QVBoxLayout(Notes);
  mText = new QPlainTextEdit(Notes);
  mText->setObjectName(QStringLiteral("mText"));
  NotesLayout->addWidget(mText);

  // Accelerators on the buttons and the labels.
  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  for (QPushButton *B : {btnMAAdd, btnMAEdit, btnMADel})
    Group->AddButton(B);
  // Each label is given to the accelerator group together with the widget it was paired with in
  // FLabels.
  for (const auto &L : FLabels)
    bfwAddLabel(Group, L.first, L.second);
  FAccelerators.ApplyAccelerators();

  // The salutations, also for the staff grid's column.
  auto Anreden = FData.CreateQuery(QStringLiteral("SELECT * FROM tAnrede"));
  // If the query fails or its dataset is not active, the combo stays empty, and so does the grid's
  // salutation editor below. The FkGeschlecht value becomes each item's tag, which UpdateLayout
  // reads.
  if (Anreden && Anreden->Active())
    coAnrede->AddItems(*Anreden, QStringLiteral("AnredeID"), QStringLiteral("Bezeichnung"), QStringLiteral("FkGeschlecht"));
  TGridColumnEditor AnredeColumn;
  AnredeColumn.Kind = gekCombo;
  for (int i = 0; i < coAnrede->count(); ++i)
    AnredeColumn.Items.push_back({coAnrede->ItemValue(i), coAnrede->itemText(i), -1, coAnrede->ItemTag(i)});
  GridDelegate(gridMA)->SetColumnEditor(0, AnredeColumn);

  dsData.OnDataChange = [this](TDataSource &, TField *AField) {
    // A change reported without a field is handled like a salutation change, so it also refreshes
    // the layout.
    if (!AField || AField->FieldName().compare(QLatin1String("FkAnrede"), Qt::CaseInsensitive) == 0)
      UpdateLayout();
  };
}

TDlgPerson::~TDlgPerson()
{
  // The model and the bindings listen to datasets that go before them.
  gridMA->setModel(nullptr);
  FMAModel.reset();
  FBindings.clear();
  // The staff dataset goes last, after the model that reads it.
  FMADataset.reset();
}

QLineEdit *TDlgPerson::AddEdit(QWidget *AParent, const QString &AName, const QString &ACaption, const QString &AField,
                               QGridLayout *AGrid, int ARow, int AColumn)
{
  auto *Label = new QLabel(ACaption, AParent);
  auto *Edit = new QLineEdit(AParent);
  Edit->setObjectName(AName);
  // The property marks the edit for binding; Execute binds only the line edits that carry it.
  Edit->setProperty("FieldName", AField);
  AGrid->addWidget(Label, ARow, AColumn);
  AGrid->addWidget(Edit, ARow, AColumn + 1);
  FLabels.push_back({Label, Edit});
  return Edit;
}

bool TDlgPerson::Execute(TDataSet *ADataset, int AFirmaID)
{
  FFirmaID = AFirmaID;
  // A new presenter on each call, so the staff rules and contact edits use the firm passed now.
  FPresenter = std::make_unique<TPersonPresenter>(FData, AFirmaID);
  // Clearing first drops the bindings to the dataset of an earlier Execute.
  FBindings.clear();
  // findChildren returns every descendant QLineEdit; those without the property are skipped.
  for (QLineEdit *E : findChildren<QLineEdit *>())
    if (E->property("FieldName").isValid())
      FBindings.push_back(std::make_unique<TbcxDBEditBinding>(E, ADataset, E->property("FieldName").toString()));
  FBindings.push_back(std::make_unique<TbcxDBEditBinding>(mText, ADataset, QStringLiteral("Text")));
  coAnrede->SetDataBinding(ADataset, QStringLiteral("FkAnrede"));
  const bool Ok = TDlgDataDialog::Execute(ADataset);
  // Reset before the check, so a cancelled run reports -1 even if an earlier run set an id.
  FPersonID = -1;
  if (Ok && ADataset && ADataset->Active() && !ADataset->IsEmpty())
    FPersonID = ADataset->FieldByName(QStringLiteral("PersonID")).AsInteger();
  return Ok;
}

void TDlgPerson::Load()
{
  TDataSet *D = dsData.DataSet();
  // A Caption set by the caller wins; otherwise the presenter picks one from the firm id and
  // whether the dataset already holds a row.
  setWindowTitle(!Caption.isEmpty() ? Caption
                                    : TPersonPresenter::Caption(FFirmaID, D && D->Active() && !D->IsEmpty()));
  TDlgDataDialog::Load();
  // Only a person without a firm (FFirmaID 0) gets its staff loaded.
  if (FFirmaID == 0)
    LoadStaff();
  UpdateLayout();
}

void TDlgPerson::showEvent(QShowEvent *AEvent)
{
  TDlgDataDialog::showEvent(AEvent);
  // Each showing starts on the first page with the name focused.
  pages->setCurrentIndex(0);
  eName->setFocus();
  UpdateLayout();
  // A contact person's dialog opens over its firm's, a little moved.
  if (!FPlaced) {
    FPlaced = true;
    if (auto *Owner = qobject_cast<TDlgPerson *>(parentWidget()))
      setGeometry(Owner->geometry().translated(30, 30));
  }
}

void TDlgPerson::UpdateLayout()
{
  // Chosen stays false and Geschlecht -1 when there is no active dataset, the salutation is null,
  // or its value is not among the combo items.
  bool Chosen = false;
  int Geschlecht = -1;
  if (TDataSet *D = dsData.DataSet(); D && D->Active()) {
    if (const TField *F = D->FindField(QStringLiteral("FkAnrede")); F && !F->IsNull()) {
      const int Index = coAnrede->IndexOfValue(F->Value());
      Chosen = Index >= 0;
      Geschlecht = Chosen ? coAnrede->ItemTag(Index) : -1;
    }
  }
  // The staff box depends on the firm id and the salutation's tag; the address box depends only on
  // the firm id.
  const bool Staff = TPersonPresenter::StaffVisible(FFirmaID, Chosen, Geschlecht);
  gbMitarbeiter->setVisible(Staff);
  gbAdresse->setVisible(TPersonPresenter::AddressVisible(FFirmaID));
}

void TDlgPerson::LoadStaff()
{
  TDataSet *D = dsData.DataSet();
  if (!D)
    return;
  // The view is detached and the old model freed before the dataset it reads is replaced.
  gridMA->setModel(nullptr);
  FMAModel.reset();
  FMADataset = FPresenter->LoadStaff(*D);
  // A null result leaves the grid without a model.
  if (!FMADataset)
    return;
  const struct
  {
    const char *Field;
    QString Caption;
  } Columns[] = {{"FkAnrede", tr("Anrede")},
                 {"Name", tr("Mitarbeitername")},
                 {"Vorname", tr("Vorname")},
                 {"TelefonG", tr("Telefon")},
                 {"EMail", tr("EMail")}};
  // All fields are hidden first, then only the ones listed are shown under their captions; a
  // listed field the dataset lacks is skipped.
  for (int i = 0; i < FMADataset->FieldCount(); ++i)
    FMADataset->Fields(i).Visible = false;
  for (const auto &C : Columns)
    if (TField *F = FMADataset->FindField(QString::fromLatin1(C.Field))) {
      F->Visible = true;
      F->SetDisplayLabel(C.Caption);
    }
  FMAModel = std::make_unique<TDataSetItemModel>(FMADataset.get());
  gridMA->setModel(FMAModel.get());
}

int TDlgPerson::SelectedContact() const
{
  if (!FMAModel || !FMADataset)
    return 0;
  const QModelIndex Current = gridMA->currentIndex();
  if (!Current.isValid())
    return 0;
  const TField *F = FMADataset->FindField(QStringLiteral("PersonID"));
  // The model maps the view's row to a record bookmark, and PersonID is read from that record;
  // without a model, a current cell or a PersonID field the result is 0.
  return F ? FMADataset->RecordValue(FMAModel->BookmarkOf(Current), F->Index()).toInt() : 0;
}

void TDlgPerson::btnMAAddClick(bool AEdit)
{
  TDataSet *D = dsData.DataSet();
  if (!D)
    return;
  // Editing with nothing selected also passes 0, the same as adding.
  const int Contact = AEdit ? SelectedContact() : 0;
  // The callback runs a nested dialog, with this one as its parent, on the contact record; it
  // returns the contact's PersonID on OK and -1 otherwise. The grid reloads only when the
  // presenter reports that it ran.
  const bool Ran = FPresenter->EditContact(*D, Contact, [this](TDataSet &AContact, int AFirma) {
    TDlgPerson Nested(FData, this);
    return Nested.Execute(&AContact, AFirma) ? Nested.PersonID() : -1;
  });
  if (Ran)
    LoadStaff();
}

void TDlgPerson::btnMADelClick()
{
  // With nothing selected, 0 goes to the presenter; the grid reloads only on a true result.
  if (FPresenter->RemoveContact(SelectedContact()))
    LoadStaff();
}

int TDlgPerson::FillAnsprechpersonCombo(TbfwDataModule &AData, int AFirmaID, TbcxDBComboBox *AItems)
{
  const auto Contacts = TPersonPresenter::Ansprechpersonen(AData, AFirmaID);
  // Items are appended to what the combo already holds; each has value PersonID, text ListFull and
  // tag 0.
  for (const auto &C : Contacts)
    AItems->AddItem(C.PersonID, C.ListFull, 0);
  return int(Contacts.size());
}
