/*
 * A line edit that picks an entry by key, either from an in-memory list held by TSpinListProps or
 * from a database table queried by TSpinDBProps, as FSpinType selects. Up, Down, PageUp, PageDown
 * and the spin button step through entries, typing triggers autocomplete through a one-millisecond
 * timer, Insert runs a full-text search, and F4, a double click or the list button open a pick
 * list. Each path ends in SetTextInternal, SelectFrom and SetID, and SetID drives the info
 * control, the OnIDChange handler and the condition format. TBCDBSpinner binds the chosen ID to a
 * dataset field through a data link, reading it on data changes and writing it on ID changes and
 * on leaving the control, and TBCSpinnerInfo is a painted info panel.
 */
#include "database/ui/uBCSpinner.h"

#include "database/ui/uDBBrowser.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubfwForms.h"
#include "platform/widgets/wdgIcons.h"

#include <QApplication>
#include <QBitmap>
#include <QDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Stored texts break lines with CR (LF); Qt shows LF.
QString DisplayText(QString AText)
{
  // CR LF is replaced before single CRs; the other order would turn "a\r\nb" into "a\n\nb".
  AText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  AText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return AText;
}

QColor WindowColor(const QWidget *AWidget)
{
  // The Base colour is the normal background of an edit, used to undo warning and condition
  // colours.
  return QApplication::palette(AWidget).color(QPalette::Base);
}

// A label that fills its background acts as a panel.
QLabel *PanelOf(QWidget *AControl)
{
  // Null for plain labels and for non-labels, so panel-only work is skipped for them.
  auto *l = qobject_cast<QLabel *>(AControl);
  return l && l->autoFillBackground() ? l : nullptr;
}

void SetBackground(QWidget *AWidget, QPalette::ColorRole ARole, const QColor &AColor)
{
  QPalette p = AWidget->palette();
  p.setColor(ARole, AColor);
  AWidget->setPalette(p);
}

// The pick list of list mode.
class TSpinListDialog : public QDialog
{
public:
  // Works on a copy of the items, each keeping its Object in Qt::UserRole; ShowList copies the
  // list back only when the dialog is accepted. Row 0 is current unless a selected ItemIndex is in
  // range.
  TSpinListDialog(TCustomBCSpinner &ASpinner, TSpinListProps &AProps)
      : QDialog(ASpinner.window()), FSpinner(ASpinner)
  {
    setObjectName(QStringLiteral("SpinListDialog"));
    setWindowTitle(tr("Auswahl"));
    bfwAddHelpKey(this, hcAuswahl);
    setFont(QFont(QStringLiteral("Tahoma")));
    setFixedSize(400, 300);
    lbItems = new QListWidget(this);
    lbItems->setObjectName(QStringLiteral("lbItems"));
    for (const TSpinListProps::TItem &i : AProps.Items) {
      auto *w = new QListWidgetItem(i.Text, lbItems);
      w->setData(Qt::UserRole, i.Object);
    }
    if (lbItems->count() > 0)
      lbItems->setCurrentRow(0);
    if (AProps.ItemSelected && AProps.ItemIndex >= 0 && AProps.ItemIndex < lbItems->count())
      lbItems->setCurrentRow(AProps.ItemIndex);

    auto *buttons = new QVBoxLayout;
    auto *ok = Button(tr("OK"), QStringLiteral("btnOK"), buttons);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button(tr("Abbrechen"), QStringLiteral("btnAbbrechen"), buttons), &QPushButton::clicked, this,
            &QDialog::reject);
    // The editing buttons exist only for a list that is not ReadOnly.
    if (!AProps.ReadOnly) {
      auto *line = new QFrame(this);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      buttons->addWidget(line);
      connect(Button(tr("&Bearbeiten..."), QStringLiteral("btnBearbeiten"), buttons), &QPushButton::clicked, this,
              [this] { Edit(slaEdit); });
      connect(Button(tr("&Hinzufügen..."), QStringLiteral("btnHinzufuegen"), buttons), &QPushButton::clicked, this,
              [this] { Edit(slaAdd); });
      connect(Button(tr("&Entfernen"), QStringLiteral("btnEntfernen"), buttons), &QPushButton::clicked, this,
              [this] { Remove(); });
    }
    buttons->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(lbItems, 1);
    layout->addLayout(buttons);
    connect(lbItems, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Centred on the screen that shows the spinner, not on the parent window.
    if (QScreen *screen = ASpinner.screen())
      move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }

  QListWidget *lbItems;

private:
  QPushButton *Button(const QString &ACaption, const QString &AName, QVBoxLayout *ALayout)
  {
    auto *b = new QPushButton(ACaption, this);
    b->setObjectName(AName);
    ALayout->addWidget(b);
    return b;
  }

  // With an OnShowListEdit handler, the handler may change the text and id, and changing the
  // action vetoes the edit. Without it an input query asks for the text, and a cancelled or blank
  // entry does nothing. Adding appends an item whose id is 0 unless the handler set one.
  void Edit(TSpinShowListAction AAction)
  {
    QListWidgetItem *current = lbItems->currentItem();
    if (AAction == slaEdit && !current)
      return;
    QString text = AAction == slaEdit ? current->text() : QString();
    int id = AAction == slaEdit ? current->data(Qt::UserRole).toInt() : 0;
    if (FSpinner.OnShowListEdit) {
      TSpinShowListAction action = AAction;
      FSpinner.OnShowListEdit(FSpinner, action, text, id);
      if (action != AAction)
        return;
    } else if (!ShowInputQuery(tr("Hinzufügen"), tr("Bezeichnung eingeben"), text) || Trim(text).isEmpty())
      return;
    QListWidgetItem *item = AAction == slaEdit ? current : new QListWidgetItem(lbItems);
    item->setText(text);
    item->setData(Qt::UserRole, id);
    lbItems->setCurrentItem(item);
  }

  // The handler vetoes a removal by changing the action from slaDel; without a handler the user
  // confirms. Deleting the item takes it out of the list widget, and the first row becomes
  // current.
  void Remove()
  {
    QListWidgetItem *current = lbItems->currentItem();
    if (!current)
      return;
    if (FSpinner.OnShowListEdit) {
      TSpinShowListAction action = slaDel;
      QString text = current->text();
      int id = current->data(Qt::UserRole).toInt();
      FSpinner.OnShowListEdit(FSpinner, action, text, id);
      if (action != slaDel)
        return;
    } else if (!ShowDestructiveQuestion(tr("Wollen Sie wirklich den Eintrag '%1' löschen?").arg(current->text())))
      return;
    delete current;
    if (lbItems->count() > 0)
      lbItems->setCurrentRow(0);
  }

  TCustomBCSpinner &FSpinner;
};

} // namespace

// ------------------------------------------------------------ TSpinListProps

void TSpinListProps::SetItems(const QStringList &ATexts)
{
  // Items set from plain texts all carry Object 0.
  Items.clear();
  for (const QString &t : ATexts)
    Items.append({t, 0});
}

QStringList TSpinListProps::Texts() const
{
  QStringList r;
  for (const TItem &i : Items)
    r << i.Text;
  return r;
}

// With ObjectIsID the ID is the item's Object, else its index; for index 2 holding Object 17 that
// is "17" or "2". AIndex must be a valid index.
QString TSpinListProps::ItemID(int AIndex) const
{
  return ObjectIsID ? QString::number(Items.at(AIndex).Object) : QString::number(AIndex);
}

void TSpinListProps::Choose(int AIndex, int ASelectFrom)
{
  ItemIndex = AIndex;
  ItemSelected = true;
  // SetID comes last so ID-change handlers see the new text and selection.
  FSpinner->SetTextInternal(Items.at(AIndex).Text);
  FSpinner->SelectFrom(ASelectFrom);
  FSpinner->SetID(ItemID(AIndex));
}

// From a selected entry the step is added with no clamping, so ItemIndex 3 with delta -10 gives -7
// and nothing changes. Without a selection the spin starts at 0 for ItemIndex -1 and at
// abs(ItemIndex) otherwise.
void TSpinListProps::DoSpin(int ADelta)
{
  int target;
  if (ItemSelected)
    target = ItemIndex + ADelta;
  else
    target = ItemIndex == -1 ? 0 : std::abs(ItemIndex);
  if (target >= 0 && target < Items.size())
    Choose(target, 0);
}

// The first item, in Items order, whose text starts with the typed text in any case is chosen, and
// the completed tail is selected so further typing replaces it: "ber" chooses "Berlin" and selects
// "lin".
void TSpinListProps::DoAutoComplete()
{
  const QString typed = FSpinner->text();
  if (typed.isEmpty())
    return;
  const QString upper = typed.toUpper();
  for (int i = 0; i < Items.size(); ++i)
    if (Items.at(i).Text.toUpper().startsWith(upper)) {
      Choose(i, int(typed.size()));
      return;
    }
  // A text that begins no entry chooses none.
  ItemSelected = false;
  FSpinner->SetID(QString());
}

// The first item containing the typed text in any case is chosen; nothing changes when no item
// contains it.
void TSpinListProps::DoFullTextSearch()
{
  if (!AutoFullTextSearch)
    return;
  const QString typed = FSpinner->text();
  for (int i = 0; i < Items.size(); ++i)
    if (Items.at(i).Text.contains(typed, Qt::CaseInsensitive)) {
      Choose(i, 0);
      return;
    }
}

// With ObjectIsID the ID must parse as a number after trimming and is compared with Object, so a
// non-numeric ID finds nothing; otherwise it must equal a text exactly. The cursor goes to the end
// of the chosen text.
bool TSpinListProps::Locate(const QString &AID)
{
  int found = -1;
  if (ObjectIsID) {
    bool ok = false;
    const qint64 n = AID.trimmed().toLongLong(&ok);
    for (int i = 0; ok && i < Items.size() && found < 0; ++i)
      if (Items.at(i).Object == n)
        found = i;
  } else
    for (int i = 0; i < Items.size() && found < 0; ++i)
      if (Items.at(i).Text == AID)
        found = i;
  if (found < 0)
    return false;
  Choose(found, int(Items.at(found).Text.size()));
  return true;
}

QString TSpinListProps::GetInfoText() const
{
  return ItemSelected && ItemIndex >= 0 && ItemIndex < Items.size() ? Items.at(ItemIndex).Text : QString();
}

// Only an accepted dialog replaces Items, with every text and id as the dialog leaves them, and
// its current row is chosen.
void TSpinListProps::ShowList(const QString &)
{
  TSpinListDialog dlg(*FSpinner, *this);
  if (dlg.exec() != QDialog::Accepted)
    return;
  Items.clear();
  for (int i = 0; i < dlg.lbItems->count(); ++i)
    Items.append({dlg.lbItems->item(i)->text(), dlg.lbItems->item(i)->data(Qt::UserRole).toLongLong()});
  const int row = dlg.lbItems->currentRow();
  if (row >= 0 && row < Items.size())
    Choose(row, 0);
}

void TSpinListProps::Sort()
{
  // The stable sort keeps the order of texts that differ only in case.
  std::stable_sort(Items.begin(), Items.end(), [](const TItem &A, const TItem &B) {
    return A.Text.compare(B.Text, Qt::CaseInsensitive) < 0;
  });
}

// -------------------------------------------------------------- TSpinDBProps

TSpinSQLSettings TSpinDBProps::Settings() const
{
  TSpinSQLSettings s;
  s.Table = Table;
  s.KeyField = KeyField;
  s.ListField = ListField;
  s.AdditionalFields = AdditionalFields;
  s.Where = Where;
  s.FulltextSearchFields = FulltextSearchFields;
  s.ListFieldNumeric = ListFieldNumeric;
  // The collation comes from the query, the rest from the properties.
  s.GermanCollation = FQuery.GermanCollation();
  return s;
}

TField *TSpinDBProps::FieldByName(const QString &AFieldname) const
{
  TDataSet *d = Dataset();
  // Null when there is no active result dataset.
  return d && d->Active() ? &d->FieldByName(AFieldname) : nullptr;
}

// A statement with Run false clears the query, so Dataset holds no stale row. A result counts only
// with a row and at least two fields, field 0 the key and field 1 the list text.
bool TSpinDBProps::Run(const TSpinStatement &AStatement)
{
  if (!AStatement.Run) {
    FQuery.Clear();
    return false;
  }
  TDataSet *r = FQuery.Run(AStatement.SQL, AStatement.Params);
  return r && r->Active() && !r->IsEmpty() && r->FieldCount() >= 2;
}

// APost false only returns the key of the step without touching the control. A delta 0 that finds
// nothing clears text and ID when posting.
QString TSpinDBProps::DoSpin(int ADelta, bool APost)
{
  const QString typed = FSpinner->text();
  if (Run(SpinStepSQL(Settings(), ADelta, typed))) {
    TDataSet &r = *Dataset();
    const QString key = r.Fields(0).AsString();
    if (APost) {
      FSpinner->SetTextInternal(r.Fields(1).AsString());
      FSpinner->SelectFrom(0);
      FSpinner->SetID(key);
    }
    return key;
  }
  if (ADelta == 0 && APost) {
    FSpinner->SetTextInternal(QString());
    FSpinner->SetID(QString());
  }
  return QString();
}

void TSpinDBProps::DoAutoComplete()
{
  const QString typed = FSpinner->text();
  if (typed.isEmpty())
    return;
  // A numeric list field is located instead of completed, in the list field whenever that differs
  // from the key field.
  if (ListFieldNumeric) {
    Locate(typed, !SameText(KeyField, ListField));
    return;
  }
  // After Backspace or Delete the deleted tail is not completed back.
  if (FSpinner->LastKey() == Qt::Key_Backspace || FSpinner->LastKey() == Qt::Key_Delete)
    return;
  if (Run(SpinAutoCompleteSQL(Settings(), typed))) {
    TDataSet &r = *Dataset();
    const QString key = r.Fields(0).AsString();
    FSpinner->SetTextInternal(r.Fields(1).AsString());
    FSpinner->SelectFrom(int(typed.size()));
    FSpinner->SetID(key);
  } else
    FSpinner->SetID(QString());
}

void TSpinDBProps::DoFullTextSearch(bool AAllFields)
{
  // AAllFields (the Insert key) searches even without AutoFullTextSearch; typing searches only
  // with it.
  if (!AAllFields && !FSpinner->ListOptions().AutoFullTextSearch)
    return;
  if (Run(SpinFullTextSQL(Settings(), FSpinner->text()))) {
    TDataSet &r = *Dataset();
    const QString key = r.Fields(0).AsString();
    FSpinner->SetTextInternal(r.Fields(1).AsString());
    FSpinner->SelectFrom(0);
    FSpinner->SetID(key);
  } else
    FSpinner->SetID(QString());
}

bool TSpinDBProps::Locate(const QString &AID, bool ASearchInListField)
{
  // An empty ID clears the selection without a query.
  if (AID.isEmpty()) {
    FSpinner->SetID(QString());
    return false;
  }
  if (Run(SpinLocateSQL(Settings(), AID, ASearchInListField))) {
    TDataSet &r = *Dataset();
    const QString key = r.Fields(0).AsString();
    FSpinner->SetTextInternal(r.Fields(1).AsString());
    FSpinner->SetID(key);
    return true;
  }
  FSpinner->SetID(QString());
  return false;
}

QString TSpinDBProps::GetInfoText() const
{
  return JoinInfoText(SpinInfoTextParts(InfoFields, Dataset()));
}

void TSpinDBProps::ShowList(const QString &)
{
  // The first value of the browser's result record is passed to the spinner's Locate, and the
  // whole text is selected.
  const TSpinSQLSettings s = Settings();
  TDBBrowser b;
  b.ColumnsAutoWidth = true;
  b.Datamodule = Datamodule();
  b.Connection = Connection();
  b.SQL = SpinShowListSQL(s);
  b.Columns = SpinShowListColumns(s, ShowListFields).join(QLatin1Char(';'));
  b.Caption = SpinBrowseCaption(Table, ShowListCaption);
  b.Captions = ShowListCaptions;
  if (!b.Execute() || b.ResultRecord.Count() == 0)
    return;
  FSpinner->Locate(b.ResultRecord.ValueFromIndex(0));
  FSpinner->SelectAll();
}

void TSpinDBProps::AddColumns(const QString &AColumns)
{
  // The first call seeds ShowListFields from AdditionalFields, so the list keeps them: with
  // AdditionalFields "A" and AddColumns("B"), AdditionalFields and ShowListFields become "A B".
  if (ShowListFields.isEmpty())
    ShowListFields = AdditionalFields;
  AdditionalFields += QLatin1Char(' ') + AColumns;
  InfoFields += QLatin1Char(' ') + AColumns;
  ShowListFields += QLatin1Char(' ') + AColumns;
}

// ---------------------------------------------------------- TCustomBCSpinner

TCustomBCSpinner::TCustomBCSpinner(QWidget *AParent)
    : QLineEdit(AParent), FConditionFormat(this), FListOptions(std::make_unique<TSpinListProps>(this)),
      FDBOptions(std::make_unique<TSpinDBProps>(this))
{
  // Autocomplete runs from this one-millisecond single-shot timer, after textEdited has returned;
  // each edit restarts it.
  FTimer = new QTimer(this);
  FTimer->setInterval(1);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, [this] { Guarded([this] { DoTextChange(); }); });
  connect(this, &QLineEdit::textEdited, this, [this] { DoEditChange(); });

  FSpinButton = new QToolButton(this);
  FSpinButton->setObjectName(QStringLiteral("btnSpin"));
  FSpinButton->setProperty("tag", 2);
  FSpinButton->setIcon(wdgIcon(wiSpinnerUpDown));
  FListButton = new QToolButton(this);
  FListButton->setObjectName(QStringLiteral("btnList"));
  FListButton->setProperty("tag", 1);
  FListButton->setIcon(wdgIcon(wiSpinnerSearch));
  for (QToolButton *b : {FSpinButton, FListButton}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setCursor(Qt::ArrowCursor);
    b->installEventFilter(this);
  }
  // FPressY is recorded by eventFilter in spinner coordinates. With height 22, y 5 steps by -1 and
  // y 15 by +1; a negative FPressY steps forward.
  connect(FSpinButton, &QToolButton::clicked, this, [this] {
    // The upper half steps back, the lower half forward.
    const int delta = FPressY >= 0 && FPressY < height() / 2 ? -1 : 1;
    Guarded([this, delta] { Spin(delta); });
  });
  connect(FListButton, &QToolButton::clicked, this, [this] { Browse(); });
  LayoutButtons();
}

TCustomBCSpinner::~TCustomBCSpinner() = default;

// An equal non-empty ID is ignored, but an empty ID always runs the full change, so clearing also
// refreshes info text and handlers. BeforeIDChange runs while FID still holds the old value.
void TCustomBCSpinner::SetID(const QString &AValue)
{
  if (AValue == FID && !AValue.isEmpty())
    return;
  BeforeIDChange();
  FID = AValue;
  DoIDChange();
}

void TCustomBCSpinner::SetOptions(TSpinOptions AValue)
{
  FOptions = AValue;
  LayoutButtons();
  update();
}

void TCustomBCSpinner::SetEditorReadOnly(bool AValue)
{
  FEditorReadOnly = AValue;
  setReadOnly(AValue);
}

void TCustomBCSpinner::SetGlyph(const QPixmap &AValue)
{
  FGlyph = AValue;
  LayoutButtons();
  update();
}

void TCustomBCSpinner::SetBaseColor(const QColor &AColor)
{
  if (AColor.isValid())
    SetBackground(this, QPalette::Base, AColor);
}

void TCustomBCSpinner::SetWarning(const QString &AValue)
{
  FWarning = AValue;
  if (!AValue.isEmpty()) {
    SetBaseColor(QColor(0, 255, 255));
    setToolTip(AValue);
  } else {
    SetBaseColor(WindowColor(this));
    setToolTip(QString());
  }
}

void TCustomBCSpinner::SetInfoControl(QWidget *AValue)
{
  FInfoControl = AValue;
  ApplyInfoText();
}

// The previous flag is restored rather than cleared, so nested calls keep suppressing DoEditChange
// until the outermost one ends.
void TCustomBCSpinner::SetTextInternal(const QString &AText)
{
  const bool was = FInternalTextUpdate;
  FInternalTextUpdate = true;
  setText(AText);
  FInternalTextUpdate = was;
}

// A negative ALength selects to the end of the text: on "Berlin", SelectFrom(3) selects "lin", and
// SelectFrom(6) only puts the cursor at the end.
void TCustomBCSpinner::SelectFrom(int AStart, int ALength)
{
  const int length = ALength < 0 ? int(text().size()) - AStart : ALength;
  if (length <= 0)
    setCursorPosition(AStart);
  else
    setSelection(AStart, length);
}

// SetID with an empty string runs the whole ID-change chain once the properties are final.
void TCustomBCSpinner::Loaded()
{
  FListOptions->Sort();
  FDBOptions->ListField = ReplaceSpinnerPlaceholders(FDBOptions->ListField);
  FDBOptions->AdditionalFields = ReplaceSpinnerPlaceholders(FDBOptions->AdditionalFields);
  SetID(QString());
}

// Only std::exception is shown and turned into false; other exceptions leave the method.
bool TCustomBCSpinner::Guarded(const std::function<void()> &AWork)
{
  try {
    AWork();
    return true;
  } catch (const std::exception &E) {
    ShowMessageDialog(LookupErrorText(E), mtError, mbOK);
    return false;
  }
}

void TCustomBCSpinner::Spin(int ADelta)
{
  // A read-only editor blocks stepping, including OnSpin.
  if (FEditorReadOnly)
    return;
  if (FSpinType == stList)
    FListOptions->DoSpin(ADelta);
  else if (FSpinType == stDB)
    FDBOptions->DoSpin(ADelta, true);
  // OnSpin may rewrite the text; a rewritten text is selected as a whole.
  if (OnSpin) {
    QString value = text();
    OnSpin(*this, ADelta, value);
    if (value != text()) {
      SetTextInternal(value);
      selectAll();
    }
  }
}

void TCustomBCSpinner::Browse(const QString &ASearchFor)
{
  // An empty ASearchFor falls back to the current text. A handler that sets handled suppresses the
  // built-in pick list.
  QString search = ASearchFor.isEmpty() ? text() : ASearchFor;
  bool handled = false;
  if (OnShowList)
    OnShowList(*this, search, handled);
  if (handled)
    return;
  Guarded([&] {
    if (FSpinType == stList)
      FListOptions->ShowList(search);
    else if (FSpinType == stDB)
      FDBOptions->ShowList(search);
  });
}

bool TCustomBCSpinner::Locate(const QString &AID)
{
  // A non-empty ID equal to the current one succeeds without searching.
  if (!AID.isEmpty() && AID == FID)
    return true;
  if (FSpinType == stList)
    return FListOptions->Locate(AID);
  if (FSpinType == stDB)
    return FDBOptions->Locate(AID, false);
  return false;
}

void TCustomBCSpinner::DoEditChange()
{
  // textEdited is raised only by user edits; the flag also keeps out text set through
  // SetTextInternal.
  if (FInternalTextUpdate)
    return;
  // Only the user's edits complete; the control's own texts do not.
  if (FAutoComplete)
    FTimer->start();
  if (OnUserChanged)
    OnUserChanged(*this);
}

void TCustomBCSpinner::DoTextChange()
{
  // FLastKey is set by keyPressEvent. List mode skips completion after deleting; DB mode checks
  // this inside DoAutoComplete.
  const bool deleting = FLastKey == Qt::Key_Backspace || FLastKey == Qt::Key_Delete;
  if (FSpinType == stList && !deleting)
    FListOptions->DoAutoComplete();
  else if (FSpinType == stDB && !text().isEmpty())
    FDBOptions->DoAutoComplete();
  // An empty text always clears the ID, whatever the completion did.
  if (text().isEmpty()) {
    SetID(QString());
    return;
  }
  // OnAutoComplete may extend the text; the added part is selected from the old length on.
  if (OnAutoComplete) {
    QString value = text();
    OnAutoComplete(*this, value);
    if (value != text()) {
      const int before = int(text().size());
      SetTextInternal(value);
      SelectFrom(before);
    }
  }
}

void TCustomBCSpinner::DoIDChange()
{
  // The info text is set before OnIDChange, and the condition format last, so its colours win over
  // both.
  ApplyInfoText();
  if (OnIDChange)
    OnIDChange(*this);
  ApplyConditionFormat();
}

// An empty ID gives an empty text, which OnGetInfoText may still replace. The control type decides
// how it is shown: the two info types are tested before QLabel, a panel label gets a leading
// space, TBCSpinnerInfo gets the raw text and converts line breaks when painting, and other
// widgets get a "text" property or else the window title.
void TCustomBCSpinner::ApplyInfoText()
{
  QString text;
  if (!FID.isEmpty()) {
    if (FSpinType == stList)
      text = FListOptions->GetInfoText();
    else if (FSpinType == stDB)
      text = FDBOptions->GetInfoText();
  }
  if (OnGetInfoText)
    OnGetInfoText(*this, text);
  QWidget *c = FInfoControl;
  if (!c)
    return;
  const QString shown = DisplayText(text);
  if (auto *info = qobject_cast<TbcxInfoControl *>(c)) {
    info->Label()->setTextFormat(Qt::PlainText);
    info->SetCaption(shown);
    // A non-numeric ID gives 0 here, as QString::toInt does on failure.
    info->SetJumpRecordID(FID.toInt());
  } else if (auto *si = qobject_cast<TBCSpinnerInfo *>(c))
    si->SetText(text);
  else if (auto *label = qobject_cast<QLabel *>(c)) {
    label->setTextFormat(Qt::PlainText);
    label->setText(PanelOf(c) ? QLatin1Char(' ') + shown : shown);
  } else if (c->metaObject()->indexOfProperty("text") >= 0)
    c->setProperty("text", shown);
  else
    c->setWindowTitle(shown);
}

void TCustomBCSpinner::ApplyConditionFormat()
{
  // Only DB mode has a result to test, and it is whatever row the query last produced.
  TDataSet *result = FSpinType == stDB ? FDBOptions->Dataset() : nullptr;
  const bool holds = !FID.isEmpty() && result && result->Active() && !result->IsEmpty() &&
                     FConditionFormat.IsConditionTrue(result);
  QLabel *panel = PanelOf(FInfoControl);
  if (holds) {
    SetBaseColor(FConditionFormat.ChangeBackground());
    setToolTip(FConditionFormat.Hint());
    if (panel) {
      panel->setText(QLatin1Char(' ') + FConditionFormat.ChangePanelText() + QLatin1Char(' ') +
                     DisplayText(FDBOptions->GetInfoText()));
      if (FConditionFormat.ChangeBackground().isValid())
        SetBackground(panel, QPalette::Window, FConditionFormat.ChangeBackground());
    }
    return;
  }
  // Without a holding condition a set warning keeps its colour and hint, and the panel gets its
  // parent's background back.
  if (!FWarning.isEmpty())
    SetWarning(FWarning); // a warning keeps its colour and hint
  else {
    SetBaseColor(WindowColor(this));
    setToolTip(QString());
  }
  if (panel && panel->parentWidget())
    SetBackground(panel, QPalette::Window, panel->parentWidget()->palette().color(QPalette::Window));
}

void TCustomBCSpinner::keyPressEvent(QKeyEvent *AEvent)
{
  // FLastKey is stored before anything else because DoTextChange reads it after the timer.
  FLastKey = AEvent->key();
  const Qt::KeyboardModifiers mods =
      AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  int delta = 0;
  switch (AEvent->key()) {
  // Page keys step ten entries, arrows one; modifiers do not change the step.
  case Qt::Key_PageUp: delta = -10; break;
  case Qt::Key_PageDown: delta = 10; break;
  case Qt::Key_Up: delta = -1; break;
  case Qt::Key_Down: delta = 1; break;
  default: break;
  }
  if (delta != 0) {
    Guarded([this, delta] { Spin(delta); });
    AEvent->accept();
    return;
  }
  if (AEvent->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
    // The full-text search over all fields.
    Guarded([this] {
      if (FEditorReadOnly)
        return;
      if (FSpinType == stList)
        FListOptions->DoFullTextSearch();
      else if (FSpinType == stDB)
        FDBOptions->DoFullTextSearch(true);
      if (OnFullTextSearch) {
        QString value = text();
        OnFullTextSearch(*this, value);
        if (value != text()) {
          SetTextInternal(value);
          selectAll();
        }
      }
    });
    AEvent->accept();
    return;
  }
  // F4 is consumed even on a disabled control.
  if (AEvent->key() == Qt::Key_F4 && mods == Qt::NoModifier) {
    if (isEnabled())
      Browse();
    AEvent->accept();
    return;
  }
  // With "Ber" completed to "Berlin" and "lin" selected, Backspace leaves "Be".
  if (AEvent->key() == Qt::Key_Backspace && FAutoComplete && hasSelectedText() && !isReadOnly()) {
    // The completed part goes, and the character typed before it.
    del();
    backspace();
    AEvent->accept();
    return;
  }
  // On a numeric list field a printable text that is not all digits is dropped; Ctrl and Alt
  // combinations still pass.
  if (FSpinType == stDB && FDBOptions->ListFieldNumeric && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    const QString t = AEvent->text();
    if (!t.isEmpty() && t.at(0).isPrint() &&
        !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); })) {
      AEvent->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(AEvent);
}

void TCustomBCSpinner::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
  // Opens the pick list instead of selecting a word, unless the editor is read-only or disabled.
  if (!FEditorReadOnly && isEnabled()) {
    Browse();
    AEvent->accept();
    return;
  }
  QLineEdit::mouseDoubleClickEvent(AEvent);
}

void TCustomBCSpinner::focusInEvent(QFocusEvent *AEvent)
{
  QLineEdit::focusInEvent(AEvent);
  // After the click that brought the focus, which would place the cursor.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus())
      selectAll();
  });
}

// The list button is rightmost and at least 16 wide and otherwise square, the spin button
// FBtnWidth wide to its left, and the text margins reserve both plus the glyph. With height 24 and
// frame 2 the buttons are 20 high and the list button 20 wide.
void TCustomBCSpinner::LayoutButtons()
{
  const QRect r = rect();
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int h = qMax(0, r.height() - 2 * frame);
  int right = r.right() - frame + 1;
  int margin = 0;
  FListButton->setVisible(FOptions & soList);
  FSpinButton->setVisible(FOptions & soButtons);
  if (FOptions & soList) {
    const int w = qMax(h, 16);
    right -= w;
    FListButton->setGeometry(right, frame, w, h);
    margin += w;
  }
  if (FOptions & soButtons) {
    right -= FBtnWidth;
    FSpinButton->setGeometry(right, frame, FBtnWidth, h);
    FSpinButton->setIconSize(QSize(FBtnWidth, h));
    margin += FBtnWidth;
  }
  const int left = (FOptions & soGlyph) && !FGlyph.isNull() ? FGlyph.width() : 0;
  setTextMargins(left, 0, margin, 0);
}

void TCustomBCSpinner::resizeEvent(QResizeEvent *AEvent)
{
  QLineEdit::resizeEvent(AEvent);
  LayoutButtons();
}

void TCustomBCSpinner::paintEvent(QPaintEvent *AEvent)
{
  QLineEdit::paintEvent(AEvent);
  if (!(FOptions & soGlyph) || FGlyph.isNull())
    return;
  QPainter p(this);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // The glyph sits one pixel inside the frame on the left, centred vertically, inside the left
  // margin LayoutButtons reserved.
  p.drawPixmap(frame + 1, (height() - FGlyph.height()) / 2, FGlyph);
}

bool TCustomBCSpinner::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == FSpinButton && AEvent->type() == QEvent::MouseButtonPress)
    FPressY = FSpinButton->mapTo(this, static_cast<QMouseEvent *>(AEvent)->position().toPoint()).y();
  // Accepting keeps the double click from reaching the spinner's mouseDoubleClickEvent, and
  // returning false still lets the button handle it.
  if ((AWatched == FSpinButton || AWatched == FListButton) && AEvent->type() == QEvent::MouseButtonDblClick) {
    // A double click on a button is two clicks, never the pick list.
    AEvent->accept();
    return false;
  }
  return QLineEdit::eventFilter(AWatched, AEvent);
}

// --------------------------------------------------------------- TBCDBSpinner

class TBCSpinnerDataLink : public TDataLink
{
public:
  // The link registers with its own Source for its whole lifetime.
  explicit TBCSpinnerDataLink(TBCDBSpinner *AOwner) : FOwner(AOwner) { Source.AddLink(this); }
  ~TBCSpinnerDataLink() override { Source.RemoveLink(this); }

  TField *Field() const
  {
    TDataSet *ds = Source.DataSet();
    // Null unless the dataset is active, a field name is set and the dataset has that field.
    return ds && ds->Active() && !FieldName.isEmpty() ? ds->FindField(FieldName) : nullptr;
  }

  TDataSource Source;
  QString FieldName;

private:
  void ActiveChanged() override { FOwner->LinkActiveChanged(); }
  void DataSetChanged() override { FOwner->LinkDataChanged(); }
  void DataSetScrolled() override { FOwner->LinkDataChanged(); }
  void RecordChanged(TField *AField) override
  {
    // A null field stands for the whole record.
    if (!AField || AField == Field())
      FOwner->LinkDataChanged();
  }
  void StateChanged() override { FOwner->LinkStateChanged(); }

  TBCDBSpinner *FOwner;
};

TBCDBSpinner::TBCDBSpinner(QWidget *AParent)
    : TCustomBCSpinner(AParent), FDataLink(std::make_unique<TBCSpinnerDataLink>(this))
{
  // The editor stays read-only until the dataset is in edit or insert state.
  SetEditorReadOnly(true);
}

TBCDBSpinner::~TBCDBSpinner()
{
  // The link goes first, while the spinner is still whole, so no notification reaches a partly
  // destroyed object.
  FDataLink.reset();
}

void TBCDBSpinner::SetDataBinding(TDataSet *ADataSet, const QString &AFieldName)
{
  // The field name is set before the dataset, so notifications from SetDataSet already see the new
  // field.
  FDataLink->FieldName = AFieldName;
  FDataLink->Source.SetDataSet(ADataSet);
  LinkActiveChanged();
}

QString TBCDBSpinner::DataField() const
{
  return FDataLink->FieldName;
}

TDataSet *TBCDBSpinner::DataSource() const
{
  return FDataLink->Source.DataSet();
}

TField *TBCDBSpinner::Field() const
{
  return FDataLink->Field();
}

void TBCDBSpinner::SetReadOnly(bool AValue)
{
  FReadOnly = AValue;
  LinkStateChanged();
}

bool TBCDBSpinner::Editing() const
{
  const TField *f = Field();
  const TDataSetState s = FDataLink->Source.State();
  // Editing needs a writable field and a dataset in edit or insert state.
  return f && !f->ReadOnly && (s == dsEdit || s == dsInsert);
}

void TBCDBSpinner::LinkStateChanged()
{
  SetEditorReadOnly(FReadOnly || !Editing());
}

void TBCDBSpinner::LinkActiveChanged()
{
  LinkStateChanged();
  LinkDataChanged();
  // Without an ID the text is cleared as well.
  if (ID().isEmpty())
    SetTextInternal(QString());
}

void TBCDBSpinner::LinkDataChanged()
{
  // While WriteField writes, the field's own change is not read back.
  if (FWriting)
    return;
  const TField *f = Field();
  // FInternalSetID keeps DoIDChange from writing the value just read back to the field.
  FInternalSetID = true;
  Guarded([this, f] {
    if (!f) {
      SetID(QString());
      return;
    }
    const QString value = f->IsNull() ? QString() : f->AsString();
    if (value.isEmpty()) {
      SetTextInternal(QString());
      SetID(QString());
    } else if (!Locate(value))
      SetTextInternal(QString()); // a key without its entry shows nothing
  });
  FInternalSetID = false;
  // The modified flag follows the dataset's editing state.
  setModified(Editing());
}

QVariant TBCDBSpinner::FieldValue() const
{
  const TField *f = Field();
  // String and blob fields take the ID even when empty; other fields get an invalid QVariant
  // (null) for an empty ID, so an integer field is cleared rather than given "".
  const bool text = f && (IsStringType(f->DataType()) || f->IsBlob());
  return text || !ID().isEmpty() ? QVariant(ID()) : QVariant();
}

bool TBCDBSpinner::WriteField()
{
  TField *f = Field();
  if (!f)
    return true;
  const QVariant value = FieldValue();
  // Values compare as text; an invalid value differs only from a non-null field.
  const bool differs = value.isValid() ? f->IsNull() || f->AsString() != value.toString() : !f->IsNull();
  if (!differs)
    return true;
  TDataSet &ds = *f->DataSet();
  FWriting = true;
  struct TReset
  {
    bool &Flag;
    ~TReset() { Flag = false; }
  } reset{FWriting};
  if (ds.State() == dsBrowse)
    ds.Edit();
  f->SetValue(value);
  LinkStateChanged();
  // Failures arrive as exceptions, which Guarded in focusOutEvent turns into false.
  return true;
}

void TBCDBSpinner::DoIDChange()
{
  TCustomBCSpinner::DoIDChange();
  // Only IDs the user chose are written; IDs read from the field are not.
  if (!FInternalSetID)
    WriteField();
}

void TBCDBSpinner::StartEdit()
{
  TField *f = Field();
  if (!f || FReadOnly || f->ReadOnly || FDataLink->Source.State() != dsBrowse)
    return;
  Guarded([f] { f->DataSet()->Edit(); });
}

void TBCDBSpinner::keyPressEvent(QKeyEvent *AEvent)
{
  const Qt::KeyboardModifiers mods = AEvent->modifiers();
  const bool ctrl = mods & Qt::ControlModifier;
  const QString t = AEvent->text();
  // Keys that change text put the dataset into edit before the base handler runs, so that the
  // state change, reported through the link's StateChanged, can lift the read-only editor first.
  const bool edits = AEvent->key() == Qt::Key_Delete || AEvent->key() == Qt::Key_Backspace ||
                     (AEvent->key() == Qt::Key_Insert && (mods & Qt::ShiftModifier)) ||
                     AEvent->matches(QKeySequence::Cut) || AEvent->matches(QKeySequence::Paste) ||
                     (!ctrl && !(mods & Qt::AltModifier) && !t.isEmpty() && t.at(0).isPrint());
  if (edits && !Editing())
    StartEdit();
  TCustomBCSpinner::keyPressEvent(AEvent);
}

void TBCDBSpinner::focusOutEvent(QFocusEvent *AEvent)
{
  TCustomBCSpinner::focusOutEvent(AEvent);
  // Only leaving the control for another one counts, not a dialog opening.
  if (AEvent->reason() == Qt::ActiveWindowFocusReason || AEvent->reason() == Qt::PopupFocusReason)
    return;
  // A text without an ID goes to OnExitWrongValue instead of being written.
  if (ID().isEmpty() && !text().isEmpty() && OnExitWrongValue) {
    OnExitWrongValue(*this);
    return;
  }
  if (!Editing())
    return;
  // A failed write keeps the focus here with the text selected.
  if (!Guarded([this] { WriteField(); })) {
    selectAll();
    setFocus();
  }
}

// -------------------------------------------------------------- TBCSpinnerInfo

TBCSpinnerInfo::TBCSpinnerInfo(QWidget *AParent) : QWidget(AParent)
{
  FBorderColor = palette().color(QPalette::Dark);
  resize(160, 21);
}

void TBCSpinnerInfo::SetText(const QString &AValue)
{
  FText = AValue;
  update();
}

void TBCSpinnerInfo::SetBorderWidth(int AValue)
{
  FBorderWidth = AValue;
  update();
}

void TBCSpinnerInfo::SetBorderColor(const QColor &AValue)
{
  FBorderColor = AValue;
  update();
}

void TBCSpinnerInfo::SetMargin(int AValue)
{
  FMargin = AValue;
  update();
}

void TBCSpinnerInfo::SetAlignment(Qt::Alignment AValue)
{
  FAlignment = AValue;
  update();
}

void TBCSpinnerInfo::SetGlyph(const QPixmap &AValue)
{
  FGlyph = AValue;
  update();
}

void TBCSpinnerInfo::SetGlyphRight(bool AValue)
{
  FGlyphRight = AValue;
  update();
}

void TBCSpinnerInfo::SetMultiline(bool AValue)
{
  FMultiline = AValue;
  update();
}

void TBCSpinnerInfo::SetColor(const QColor &AValue)
{
  FColor = AValue;
  // An explicit colour ends parent colouring; SetParentColor(true) brings it back.
  FParentColor = false;
  update();
}

void TBCSpinnerInfo::SetParentColor(bool AValue)
{
  FParentColor = AValue;
  update();
}

void TBCSpinnerInfo::SetOnClick(std::function<void()> AHandler)
{
  FOnClick = std::move(AHandler);
  // The pointing cursor shows only while a click handler is set.
  if (FOnClick)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void TBCSpinnerInfo::mouseReleaseEvent(QMouseEvent *AEvent)
{
  QWidget::mouseReleaseEvent(AEvent);
  // Fires only when the release is inside the widget.
  if (FOnClick && rect().contains(AEvent->position().toPoint()))
    FOnClick();
}

void TBCSpinnerInfo::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  // ParentColor with a parent wins, then FColor, then the Base colour.
  QColor fill = FColor.isValid() ? FColor : palette().color(QPalette::Base);
  if (FParentColor && parentWidget())
    fill = parentWidget()->palette().color(QPalette::Window);
  p.fillRect(rect(), fill);
  if (FBorderWidth >= 1) {
    QPen pen(FBorderColor, FBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The border is drawn half a pen width inside, so a width of 3 insets the rectangle by 1.5 and
    // stays fully visible.
    const qreal half = FBorderWidth / 2.0;
    p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
  }
  const int inset = qMax(0, FBorderWidth) + FMargin;
  QRect textRect = rect().adjusted(inset, inset, -inset, -inset);
  if (!FGlyph.isNull()) {
    // Transparent in the colour of its bottom-left pixel.
    QPixmap glyph = FGlyph;
    // The bottom-left pixel's colour is masked out of the whole glyph.
    const QColor key = glyph.toImage().pixelColor(0, glyph.height() - 1);
    glyph.setMask(glyph.createMaskFromColor(key, Qt::MaskInColor));
    const int x = FGlyphRight ? width() - inset - glyph.width() : inset;
    const int y = qMax((height() - glyph.height()) / 2, inset);
    p.drawPixmap(x, y, glyph);
    // The text area loses the glyph width plus FMargin on the glyph's side.
    if (FGlyphRight)
      textRect.setRight(textRect.right() - glyph.width() - FMargin);
    else
      textRect.setLeft(textRect.left() + glyph.width() + FMargin);
  }
  p.setPen(palette().color(QPalette::Text));
  const QString text = DisplayText(FText);
  const Qt::Alignment h = FAlignment & Qt::AlignHorizontal_Mask;
  // Multiline text wraps from the top; otherwise only the first line is drawn, tabs become eight
  // spaces and the end is elided to fit.
  if (FMultiline) {
    p.drawText(textRect, int(h | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs), text);
    return;
  }
  // One line, centred by the height of "Wg", cut with an ellipsis.
  const QFontMetrics fm(font());
  const int lineHeight = fm.boundingRect(QStringLiteral("Wg")).height();
  QRect line = textRect;
  line.setTop(textRect.top() + (textRect.height() - lineHeight) / 2);
  line.setHeight(lineHeight);
  QString first = text.section(QLatin1Char('\n'), 0, 0);
  first.replace(QLatin1Char('\t'), QStringLiteral("        "));
  p.drawText(line, int(h | Qt::AlignVCenter), fm.elidedText(first, Qt::ElideRight, line.width()));
}
