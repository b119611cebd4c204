/*
 * Edits one item of a text-style repository in a tabbed dialog. ShowValues loads the item through
 * TbfwTextStyleEditValues into the widgets. It shows the font and paragraph tabs for text and
 * paragraph styles and the spacing and format tabs for all other items. Values reads the widgets
 * back, and WriteValues saves them into the same item. Execute runs these steps in that order and
 * writes only on OK. Changes to font name, size, colour and the three check boxes restart a
 * single-shot timer, so the preview label is redrawn once typing pauses.
 */
#include "documents/ui/ubfwTextStylesEditorItem.h"

#include "framework/ubfwHelpContexts.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Centimetre edit from 0 to 100 with two decimals, moving 0.1 per step.
QDoubleSpinBox *CmEdit(QWidget *AParent, const char *AName)
{
  auto *e = new TbcxNumberSpinBox(AParent);
  e->setObjectName(QString::fromLatin1(AName));
  e->setDecimals(2);
  e->setSingleStep(0.1);
  e->setRange(0, 100);
  e->setSuffix(QStringLiteral(" cm"));
  return e;
}

// Whole-number edit from 0 to AMax with the given unit suffix.
TbcxNumberSpinBox *NumberEdit(QWidget *AParent, const char *AName, const QString &ASuffix, int AMax)
{
  auto *e = new TbcxNumberSpinBox(AParent);
  e->setObjectName(QString::fromLatin1(AName));
  e->setDecimals(0);
  e->SetWholeNumbers(true);
  e->setRange(0, AMax);
  e->setSuffix(ASuffix);
  return e;
}

// Each entry keeps its int value as item data, so the list order can differ from the values.
QComboBox *Choice(QWidget *AParent, const char *AName, const QList<QPair<QString, int>> &AItems)
{
  auto *c = new QComboBox(AParent);
  c->setObjectName(QString::fromLatin1(AName));
  for (const auto &i : AItems)
    c->addItem(i.first, i.second);
  return c;
}

// Selects by item data, not by position. A value that is not in the list selects AFallback: a
// LogoAlignment of 5 selects index 1, "Rechts".
void SelectData(QComboBox *ABox, int AValue, int AFallback)
{
  const int i = ABox->findData(AValue);
  ABox->setCurrentIndex(i >= 0 ? i : AFallback);
}

// The sixteen colours of the Windows palette, as 0x00BBGGRR.
const QList<QPair<const char *, int>> &Colors()
{
  // Built once. The names are only marked for translation here; they are translated under the same
  // context when the colour box is filled.
  static const QList<QPair<const char *, int>> c{
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Schwarz"), 0x000000},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Kastanienbraun"), 0x000080},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Grün"), 0x008000},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Olivgrün"), 0x008080},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Marineblau"), 0x800000},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Violett"), 0x800080},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Blaugrün"), 0x808000},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Grau"), 0x808080},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Silber"), 0xC0C0C0},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Rot"), 0x0000FF},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Hellgrün"), 0x00FF00},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Gelb"), 0x00FFFF},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Blau"), 0xFF0000},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Fuchsie"), 0xFF00FF},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Aqua"), 0xFFFF00},
      {QT_TRANSLATE_NOOP("bfwTextStylesEditor", "Weiss"), 0xFFFFFF},
  };
  return c;
}

QIcon ColorIcon(int AColor)
{
  // A 16×12 swatch filled with the converted colour.
  QPixmap p(16, 12);
  p.fill(WindowsColorToColor(AColor));
  return QIcon(p);
}

} // namespace

TbfwTextStylesEditorItem::TbfwTextStylesEditorItem(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("bfwTextStylesEditorItem"));
  setWindowTitle(tr("Formatvorlage bearbeiten"));
  SetHelpContext(hcFormatvorlage);
  auto *col = new QVBoxLayout(Client());
  col->setContentsMargins(0, 0, 0, 0);
  pages = new QTabWidget(Client());
  pages->setObjectName(QStringLiteral("pages"));
  col->addWidget(pages);
  TbfwAcceleratorManagerGroup *g = FAccelerators.AddGroup();
  // Creates each label in its buddy's parent and registers it with the accelerator group, so its
  // mnemonic focuses the buddy.
  const auto label = [g](const QString &ACaption, QWidget *ABuddy) {
    auto *l = new QLabel(ACaption, ABuddy->parentWidget());
    bfwAddLabel(g, l, ABuddy);
    return l;
  };

  // "Schriftart"
  tsFont = new QWidget(pages);
  tsFont->setObjectName(QStringLiteral("tsFont"));
  auto *font = new QFormLayout(tsFont);
  eFontName = new QComboBox(tsFont);
  eFontName->setObjectName(QStringLiteral("eFontName"));
  eFontName->setEditable(true);
  // NoInsert keeps typed names out of the list. The inline completer fills in a matching family
  // regardless of case.
  eFontName->setInsertPolicy(QComboBox::NoInsert);
  eFontName->completer()->setCompletionMode(QCompleter::InlineCompletion);
  eFontName->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  font->addRow(label(tr("Schriftart"), eFontName), eFontName);
  eFontSize = new QComboBox(tsFont);
  eFontSize->setObjectName(QStringLiteral("eFontSize"));
  eFontSize->setEditable(true);
  eFontSize->setInsertPolicy(QComboBox::NoInsert);
  eFontSize->addItems(TbfwTextStyleEditValues::FontSizes());
  // Whole points up to 999; the text is judged when the box is left.
  auto *sizeRule = new TbcxNumberValidator(eFontSize);
  sizeRule->SetWholeNumbers(true);
  sizeRule->SetRange(0, 999);
  eFontSize->setValidator(sizeRule);
  sizeRule->JudgeOnLeaving(eFontSize->lineEdit());
  font->addRow(label(tr("Schriftgrad"), eFontSize), eFontSize);
  cbBold = new QCheckBox(tr("Fett"), tsFont);
  cbBold->setObjectName(QStringLiteral("cbBold"));
  cbItalic = new QCheckBox(tr("Kursiv"), tsFont);
  cbItalic->setObjectName(QStringLiteral("cbItalic"));
  cbUnderline = new QCheckBox(tr("Unterstrichen"), tsFont);
  cbUnderline->setObjectName(QStringLiteral("cbUnderline"));
  // Each check box takes an unlabelled form row and joins the accelerator group so it gets a
  // mnemonic.
  for (QCheckBox *c : {cbBold, cbItalic, cbUnderline}) {
    font->addRow(QString(), c);
    g->AddCheckbox(c);
  }
  coColor = new QComboBox(tsFont);
  coColor->setObjectName(QStringLiteral("coColor"));
  for (const auto &c : Colors())
    coColor->addItem(ColorIcon(c.second), QCoreApplication::translate("bfwTextStylesEditor", c.first), c.second);
  font->addRow(label(tr("Schriftfarbe"), coColor), coColor);
  auto *previewBox = new QGroupBox(tr("Vorschau"), tsFont);
  auto *previewLayout = new QVBoxLayout(previewBox);
  lPreview = new QLabel(QStringLiteral("AaBbCcDdEe"), previewBox);
  lPreview->setObjectName(QStringLiteral("lPreview"));
  lPreview->setAlignment(Qt::AlignCenter);
  lPreview->setMinimumHeight(60);
  previewLayout->addWidget(lPreview);
  font->addRow(previewBox);
  pages->addTab(tsFont, tr("Schriftart"));

  // "Absatz"
  tsPara = new QWidget(pages);
  tsPara->setObjectName(QStringLiteral("tsPara"));
  auto *para = new QFormLayout(tsPara);
  // The values are not in list order ("Zentriert" is 2, "Rechtsbündig" 1), so the box is always
  // read and set through its item data.
  coAlignment = Choice(tsPara, "coAlignment",
                       {{tr("Linksbündig"), 0}, {tr("Zentriert"), 2}, {tr("Rechtsbündig"), 1}, {tr("Blocksatz"), 3}});
  para->addRow(label(tr("Ausrichtung"), coAlignment), coAlignment);
  eSpaceBefore = NumberEdit(tsPara, "eSpaceBefore", QStringLiteral(" pt"), 999);
  para->addRow(label(tr("Oben"), eSpaceBefore), eSpaceBefore);
  eSpaceAfter = NumberEdit(tsPara, "eSpaceAfter", QStringLiteral(" pt"), 999);
  para->addRow(label(tr("Unten"), eSpaceAfter), eSpaceAfter);
  eLineHeight = NumberEdit(tsPara, "eLineHeight", QStringLiteral("%"), 999);
  para->addRow(label(tr("Zeilenabstand"), eLineHeight), eLineHeight);
  pages->addTab(tsPara, tr("Absatz"));

  tsTabs = new QWidget(pages);
  tsTabs->setObjectName(QStringLiteral("tsTabs"));
  pages->addTab(tsTabs, tr("Tabulatoren"));

  // "Abstand"
  tsSpace = new QWidget(pages);
  tsSpace->setObjectName(QStringLiteral("tsSpace"));
  auto *space = new QVBoxLayout(tsSpace);
  // A centimetre edit with its label in a form.
  const auto cmRow = [&label](QFormLayout *AForm, const QString &ACaption, const char *AName) {
    // The edit's parent is the form's widget, here the group box, so the label lands beside it.
    QDoubleSpinBox *e = CmEdit(AForm->parentWidget(), AName);
    AForm->addRow(label(ACaption, e), e);
    return e;
  };
  auto *margins = new QGroupBox(tr("Seitenränder"), tsSpace);
  auto *mf = new QFormLayout(margins);
  eMarginTop = cmRow(mf, tr("Oben"), "eMarginTop");
  eMarginBottom = cmRow(mf, tr("Unten"), "eMarginBottom");
  eMarginLeft = cmRow(mf, tr("Links"), "eMarginLeft");
  eMarginRight = cmRow(mf, tr("Rechts"), "eMarginRight");
  eHeader = cmRow(mf, tr("Kopfzeile"), "eHeader");
  eFooter = cmRow(mf, tr("Fusszeile"), "eFooter");
  space->addWidget(margins);
  auto *logo = new QGroupBox(tr("Logo"), tsSpace);
  auto *lf = new QFormLayout(logo);
  coLogoAlignment = Choice(logo, "coLogoAlignment", {{tr("Links"), 0}, {tr("Rechts"), 1}});
  lf->addRow(label(tr("Ausrichtung"), coLogoAlignment), coLogoAlignment);
  eLogoTop = cmRow(lf, tr("Oben"), "eLogoTop");
  eLogoWidth = cmRow(lf, tr("Breite"), "eLogoWidth");
  eLogoHeight = cmRow(lf, tr("Höhe"), "eLogoHeight");
  space->addWidget(logo);
  space->addStretch(1);
  pages->addTab(tsSpace, tr("Abstand"));

  // "Format"
  tsFormat = new QWidget(pages);
  tsFormat->setObjectName(QStringLiteral("tsFormat"));
  auto *format = new QFormLayout(tsFormat);
  coPaper = new QComboBox(tsFormat);
  coPaper->setObjectName(QStringLiteral("coPaper"));
  format->addRow(label(tr("Papierformat"), coPaper), coPaper);
  coOrientation = Choice(tsFormat, "coOrientation", {{tr("Hochformat"), 0}, {tr("Querformat"), 1}});
  format->addRow(label(tr("Ausrichtung"), coOrientation), coOrientation);
  pages->addTab(tsFormat, tr("Format"));

  // Debounces the preview: each change restarts the 300 ms wait, so a run of keystrokes redraws
  // the preview once.
  tmrPreview = new QTimer(this);
  tmrPreview->setSingleShot(true);
  tmrPreview->setInterval(300);
  connect(tmrPreview, &QTimer::timeout, this, &TbfwTextStylesEditorItem::RefreshPreview);
  const auto restart = [this] { tmrPreview->start(); };
  connect(eFontName, &QComboBox::currentTextChanged, this, restart);
  connect(eFontSize, &QComboBox::currentTextChanged, this, restart);
  connect(coColor, &QComboBox::currentIndexChanged, this, restart);
  for (QCheckBox *c : {cbBold, cbItalic, cbUnderline})
    connect(c, &QCheckBox::toggled, this, restart);

  // Runs after every label and check box is registered, so all of them get their accelerators
  // together.
  FAccelerators.ApplyAccelerators();
  resize(420, 400);
}

QStringList TbfwTextStylesEditorItem::PrinterPaperNames()
{
  QStringList names;
  // Empty when the default printer reports no page sizes.
  for (const QPageSize &s : QPrinterInfo::defaultPrinter().supportedPageSizes())
    names << s.name();
  return names;
}

void TbfwTextStylesEditorItem::SelectColor(int AColor)
{
  int i = coColor->findData(AColor);
  // A colour that is not in the palette is appended under its hex value. For example, 0xABC is
  // zero-padded to six digits and upper-cased, giving "#000ABC", so the stored colour survives a
  // round trip.
  if (i < 0) {
    coColor->addItem(ColorIcon(AColor), QStringLiteral("#%1").arg(AColor, 6, 16, QLatin1Char('0')).toUpper(), AColor);
    i = coColor->count() - 1;
  }
  coColor->setCurrentIndex(i);
}

void TbfwTextStylesEditorItem::ShowValues(TbfwTextStylesRepository &ARepository, int AEditIndex)
{
  // Kept for Values and WriteValues, which read and write the same item later. The repository must
  // stay alive until the dialog is done.
  FRepository = &ARepository;
  FEditIndex = AEditIndex;
  const TbfwTextStylesRepositoryItem &item = *ARepository.Items(AEditIndex);
  TbfwTextStyleEditValues v;
  v.Load(item);
  // Text and paragraph styles get the font and paragraph tabs. Every other item gets spacing and
  // page format. The tab list stays hidden for both.
  const bool text = item.ItemType == tsitTextParagraph;
  pages->setTabVisible(pages->indexOf(tsFont), text);
  pages->setTabVisible(pages->indexOf(tsPara), text);
  pages->setTabVisible(pages->indexOf(tsTabs), false);
  pages->setTabVisible(pages->indexOf(tsSpace), !text);
  pages->setTabVisible(pages->indexOf(tsFormat), !text);
  pages->setCurrentWidget(text ? tsFont : tsSpace);
  setWindowTitle(tr("Formatvorlage bearbeiten") + QStringLiteral(" - ") + item.Name);

  eFontName->clear();
  eFontName->addItems(TbfwTextStyleEditValues::FontList(QFontDatabase::families(), v.FontName));
  // findText may give -1. setEditText still shows the stored name, even one that is not in the
  // list.
  eFontName->setCurrentIndex(eFontName->findText(v.FontName));
  eFontName->setEditText(v.FontName);
  eFontSize->setEditText(v.FontSize);
  cbBold->setChecked(v.Bold);
  cbItalic->setChecked(v.Italic);
  cbUnderline->setChecked(v.Underline);
  SelectColor(v.FontColor);
  eSpaceBefore->setValue(v.SpaceBefore);
  eSpaceAfter->setValue(v.SpaceAfter);
  eLineHeight->setValue(v.LineHeight);
  SelectData(coAlignment, v.Alignment, 0);

  eMarginTop->setValue(v.MarginTop);
  eMarginBottom->setValue(v.MarginBottom);
  eMarginLeft->setValue(v.MarginLeft);
  eMarginRight->setValue(v.MarginRight);
  eHeader->setValue(v.HeaderHeight);
  eFooter->setValue(v.FooterHeight);
  SelectData(coLogoAlignment, v.LogoAlignment, 1);
  eLogoTop->setValue(v.LogoTop);
  eLogoWidth->setValue(v.LogoWidth);
  eLogoHeight->setValue(v.LogoHeight);
  coPaper->clear();
  coPaper->addItems(TbfwTextStyleEditValues::PaperList(PrinterPaperNames(), v.PageFormat));
  // A page format that is not in the list leaves no paper selected, and Values then reads an empty
  // text.
  coPaper->setCurrentIndex(coPaper->findText(v.PageFormat));
  SelectData(coOrientation, v.Orientation, 0);
  // Called directly because the setters above only restarted the timer, which would draw the
  // preview 300 ms late.
  RefreshPreview();
}

QString TbfwTextStylesEditorItem::FontSizeText() const
{
  // The size as a plain number, however it was typed ("1'2" is 12); a text
  // the style held before and nobody typed over stays as it was.
  double size = 0;
  const auto *rule = qobject_cast<const TbcxNumberValidator *>(eFontSize->validator());
  // A validator that cannot read the text leaves the raw text untouched instead of forcing it to a
  // number.
  return rule && rule->Read(eFontSize->currentText(), size) ? QString::number(int(size)) : eFontSize->currentText();
}

TbfwTextStyleEditValues TbfwTextStylesEditorItem::Values() const
{
  TbfwTextStyleEditValues v;
  // Without a repository the values are treated as a text and paragraph style.
  v.ItemType = FRepository ? FRepository->Items(FEditIndex)->ItemType : tsitTextParagraph;
  v.FontName = eFontName->currentText();
  v.FontSize = FontSizeText();
  v.FontColor = coColor->currentData().toInt();
  v.Bold = cbBold->isChecked();
  v.Italic = cbItalic->isChecked();
  v.Underline = cbUnderline->isChecked();
  // The spin boxes hold doubles and are rounded to whole points and percent.
  v.SpaceBefore = qRound(eSpaceBefore->value());
  v.SpaceAfter = qRound(eSpaceAfter->value());
  v.LineHeight = qRound(eLineHeight->value());
  // -1 when no alignment is selected.
  v.Alignment = coAlignment->currentIndex() >= 0 ? coAlignment->currentData().toInt() : -1;
  v.MarginTop = eMarginTop->value();
  v.MarginBottom = eMarginBottom->value();
  v.MarginLeft = eMarginLeft->value();
  v.MarginRight = eMarginRight->value();
  v.HeaderHeight = eHeader->value();
  v.FooterHeight = eFooter->value();
  v.LogoAlignment = coLogoAlignment->currentData().toInt();
  v.LogoTop = eLogoTop->value();
  v.LogoWidth = eLogoWidth->value();
  v.LogoHeight = eLogoHeight->value();
  v.PageFormat = coPaper->currentText();
  v.Orientation = coOrientation->currentData().toInt();
  return v;
}

void TbfwTextStylesEditorItem::WriteValues()
{
  if (!FRepository)
    return;
  // The names now in the font box go to Save along with the values.
  QStringList fonts;
  for (int i = 0; i < eFontName->count(); ++i)
    fonts << eFontName->itemText(i);
  Values().Save(*FRepository->Items(FEditIndex), fonts);
}

bool TbfwTextStylesEditorItem::Execute(TbfwTextStylesRepository &ARepository, int AEditIndex)
{
  ShowValues(ARepository, AEditIndex);
  if (ShowModal() != mrOk)
    return false;
  WriteValues();
  return true;
}

void TbfwTextStylesEditorItem::RefreshPreview()
{
  QFont f = lPreview->font();
  const QString name = eFontName->currentText();
  if (!name.isEmpty())
    f.setFamily(name);
  // A non-numeric or zero size gives 0 from toInt, and the preview then falls back to 10 points.
  const int size = FontSizeText().toInt();
  f.setPointSize(size > 0 ? size : 10);
  f.setBold(cbBold->isChecked());
  f.setItalic(cbItalic->isChecked());
  f.setUnderline(cbUnderline->isChecked());
  lPreview->setFont(f);
  QPalette p = lPreview->palette();
  p.setColor(QPalette::WindowText, WindowsColorToColor(coColor->currentData().toInt()));
  lPreview->setPalette(p);
  // The sample text shows the chosen font's name, or the letter sample when no name is set.
  lPreview->setText(name.isEmpty() ? QStringLiteral("AaBbCcDdEe") : name);
}
