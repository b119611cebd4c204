/*
 * Edits one resource row through the dialog's data source. The constructor lays the "Allgemein"
 * page out on a grid and fills the type combo from tRessourceTyp. Load rebinds the edits to the
 * current data set and decides which of the two performance fields is open. Focus leaving either
 * performance edit makes that decision again. Validate checks the text of every number box, and
 * Save commits the bindings before the base save runs. "Produkt wählen" opens the material search
 * and writes the chosen article into the row, putting the row into edit state first.
 */
#include "calculation/ui/uDlgRessource.h"

#include "calculation/ui/uDlgRessourceMaterialDatenbankDurchsuchen.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Display format for the money edits: a thousands separator and two decimals, so 1234.5 shows as
// 1,234.50.
const char *const CurrencyFormat = "#,0.00";

// Unit captions are set to plain text, so a caption is never read as rich-text markup.
QLabel *UnitLabel(QWidget *AParent, const QString &AText)
{
  auto *L = new QLabel(AText, AParent);
  L->setTextFormat(Qt::PlainText);
  return L;
}

} // namespace

TDlgRessource::TDlgRessource(TbfwDataModule *AData, QWidget *AParent) : TDlgDataDialog(AParent), FData(AData)
{
  setObjectName(QStringLiteral("DlgRessource"));
  setWindowTitle(tr("Ressource"));
  SetHelpContext(hcRessource);
  auto *Grid = new QGridLayout(tabAllgemein);
  // One accelerator group holds every label and the product button, so the ApplyAccelerators call
  // in FormCreate handles them together.
  TbfwAcceleratorManagerGroup *Group = FAccelerators.AddGroup();
  int Row = 0;
  auto Edit = [&](const char *AName) {
    auto *E = new QLineEdit(tabAllgemein);
    E->setObjectName(QString::fromLatin1(AName));
    return E;
  };
  // Each label is registered in the group together with its buddy control.
  auto Label = [&](const QString &ACaption, QWidget *ABuddy, const char *AName) {
    auto *L = new QLabel(ACaption, tabAllgemein);
    L->setObjectName(QString::fromLatin1(AName));
    bfwAddLabel(Group, L, ABuddy);
    return L;
  };

  eCode = Edit("eCode");
  eCode->setMaxLength(20);
  Grid->addWidget(Label(tr("Code"), eCode, "lCode"), Row, 0);
  // Row advances only on the last widget of a line, so label, edit and unit caption share one grid
  // row.
  Grid->addWidget(eCode, Row++, 1);
  eBezeichnung = Edit("eBezeichnung");
  eBezeichnung->setMaxLength(100);
  Grid->addWidget(Label(tr("Bezeichnung"), eBezeichnung, "lBezeichnung"), Row, 0);
  Grid->addWidget(eBezeichnung, Row++, 1, 1, 4);
  coTyp = new TbcxDBComboBox(tabAllgemein);
  coTyp->setObjectName(QStringLiteral("coTyp"));
  Grid->addWidget(Label(tr("Typ"), coTyp, "lTyp"), Row, 0);
  Grid->addWidget(coTyp, Row++, 1, 1, 2);

  eRichtleistung = Edit("eRichtleistung");
  Grid->addWidget(Label(tr("Richtleistung"), eRichtleistung, "lRichtleistung"), Row, 0);
  Grid->addWidget(eRichtleistung, Row, 1);
  Grid->addWidget(UnitLabel(tabAllgemein, tr("m² / Std.")), Row++, 2, 1, 3);
  eAufwand = Edit("eAufwand");
  Grid->addWidget(Label(tr("Aufwand MR"), eAufwand, "lAufwand"), Row, 0);
  Grid->addWidget(eAufwand, Row, 1);
  Grid->addWidget(UnitLabel(tabAllgemein, tr("Minuten im Musterraum (20 m²)")), Row++, 2, 1, 3);

  eAmortisation = Edit("eAmortisation");
  eAmortisationJahre = Edit("eAmortisationJahre");
  Grid->addWidget(Label(tr("Amortisation"), eAmortisation, "lAmortisation"), Row, 0);
  Grid->addWidget(eAmortisation, Row, 1);
  // The amortisation line fills all five columns: the amount, the caption "pro Jahr über", the
  // year count and the unit.
  Grid->addWidget(Label(tr("pro Jahr über"), eAmortisationJahre, "lAmortisationJahre"), Row, 2);
  Grid->addWidget(eAmortisationJahre, Row, 3);
  Grid->addWidget(UnitLabel(tabAllgemein, tr("Jahre")), Row++, 4);
  eWartung = Edit("eWartung");
  Grid->addWidget(Label(tr("Wartung"), eWartung, "lWartung"), Row, 0);
  Grid->addWidget(eWartung, Row, 1);
  Grid->addWidget(UnitLabel(tabAllgemein, tr("pro Jahr")), Row++, 2, 1, 3);
  eVerbrauch = Edit("eVerbrauch");
  Grid->addWidget(Label(tr("Verbrauch"), eVerbrauch, "lVerbrauch"), Row, 0);
  Grid->addWidget(eVerbrauch, Row, 1);
  Grid->addWidget(UnitLabel(tabAllgemein, tr("pro 1'000 m²")), Row++, 2, 1, 3);

  eProdukt = Edit("eProdukt");
  eProdukt->setMaxLength(150);
  Grid->addWidget(Label(tr("Produkt"), eProdukt, "lProdukt"), Row, 0);
  Grid->addWidget(eProdukt, Row, 1, 1, 3);
  btnProduct = new QPushButton(tr("Produkt wählen"), tabAllgemein);
  btnProduct->setObjectName(QStringLiteral("btnProduct"));
  Group->AddButton(btnProduct);
  Grid->addWidget(btnProduct, Row++, 4);
  // The row after the last one takes the spare height, which keeps the fields at the top. Columns
  // 1 and 3, where the edits sit, share any spare width.
  Grid->setRowStretch(Row, 1);
  Grid->setColumnStretch(1, 1);
  Grid->setColumnStretch(3, 1);

  // FNumbers lists the number boxes with the captions that Validate shows in its message. Only the
  // year count must be a whole number.
  FNumbers = {{eRichtleistung, tr("Richtleistung"), false}, {eAufwand, tr("Aufwand MR"), false},
              {eAmortisation, tr("Amortisation"), false},   {eAmortisationJahre, tr("pro Jahr über"), true},
              {eWartung, tr("Wartung"), false},             {eVerbrauch, tr("Verbrauch"), false}};
  // eventFilter catches focus loss on these two edits so that UpdateLeistung can run again.
  for (QLineEdit *E : {eRichtleistung, eAufwand})
    E->installEventFilter(this);
  connect(btnProduct, &QPushButton::clicked, this, &TDlgRessource::btnProductClick);
  // FormCreate runs last, after every control it touches exists.
  FormCreate();
}

void TDlgRessource::FormCreate()
{
  FAccelerators.ApplyAccelerators();
  coTyp->clear();
  // Without a data module the type combo stays empty.
  if (!FData)
    return;
  try {
    // restID is the stored value and restBezeichnung the shown text. If the query fails, the error
    // is shown, but the dialog is still built.
    if (auto Q = FData->CreateQuery(QStringLiteral("SELECT * FROM tRessourceTyp ORDER BY restID")))
      coTyp->AddItems(*Q, QStringLiteral("restID"), QStringLiteral("restBezeichnung"), QString());
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
  }
}

void TDlgRessource::Bind()
{
  TDataSet *D = dsData.DataSet();
  // The type combo is rebound on every call. The edit bindings below are rebuilt only when the
  // data set differs from FBound, the one bound last.
  coTyp->SetDataBinding(D, QStringLiteral("resFkTyp"));
  if (D == FBound)
    return;
  // The bindings of the previous data set are deleted before new ones are made.
  qDeleteAll(FBindings);
  FBindings.clear();
  FBound = D;
  // With no data set FBindings stays empty, so Save only runs the base save.
  if (!D)
    return;
  // Money fields are bound as floats and shown with CurrencyFormat.
  auto Money = [&](QLineEdit *AEdit, const char *AField) {
    auto *B = new TbcxDBEditBinding(AEdit, D, QLatin1String(AField), bvFloat);
    B->SetDisplayFormat(QLatin1String(CurrencyFormat));
    return B;
  };
  FBindings << new TbcxDBEditBinding(eCode, D, QStringLiteral("resKurz"))
            << new TbcxDBEditBinding(eBezeichnung, D, QStringLiteral("resBezeichnung"))
            << new TbcxDBEditBinding(eRichtleistung, D, QStringLiteral("resBerechnungRichtleistungM2ProStd"), bvFloat)
            << new TbcxDBEditBinding(eAufwand, D, QStringLiteral("resBerechnungAufwandMinutenMusterraum"), bvFloat)
            << Money(eAmortisation, "resKostenAmortisationProJahr")
            << new TbcxDBEditBinding(eAmortisationJahre, D, QStringLiteral("resKostenAmortisationAnzahlJahre"),
                                     bvInteger)
            << Money(eWartung, "resKostenWartungJahr") << Money(eVerbrauch, "resKostenverbrauchPro1000m2")
            << new TbcxDBEditBinding(eProdukt, D, QStringLiteral("resProdukt"));
}

void TDlgRessource::Load()
{
  TDlgDataDialog::Load();
  // Bind and UpdateLeistung read dsData's data set only after the base Load has run.
  Bind();
  UpdateLeistung();
}

void TDlgRessource::showEvent(QShowEvent *AEvent)
{
  TDlgDataDialog::showEvent(AEvent);
  // On every show FormShow returns to the first page and puts the focus on the code.
  FormShow();
}

void TDlgRessource::FormShow()
{
  UpdateLeistung();
  pages->setCurrentIndex(0);
  eCode->setFocus();
}

bool TDlgRessource::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  // Only focus loss on the two performance edits is acted on. Every event still goes on to the
  // base filter.
  if (AEvent->type() == QEvent::FocusOut && (AWatched == eRichtleistung || AWatched == eAufwand))
    eRichtleistungExit();
  return TDlgDataDialog::eventFilter(AWatched, AEvent);
}

void TDlgRessource::eRichtleistungExit() { UpdateLeistung(); }

void TDlgRessource::UpdateLeistung()
{
  TDataSet *D = dsData.DataSet();
  // Without an open data set both performance edits are disabled.
  if (!D || !D->Active()) {
    eRichtleistung->setEnabled(false);
    eAufwand->setEnabled(false);
    return;
  }
  const bool Richtleistung = !D->FieldByName(QStringLiteral("resBerechnungRichtleistungM2ProStd")).IsNull();
  const bool Aufwand = !D->FieldByName(QStringLiteral("resBerechnungAufwandMinutenMusterraum")).IsNull();
  // Example: the guideline holds 300 and the minutes are Null, so Richtleistung is true and
  // Aufwand false. eRichtleistung stays enabled, and eAufwand gets !true || false, which disables
  // it. If both are Null, both edits are enabled.
  eRichtleistung->setEnabled(!Aufwand || Richtleistung);
  eAufwand->setEnabled(!Richtleistung || Aufwand);
}

void TDlgRessource::btnProductClick()
{
  TDataSet *D = dsData.DataSet();
  // Without an open row there is nothing to fill, so the search is not opened.
  if (!D || !D->Active())
    return;
  TDlgRessourceMaterialDatenbankDurchsuchen Dlg(FData, this);
  if (!Dlg.Execute())
    return;
  // The chosen article is the current record of the search dialog's qData.
  const TDataSet &A = Dlg.qData;
  const QString Title = A.FieldByName(QStringLiteral("Title")).AsString();
  const QString Nr = A.FieldByName(QStringLiteral("Nr")).AsString();
  try {
    // Edit is called only from browse state; a row already being inserted or edited is written
    // directly.
    if (D->State() == dsBrowse)
      D->Edit();
    D->FieldByName(QStringLiteral("resKurz")).SetAsString(Nr);
    D->FieldByName(QStringLiteral("resBezeichnung")).SetAsString(Title);
    D->FieldByName(QStringLiteral("resFkTyp")).SetAsVariant(A.FieldByName(QStringLiteral("Type")).Value());
    // Example: Title "Mop" and Nr "A12" give the product text "Mop (#A12)".
    D->FieldByName(QStringLiteral("resProdukt")).SetAsString(Title + QStringLiteral(" (#") + Nr + QLatin1Char(')'));
  } catch (const Exception &E) {
    // If a field write fails, the error is shown, and fields written before the failure keep their
    // new values.
    ShowMessageDialog(E.Message(), mtError, mbOK);
  }
}

bool TDlgRessource::Validate()
{
  for (const TNumber &N : FNumbers) {
    const QString Text = N.Edit->text().trimmed();
    // An empty box passes; this field is left blank.
    if (Text.isEmpty())
      continue;
    // Read as every number box reads a typed number.
    QString Plain;
    int I;
    // A box passes when TypedNumberText accepts its text. For an integer box, the plain text must
    // also pass TryStrToInt, so a fractional year count is rejected. The first box that fails gets
    // the page, the focus and the message.
    if (TypedNumberText(Text, Plain) && (!N.Integer || TryStrToInt(Plain, I)))
      continue;
    pages->setCurrentIndex(0);
    N.Edit->setFocus();
    ShowMessageDialog(tr("Im Feld \"%1\" steht keine gültige Zahl.").arg(N.Caption), mtError, mbOK);
    return false;
  }
  return true;
}

bool TDlgRessource::Save()
{
  // Bindings commit in the order they were added. The first failure ends Save before the base
  // save, and the later edits stay uncommitted.
  for (TbcxDBEditBinding *B : FBindings)
    if (!B->Commit())
      return false;
  return TDlgDataDialog::Save();
}
