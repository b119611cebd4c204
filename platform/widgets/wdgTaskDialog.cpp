/*
 * Builds a modal message dialog from a top row (icon beside instruction, content, an optional
 * input and command links) over a row holding the details toggle and the push buttons, with the
 * read-only details text at the bottom. Each added button stores its result and help flag as
 * dynamic properties and on click calls Finish, which records both before closing, so Execute
 * returns that result. The default button is recomputed when a default result is named and again
 * on show, since buttons may be added later. Every cancel path ends in Finish with CancelResult.
 */
#include "platform/widgets/wdgTaskDialog.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Dynamic property names set on each button: the result it closes with and whether it is the help
// button; DefaultButton and ButtonByResult read them back.
const char *kResultProperty = "taskResult";
const char *kHelpProperty = "taskHelp";
} // namespace

TTaskDialog::TTaskDialog(QWidget *AParent) : QDialog(AParent)
{
  setObjectName(QStringLiteral("TaskDialog"));
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto *main = new QVBoxLayout(this);
  // SetFixedSize makes the dialog follow its layout's size hint, so it grows and shrinks as the
  // details area or the input is shown or hidden, and the user cannot resize it.
  main->setSizeConstraint(QLayout::SetFixedSize);

  auto *top = new QWidget(this);
  top->setObjectName(QStringLiteral("TaskDialogMain"));
  auto *topRow = new QHBoxLayout(top);
  FIcon = new QLabel(top);
  FIcon->setAlignment(Qt::AlignTop);
  FIcon->setVisible(false);
  topRow->addWidget(FIcon, 0, Qt::AlignTop);
  auto *texts = new QVBoxLayout;
  FInstruction = new QLabel(top);
  FInstruction->setObjectName(QStringLiteral("TaskDialogInstruction"));
  FInstruction->setWordWrap(true);
  FInstruction->setTextFormat(Qt::PlainText);
  QFont big = FInstruction->font();
  // The instruction is 25% larger than the dialog font, e.g. 9 pt becomes 11.25 pt.
  big.setPointSizeF(big.pointSizeF() * 1.25);
  FInstruction->setFont(big);
  FInstruction->setVisible(false);
  FContent = new QLabel(top);
  FContent->setObjectName(QStringLiteral("TaskDialogContent"));
  FContent->setWordWrap(true);
  FContent->setTextFormat(Qt::PlainText);
  // Width limits make the wrapped text break between 320 and 560 pixels rather than run on as one
  // long line.
  FContent->setMinimumWidth(320);
  FContent->setMaximumWidth(560);
  FInstruction->setMaximumWidth(560);
  FContent->setTextInteractionFlags(Qt::TextSelectableByMouse);
  texts->addWidget(FInstruction);
  texts->addWidget(FContent);
  FInputBox = new QVBoxLayout;
  texts->addLayout(FInputBox);
  FLinkBox = new QVBoxLayout;
  texts->addLayout(FLinkBox);
  topRow->addLayout(texts, 1);
  main->addWidget(top);

  FDetails = new QPlainTextEdit(this);
  FDetails->setReadOnly(true);
  FDetails->setVisible(false);
  FDetails->setMinimumHeight(90);

  auto *bottom = new QHBoxLayout;
  FDetailsButton = new QToolButton(this);
  FDetailsButton->setCheckable(true);
  FDetailsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FDetailsButton->setArrowType(Qt::RightArrow);
  FDetailsButton->setAutoRaise(true);
  FDetailsButton->setVisible(false);
  // The toggle both shows the details pane and swaps the arrow, so a setChecked call from
  // SetDetails also collapses the pane.
  connect(FDetailsButton, &QToolButton::toggled, this, [this](bool AOn) {
    FDetails->setVisible(AOn);
    FDetailsButton->setArrowType(AOn ? Qt::DownArrow : Qt::RightArrow);
  });
  bottom->addWidget(FDetailsButton);
  bottom->addStretch(1);
  FButtonBox = new QHBoxLayout;
  bottom->addLayout(FButtonBox);
  main->addLayout(bottom);
  main->addWidget(FDetails);
}

void TTaskDialog::SetInstruction(const QString &AText)
{
  FInstruction->setText(AText);
  FInstruction->setVisible(!AText.isEmpty());
}

void TTaskDialog::SetContent(const QString &AText)
{
  FContent->setText(AText);
  FContent->setVisible(!AText.isEmpty());
}

void TTaskDialog::SetDetails(const QString &AText, const QString &ACaption)
{
  FDetails->setPlainText(AText);
  FDetailsButton->setText(ACaption);
  FDetailsButton->setVisible(!AText.isEmpty());
  // Unchecking fires the toggled handler, which hides the pane, so cleared details never stay
  // open.
  if (AText.isEmpty())
    FDetailsButton->setChecked(false);
}

void TTaskDialog::SetIcon(TWdgIcon AIcon)
{
  FIcon->setVisible(AIcon != wiNone);
  if (AIcon != wiNone)
    FIcon->setPixmap(wdgIconPixmap(AIcon, 32));
}

QAbstractButton *TTaskDialog::AddButton(const QString &ACaption, int AResult, bool ACommandLink, bool AHelp)
{
  QAbstractButton *b;
  if (ACommandLink) {
    b = new QCommandLinkButton(ACaption, this);
    FLinkBox->addWidget(b);
  } else {
    // Auto-default, as everywhere in Qt: a button that has the focus takes
    // Return itself, the default button takes it otherwise.
    auto *pb = new QPushButton(ACaption, this);
    pb->setAutoDefault(true);
    FButtonBox->addWidget(pb);
    b = pb;
  }
  // Properties let DefaultButton and ButtonByResult find the button; the click lambda captures its
  // own copies, so changing a property later does not alter what a click returns.
  b->setProperty(kResultProperty, AResult);
  b->setProperty(kHelpProperty, AHelp);
  connect(b, &QAbstractButton::clicked, this, [this, AResult, AHelp] { Finish(AResult, AHelp); });
  FButtons << b;
  return b;
}

void TTaskDialog::SetDefaultResult(int AResult)
{
  FDefaultResult = AResult;
  ApplyDefaultButton();
}

QAbstractButton *TTaskDialog::DefaultButton() const
{
  // Help buttons are never chosen as the default.
  const auto usable = [](const QAbstractButton *b) { return !b->property(kHelpProperty).toBool(); };
  // A named result wins only if a non-help button carries it; with duplicate results the first one
  // added wins.
  if (FDefaultResult >= 0)
    for (QAbstractButton *b : FButtons)
      if (b->property(kResultProperty).toInt() == FDefaultResult && usable(b))
        return b;
  // None named (or not among the buttons): the first button, command links
  // first since they stand above the row of push buttons.
  for (QAbstractButton *b : FButtons)
    if (qobject_cast<QCommandLinkButton *>(b) && usable(b))
      return b;
  for (QAbstractButton *b : FButtons)
    if (usable(b))
      return b;
  // Null when there are no buttons or only help buttons.
  return nullptr;
}

void TTaskDialog::ApplyDefaultButton()
{
  QAbstractButton *def = DefaultButton();
  // Only push buttons have a default state; if a command link is chosen, every push button loses
  // the default and the link only gets the focus.
  for (QAbstractButton *b : FButtons)
    if (auto *pb = qobject_cast<QPushButton *>(b))
      pb->setDefault(b == def);
  // An input keeps the focus; Return in it still reaches the default button.
  if (def && !FInputWidget)
    def->setFocus();
}

void TTaskDialog::showEvent(QShowEvent *AEvent)
{
  // Buttons may have been added after the default was named.
  ApplyDefaultButton();
  QDialog::showEvent(AEvent);
}

QAbstractButton *TTaskDialog::ButtonByResult(int AResult) const
{
  for (QAbstractButton *b : FButtons)
    if (b->property(kResultProperty).toInt() == AResult)
      return b;
  return nullptr;
}

void TTaskDialog::SetInput(TTaskDialogInput AKind, const QString &AText, const QStringList &AItems, int AItemIndex)
{
  // Any earlier input is deleted first, so at most one input exists; tdiNone just leaves none.
  delete FInputWidget;
  FInputWidget = nullptr;
  FInputKind = AKind;
  switch (AKind) {
  case tdiNone: return;
  case tdiMemo: {
    auto *e = new QPlainTextEdit(this);
    e->setPlainText(AText);
    e->setMinimumHeight(80);
    FInputWidget = e;
    break;
  }
  case tdiList: {
    auto *c = new QComboBox(this);
    c->addItems(AItems);
    // An index of -1, the default, leaves the combo without a current item, so InputText is empty
    // until the user picks one.
    c->setCurrentIndex(AItemIndex);
    FInputWidget = c;
    break;
  }
  case tdiLine:
  case tdiDate:
  case tdiPassword: {
    auto *e = new QLineEdit(this);
    e->setText(AText);
    if (AKind == tdiPassword) {
      e->setEchoMode(QLineEdit::Password);
      e->setFixedWidth(250);
    }
    if (AKind == tdiDate)
      e->setPlaceholderText(tr("TT.MM.JJJJ"));
    // Selected so that typing replaces the given text.
    e->selectAll();
    FInputWidget = e;
    break;
  }
  }
  FInputWidget->setObjectName(QStringLiteral("TaskDialogInput"));
  // The password box keeps its fixed 250-pixel width at the left; other inputs stretch across the
  // text column.
  FInputBox->addWidget(FInputWidget, 0, AKind == tdiPassword ? Qt::AlignLeft : Qt::Alignment());
  FInputWidget->setFocus();
}

QString TTaskDialog::InputText() const
{
  // Checked by widget type, which SetInput ties to the kind: line, date and password give the
  // edit's text, memo its plain text, list the current item's text; no input gives an empty
  // string.
  if (auto *e = qobject_cast<QLineEdit *>(FInputWidget))
    return e->text();
  if (auto *m = qobject_cast<QPlainTextEdit *>(FInputWidget))
    return m->toPlainText();
  if (auto *c = qobject_cast<QComboBox *>(FInputWidget))
    return c->currentText();
  return QString();
}

int TTaskDialog::Execute()
{
  // Reset before exec so a dialog run twice does not report the previous run's result or help
  // flag.
  FResult = CancelResult;
  FHelpRequested = false;
  // exec's return value is not used; FResult, set by Finish, carries the answer and stays
  // CancelResult if nothing sets it.
  exec();
  return FResult;
}

void TTaskDialog::Finish(int AResult, bool AHelp)
{
  FResult = AResult;
  FHelpRequested = AHelp;
  // The base done is called, not this class's override: a button with result 0 would otherwise be
  // taken for Rejected there and end as 2.
  QDialog::done(AResult);
}

void TTaskDialog::done(int AResult)
{
  // Qt's own close paths (Escape, close box) arrive here as Rejected.
  if (AResult == QDialog::Rejected)
    reject();
  else
    Finish(AResult, false);
}

// Any reject() call closes with CancelResult and clears the help flag, whether or not a Cancel
// button exists.
void TTaskDialog::reject() { Finish(CancelResult, false); }
