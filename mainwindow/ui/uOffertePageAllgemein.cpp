/*
 * Builds the "Kalkulation" page from four group boxes in a two-by-two grid, each holding a form
 * layout of caption labels and their editors. BindQuote follows a session's load, close and
 * caption signals. Bind then points the line edits, through TbcxDBEditBinding objects made on
 * first use, and the date and combo editors, directly, at the contract or site dataset, or at
 * nothing while no quote is loaded. ShowCaptions rewrites every label from a stored map of plain
 * captions, updated with the session's site captions, and then tells the owner so the accelerators
 * can be applied again.
 */
#include "mainwindow/ui/uOffertePageAllgemein.h"

#include "database/ui/uBCSpinner.h"
#include "platform/widgets/wdgIcons.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "mainwindow/uOfferteSession.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>

namespace {

// Creates an editor of the given type under AParent and sets its object name; the parent owns it.
template <class TEditor>
TEditor *Editor(QWidget *AParent, const char *AName)
{
  auto *E = new TEditor(AParent);
  E->setObjectName(QString::fromLatin1(AName));
  return E;
}

// A layout item: the caption label and its editor in a form row.
QLabel *Item(QFormLayout *AForm, QWidget *AParent, const char *AName, const QString &ACaption, QWidget *AEditor)
{
  auto *L = new QLabel(ACaption, AParent);
  L->setObjectName(QString::fromLatin1(AName));
  L->setBuddy(AEditor);
  AForm->addRow(L, AEditor);
  return L;
}

// AForm is an out parameter: the caller's Form is pointed at the new group's layout, which the
// following Item calls fill.
QGroupBox *Group(QWidget *AParent, const char *AName, const QString &ACaption, QFormLayout *&AForm)
{
  auto *G = new QGroupBox(ACaption, AParent);
  G->setObjectName(QString::fromLatin1(AName));
  AForm = new QFormLayout(G);
  AForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return G;
}

} // namespace

TOffertePageAllgemein::TOffertePageAllgemein(QWidget *AParent) : QWidget(AParent)
{
  setObjectName(QStringLiteral("OffertePageAllgemein"));
  auto *Grid = new QGridLayout(this);
  QFormLayout *Form = nullptr;

  lgKalkulation = Group(this, "lgKalkulation", tr("Kalkulation"), Form);
  eNr = Editor<QLineEdit>(lgKalkulation, "eNr");
  liNr = Item(Form, lgKalkulation, "liNr", tr("Nr"), eNr);
  eBezeichnung = Editor<QLineEdit>(lgKalkulation, "eBezeichnung");
  liBezeichnung = Item(Form, lgKalkulation, "liBezeichnung", tr("Bezeichnung"), eBezeichnung);
  eDatum = Editor<TbcxDBDateEdit>(lgKalkulation, "eDatum");
  liDatum = Item(Form, lgKalkulation, "liDatum", tr("Datum"), eDatum);
  coStatus = Editor<TbcxDBComboBox>(lgKalkulation, "coStatus");
  // The stored values are 10 and 21, not the item positions.
  coStatus->AddItem(10, tr("Aktiv"), 0);
  coStatus->AddItem(21, tr("Inaktiv"), 0);
  liStatus = Item(Form, lgKalkulation, "liStatus", tr("Status"), coStatus);
  Grid->addWidget(lgKalkulation, 0, 0);

  lgObjekt = Group(this, "lgObjekt", tr("Objekt"), Form);
  eAdresse = Editor<QLineEdit>(lgObjekt, "eAdresse");
  liAdr = Item(Form, lgObjekt, "liAdr", tr("Adresse"), eAdresse);
  eOrt = Editor<QLineEdit>(lgObjekt, "eOrt");
  liOrt = Item(Form, lgObjekt, "liOrt", tr("PLZ / Ort"), eOrt);
  eTitel = Editor<QLineEdit>(lgObjekt, "eTitel");
  liTitel = Item(Form, lgObjekt, "liTitel", tr("Titel"), eTitel);
  Grid->addWidget(lgObjekt, 0, 1);

  liKunde = Group(this, "liKunde", tr("Kunde"), Form);
  // The customer is picked with a lookup; the button beside it shows the person.
  auto *KundeRow = new QWidget(liKunde);
  auto *KundeBox = new QHBoxLayout(KundeRow);
  KundeBox->setContentsMargins(0, 0, 0, 0);
  KundeBox->setSpacing(2);
  eKunde = Editor<TBCDBSpinner>(KundeRow, "spKunde");
  icKunde = Editor<QToolButton>(KundeRow, "icKunde");
  icKunde->setIcon(wdgIcon(wiInfoControlGoto));
  icKunde->setToolTip(tr("Kunde anzeigen"));
  icKunde->setAutoRaise(true);
  KundeBox->addWidget(eKunde, 1);
  KundeBox->addWidget(icKunde);
  liKName = Item(Form, liKunde, "liKName", tr("Name"), KundeRow);
  // Item made the row widget the buddy; this redirects it to the spinner so the mnemonic focuses
  // the editor itself.
  liKName->setBuddy(eKunde);
  coAnsprechperson = Editor<QComboBox>(liKunde, "coAnsprechperson");
  liAnsprechperson = Item(Form, liKunde, "liAnsprechperson", tr("Ansprechperson"), coAnsprechperson);
  Grid->addWidget(liKunde, 1, 0);

  lgBerechnung = Group(this, "lgBerechnung", tr("Berechnung"), Form);
  eStundensatz = Editor<QLineEdit>(lgBerechnung, "eStundensatz");
  liStundensatz = Item(Form, lgBerechnung, "liStundensatz", tr("Stundensatz"), eStundensatz);
  coBerechnungsmethode = Editor<TbcxDBComboBox>(lgBerechnung, "coBerechnungsmethode");
  // Cleared first, so only the three listed methods are offered.
  coBerechnungsmethode->clear();
  coBerechnungsmethode->AddItem(0, tr("Gemäss Raumbuch"), 0);
  coBerechnungsmethode->AddItem(1, tr("Pauschalbetrag (monatlich)"), 0);
  coBerechnungsmethode->AddItem(2, tr("Pauschalaufwand (monatlich)"), 0);
  // A new contract stores no method; it is calculated from the room book.
  coBerechnungsmethode->SetNullValue(0);
  liBerechnungMethode = Item(Form, lgBerechnung, "liBerechnungMethode", tr("Berechnungsmethode"),
                             coBerechnungsmethode);
  ePauschalBetrag = Editor<QLineEdit>(lgBerechnung, "ePauschalBetrag");
  liPauschalbetrag = Item(Form, lgBerechnung, "liPauschalbetrag", tr("Pauschalbetrag"), ePauschalBetrag);
  ePauschalAufwand = Editor<QLineEdit>(lgBerechnung, "ePauschalAufwand");
  liPauschalAufwand = Item(Form, lgBerechnung, "liPauschalAufwand", tr("Pauschalaufwand"), ePauschalAufwand);
  // Shown for the flat-rate methods only; "Gemäss Raumbuch" is the start.
  for (QWidget *W : {static_cast<QWidget *>(liPauschalbetrag), static_cast<QWidget *>(ePauschalBetrag),
                     static_cast<QWidget *>(liPauschalAufwand), static_cast<QWidget *>(ePauschalAufwand)})
    W->setVisible(false);
  Grid->addWidget(lgBerechnung, 1, 1);
  // Row 2 takes the spare height, which keeps both rows of groups at the top. The two columns
  // share the width equally.
  Grid->setRowStretch(2, 1);
  Grid->setColumnStretch(0, 1);
  Grid->setColumnStretch(1, 1);
  // Amounts read from the left, as the texts around them.
  for (QLineEdit *E : {eStundensatz, ePauschalBetrag, ePauschalAufwand})
    E->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Captured at the end of construction, before AddAccelerators or ShowCaptions change label
  // texts, so FCaptions keeps the plain captions.
  for (QLabel *L : {liNr, liBezeichnung, liDatum, liStatus, liAdr, liOrt, liTitel, liKName, liAnsprechperson,
                    liStundensatz, liBerechnungMethode, liPauschalbetrag, liPauschalAufwand})
    FCaptions.insert(L, L->text());
}

TOffertePageAllgemein::~TOffertePageAllgemein() = default;

void TOffertePageAllgemein::BindQuote(TOfferteSession *ASession)
{
  // Cuts every connection from the old session to this page, so its later signals no longer rebind
  // the editors.
  if (FSession)
    disconnect(FSession, nullptr, this, nullptr);
  // Unbinding first means nothing points at the old session's datasets while the sessions are
  // switched.
  Bind(false);
  FSession = ASession;
  if (!ASession)
    return;
  connect(ASession, &TOfferteSession::QuoteLoaded, this, [this] { Bind(true); });
  connect(ASession, &TOfferteSession::QuoteClosing, this, [this] { Bind(false); });
  connect(ASession, &TOfferteSession::CaptionsChanged, this, &TOffertePageAllgemein::ShowCaptions);
  // A session that is already loaded is bound at once instead of waiting for its next QuoteLoaded.
  if (ASession->Loaded())
    Bind(true);
}

void TOffertePageAllgemein::Bind(bool AOpen)
{
  // With AOpen false or no session, both datasets are null, and that unbinds everything below.
  TDataSet *Vertrag = AOpen && FSession ? FSession->qObjektVertrag() : nullptr;
  TDataSet *Objekt = AOpen && FSession ? FSession->qObjekt() : nullptr;
  // Each entry pairs a line edit with its dataset (Site picks the site dataset, otherwise the
  // contract), its field and its value kind. FBindings is built from this table once and indexed
  // in the same order, so the order must not change.
  const struct
  {
    QLineEdit *Edit;
    bool Site;
    const char *Field;
    TbcxDBValueKind Kind;
  } Items[] = {{eNr, false, "ObjektVertragNr", bvText},
               {eBezeichnung, false, "ObjektVertragBeschreibung", bvText},
               {eAdresse, true, "Adresse", bvText},
               {eOrt, true, "PLZOrt", bvText},
               {eTitel, true, "Titelblatt", bvText},
               {eStundensatz, false, "StundensatzBasis", bvFloat},
               {ePauschalBetrag, false, "PauschalBetrag", bvFloat},
               {ePauschalAufwand, false, "PauschalAufwandStd", bvFloat}};
  // Bindings are created only on the first call; later calls rebind the same objects by index.
  if (FBindings.isEmpty())
    for (const auto &I : Items)
      FBindings << new TbcxDBEditBinding(I.Edit, nullptr, QString(), I.Kind);
  // Without a quote nothing may point at its datasets.
  for (int I = 0; I < FBindings.size(); ++I) {
    TDataSet *D = Items[I].Site ? Objekt : Vertrag;
    TbcxDBEditBinding *B = FBindings.at(I);
    // Site fields are bound only while the contract dataset exists too, so a missing contract
    // unbinds all of them.
    B->DataLink().SetDataBinding(Vertrag ? D : nullptr, QString::fromLatin1(Items[I].Field));
    const TField *F = B->DataLink().Field();
    // Float fields take the bound field's display format; text fields and unbound editors get an
    // empty format.
    B->SetDisplayFormat(F && Items[I].Kind == bvFloat ? F->DisplayFormat : QString());
    if (!Vertrag)
      Items[I].Edit->clear();
  }
  // When unbinding, these editors get a null dataset together with an empty field name.
  eDatum->SetDataBinding(Vertrag, Vertrag ? QStringLiteral("OffertDatum") : QString());
  coStatus->SetDataBinding(Vertrag, Vertrag ? QStringLiteral("FkStatus") : QString());
  coBerechnungsmethode->SetDataBinding(Vertrag, Vertrag ? QStringLiteral("FkBerechnungsmethode") : QString());
}

void TOffertePageAllgemein::ShowCaptions()
{
  if (!FSession)
    return;
  const TOfferteCaptions &C = FSession->Captions();
  // The session's captions replace the stored plain captions for address and place, so later calls
  // keep them. All other labels return to their constructor texts.
  FCaptions.insert(liAdr, C.Adr);
  FCaptions.insert(liOrt, C.Ort);
  // Resetting every label to its plain text removes accelerator letters and colons, which is why
  // OnCaptionsChanged follows.
  for (auto It = FCaptions.cbegin(); It != FCaptions.cend(); ++It)
    It.key()->setText(It.value());
  lgObjekt->setTitle(C.Objekt);
  liTitel->setVisible(C.TitelVisible);
  eTitel->setVisible(C.TitelVisible);
  // liKunde is the whole group box, so the customer name row hides with it.
  liKunde->setVisible(C.KundeVisible);
  liAnsprechperson->setVisible(C.AnsprechpersonVisible);
  coAnsprechperson->setVisible(C.AnsprechpersonVisible);
  if (OnCaptionsChanged)
    OnCaptionsChanged();
}

void TOffertePageAllgemein::AddAccelerators(TbfwAcceleratorManagerGroup *AGroup)
{
  const struct
  {
    QLabel *Label;
    QWidget *Buddy;
  } Items[] = {{liNr, eNr},
               {liBezeichnung, eBezeichnung},
               {liDatum, eDatum},
               {liStatus, coStatus},
               {liAdr, eAdresse},
               {liOrt, eOrt},
               {liTitel, eTitel},
               {liKName, eKunde},
               {liAnsprechperson, coAnsprechperson},
               {liStundensatz, eStundensatz},
               {liBerechnungMethode, coBerechnungsmethode},
               {liPauschalbetrag, ePauschalBetrag},
               {liPauschalAufwand, ePauschalAufwand}};
  // Each label gets normal priority, an accelerator letter and a colon, pointing at its editor.
  // For the customer that editor is the spinner, not its row widget.
  for (const auto &I : Items)
    bfwAddLabel(AGroup, I.Label, I.Buddy, ipNormal, ioAccelerator | ioColon);
}
