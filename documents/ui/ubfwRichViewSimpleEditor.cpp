/*
 * Implements the rich-text editor window and its find dialog. The window holds a TbfwRichViewEdit
 * with a ruler, a ribbon whose actions call FontCommand, ParaCommand and the insert commands, and
 * a gallery of paragraph styles. SyncRibbon mirrors the caret's formats back into the ribbon, and
 * FInternalUpdate keeps those updates from being taken as commands. Styles go from FStylesXML
 * through the repository into FStyle, which loading, saving and pasting all use. Execute shows the
 * window modally in a local event loop that the Closed signal from closeEvent ends, and FResult
 * says whether the text is kept.
 */
#include "documents/ui/ubfwRichViewSimpleEditor.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwRichViewEditing.h"
#include "documents/ui/ubfwRichViewEdit.h"
#include "documents/ui/ubfwRichViewFieldEditor.h"
#include "documents/ui/ubfwTextStylesEditor.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubfwForms.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxFieldObject.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/widgets/wdgIcons.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The standard text style's GUID string, given to the loaders as the default style name.
QString StandardStyle() { return GUIDToString(bfwDefaultTextStyleDef(dtStandard).ID); }

// Numbers picture resource names across every editor in the process, so each "picture-N" name is
// new.
int gPictureNumber = 0;

} // namespace

// ------------------------------------------------------------- find dialog

TbfwRichViewFindDialog::TbfwRichViewFindDialog(QWidget *AParent) : QWidget(AParent, Qt::Tool)
{
  setObjectName(QStringLiteral("dlgFind"));
  setWindowTitle(tr("Suchen"));
  // A window of its own: F1 here would otherwise open nothing.
  bfwAddHelpKey(this, hcEditor);
  auto *grid = new QGridLayout(this);
  eFind = new QLineEdit(this);
  eFind->setObjectName(QStringLiteral("eFind"));
  eReplace = new QLineEdit(this);
  eReplace->setObjectName(QStringLiteral("eReplace"));
  auto *lFind = new QLabel(tr("Suchen nach:"), this);
  auto *lReplace = new QLabel(tr("Ersetzen durch:"), this);
  lFind->setBuddy(eFind);
  lReplace->setBuddy(eReplace);
  grid->addWidget(lFind, 0, 0);
  grid->addWidget(eFind, 0, 1);
  grid->addWidget(lReplace, 1, 0);
  grid->addWidget(eReplace, 1, 1);
  cbWholeWord = new QCheckBox(tr("Nur ganzes Wort"), this);
  cbMatchCase = new QCheckBox(tr("Gross-/Kleinschreibung beachten"), this);
  rbUp = new QRadioButton(tr("Nach oben"), this);
  rbDown = new QRadioButton(tr("Nach unten"), this);
  rbDown->setChecked(true);
  grid->addWidget(cbWholeWord, 2, 0, 1, 2);
  grid->addWidget(cbMatchCase, 3, 0, 1, 2);
  auto *dir = new QHBoxLayout;
  dir->addWidget(rbUp);
  dir->addWidget(rbDown);
  grid->addLayout(dir, 4, 0, 1, 2);
  auto *buttons = new QVBoxLayout;
  auto *bNext = new QPushButton(tr("Weitersuchen"), this);
  auto *bReplace = new QPushButton(tr("Ersetzen"), this);
  auto *bAll = new QPushButton(tr("Alle ersetzen"), this);
  auto *bClose = new QPushButton(tr("Schliessen"), this);
  bNext->setDefault(true);
  for (QPushButton *b : {bNext, bReplace, bAll, bClose})
    buttons->addWidget(b);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 2, 5, 1);
  // These widgets show only in replace mode.
  FReplaceOnly = {lReplace, eReplace, bReplace, bAll};
  // The buttons re-emit as the dialog's own signals; the editor does the searching. Close only
  // hides the dialog, so the settings stay for the next search.
  connect(bNext, &QPushButton::clicked, this, &TbfwRichViewFindDialog::FindNext);
  connect(bReplace, &QPushButton::clicked, this, &TbfwRichViewFindDialog::ReplaceOne);
  connect(bAll, &QPushButton::clicked, this, &TbfwRichViewFindDialog::ReplaceAll);
  connect(bClose, &QPushButton::clicked, this, &QWidget::hide);
}

void TbfwRichViewFindDialog::ShowReplace(bool AReplace)
{
  setWindowTitle(AReplace ? tr("Ersetzen") : tr("Suchen"));
  for (QWidget *w : FReplaceOnly)
    w->setVisible(AReplace);
  show();
  raise();
  activateWindow();
  // Focusing and selecting the search text lets typing replace the last search.
  eFind->setFocus();
  eFind->selectAll();
}

// Maps the controls to find flags; for example, up with match case gives FindBackward |
// FindCaseSensitively.
QTextDocument::FindFlags TbfwRichViewFindDialog::Flags() const
{
  QTextDocument::FindFlags f;
  if (rbUp->isChecked())
    f |= QTextDocument::FindBackward;
  if (cbWholeWord->isChecked())
    f |= QTextDocument::FindWholeWords;
  if (cbMatchCase->isChecked())
    f |= QTextDocument::FindCaseSensitively;
  return f;
}

// ------------------------------------------------------------------ editor

TbfwRichViewSimpleEditor::TbfwRichViewSimpleEditor(QWidget *AParent) : TRibbonWindow(AParent, Qt::Window)
{
  setObjectName(QStringLiteral("bfwRichViewSimpleEditor"));
  setWindowTitle(tr("Editor"));
  bfwAddHelpKey(this, hcEditor);
  auto *client = new QWidget(this);
  auto *col = new QVBoxLayout(client);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  reEdit = new TbfwRichViewEdit(client);
  // Pasted fragments take their styles from the same FStyle that loading and saving use.
  reEdit->SetStyleSheet(&FStyle);
  ruler = new TbfwRichViewRuler(reEdit, client);
  col->addWidget(ruler);
  col->addWidget(reEdit, 1);
  SetClientWidget(client);
  dlgFind = new TbfwRichViewFindDialog(this);
  // A single-shot 10 ms timer opens the field dialog after a double click, once the double click's
  // own handling has finished.
  tmSelectField = new QTimer(this);
  tmSelectField->setObjectName(QStringLiteral("tmSelectField"));
  tmSelectField->setSingleShot(true);
  tmSelectField->setInterval(10);

  // The three On hooks can be replaced; the defaults run the real dialogs.
  OnExecuteFieldEditor = [](TbfwRichViewFieldEditor &ADialog) { return ADialog.Execute(); };
  OnSelectPicture = [this] {
    return QFileDialog::getOpenFileName(this, tr("Grafik wählen"), QString(),
                                        tr("Alle Bilddateien") + QStringLiteral(" (*.jpg *.jpeg *.png *.bmp)"));
  };
  OnEditStyles = [this](QString &AXML) { return TbfwTextStylesEditor(this).Execute(AXML); };

  BuildRibbon();
  connect(reEdit, &QTextEdit::cursorPositionChanged, this, &TbfwRichViewSimpleEditor::SyncRibbon);
  connect(reEdit, &QTextEdit::currentCharFormatChanged, this, &TbfwRichViewSimpleEditor::SyncRibbon);
  connect(reEdit, &TbfwRichViewEdit::DoubleClicked, tmSelectField, qOverload<>(&QTimer::start));
  connect(tmSelectField, &QTimer::timeout, this, [this] {
    // Only a double click on a field opens the dialog; FieldPosition is negative elsewhere.
    if (TbfwRichViewEditing::FieldPosition(reEdit->textCursor()) >= 0)
      InsertField();
  });
  connect(dlgFind, &TbfwRichViewFindDialog::FindNext, this,
          [this] { FindNext(dlgFind->eFind->text(), dlgFind->Flags()); });
  connect(dlgFind, &TbfwRichViewFindDialog::ReplaceOne, this,
          [this] { ReplaceOne(dlgFind->eFind->text(), dlgFind->eReplace->text(), dlgFind->Flags()); });
  connect(dlgFind, &TbfwRichViewFindDialog::ReplaceAll, this,
          [this] { ReplaceAll(dlgFind->eFind->text(), dlgFind->eReplace->text(), dlgFind->Flags()); });
  // LoadStyles comes last because it fills the gallery and syncs the ribbon, which BuildRibbon
  // must have created first.
  LoadStyles();
  resize(900, 700);
}

TbfwRichViewSimpleEditor::~TbfwRichViewSimpleEditor()
{
  // If the window never showed after Execute set the wait cursor, it is restored here so the
  // override cursor stack stays balanced.
  if (FWaitCursor)
    QApplication::restoreOverrideCursor();
}

QAction *TbfwRichViewSimpleEditor::NewAction(const QString &AName, const QString &ACaption, bool ACheckable)
{
  auto *a = new QAction(ACaption, this);
  a->setObjectName(AName);
  a->setCheckable(ACheckable);
  // Added to the window so that its shortcut works anywhere in it.
  addAction(a);
  return a;
}

void TbfwRichViewSimpleEditor::BuildRibbon()
{
  mbSaveClose = NewAction(QStringLiteral("mbSaveClose"), tr("&Speichern und schliessen"));
  mbSaveClose->setIcon(wdgIcon(wiSave));
  mbClose = NewAction(QStringLiteral("mbClose"), tr("&Schliessen"));
  mbClose->setIcon(wdgIcon(wiClose));
  mbPaste = NewAction(QStringLiteral("mbPaste"), tr("Einfügen"));
  mbCopy = NewAction(QStringLiteral("mbCopy"), tr("Kopieren"));
  mbCut = NewAction(QStringLiteral("mbCut"), tr("Ausschneiden"));
  mbUndo = NewAction(QStringLiteral("mbUndo"), tr("Rückgängig"));
  mbRedo = NewAction(QStringLiteral("mbRedo"), tr("Wiederholen"));
  mbSelectAll = NewAction(QStringLiteral("mbSelectAll"), tr("Alles markieren"));
  mbFind = NewAction(QStringLiteral("mbFind"), tr("Suchen"));
  mbReplace = NewAction(QStringLiteral("mbReplace"), tr("Ersetzen"));
  mbFontBold = NewAction(QStringLiteral("mbFontBold"), tr("Fett"), true);
  mbFontItalic = NewAction(QStringLiteral("mbFontItalic"), tr("Kursiv"), true);
  mbFontUnderline = NewAction(QStringLiteral("mbFontUnderline"), tr("Unterstrichen"), true);
  mbParaLeft = NewAction(QStringLiteral("mbParaLeft"), tr("Linksbündig"), true);
  mbParaRight = NewAction(QStringLiteral("mbParaRight"), tr("Rechtsbündig"), true);
  mbParaCenter = NewAction(QStringLiteral("mbParaCenter"), tr("Zentriert"), true);
  mbParaJustify = NewAction(QStringLiteral("mbParaJustify"), tr("Blocksatz"), true);
  // An exclusive group keeps one alignment checked at a time; ParaCommand reads which one it is.
  auto *align = new QActionGroup(this);
  for (QAction *a : {mbParaLeft, mbParaRight, mbParaCenter, mbParaJustify})
    align->addAction(a);
  mbParaIndent = NewAction(QStringLiteral("mbParaIndent"), tr("Einzug vergrössern"));
  mbParaIndent->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  mbParaOutdent = NewAction(QStringLiteral("mbParaOutdent"), tr("Einzug verkleinern"));
  mbParaOutdent->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  mbWhiteSpace = NewAction(QStringLiteral("mbWhiteSpace"), tr("Alle anzeigen"), true);
  mbWhiteSpace->setShortcut(QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Asterisk));
  dxBarButton8 = NewAction(QStringLiteral("dxBarButton8"), tr("&Seitenumbruch"));
  mbInsertField = NewAction(QStringLiteral("mbInsertField"), tr("Textbaustein"));
  mbInsertFieldPic = NewAction(QStringLiteral("mbInsertFieldPic"), tr("Grafik"));
  mbStyleTemplatesEdit = NewAction(QStringLiteral("mbStyleTemplatesEdit"), tr("Formatvorlagen &bearbeiten..."));
  const std::pair<QAction *, TWdgIcon> icons[] = {
      {mbFontBold, wiBold},         {mbFontItalic, wiItalic},     {mbFontUnderline, wiUnderline},
      {mbParaLeft, wiAlignLeft},    {mbParaCenter, wiAlignCenter}, {mbParaRight, wiAlignRight},
      {mbParaJustify, wiAlignJustify}, {mbParaIndent, wiIndent},  {mbParaOutdent, wiOutdent},
      {mbWhiteSpace, wiShowAll}};
  for (const auto &[action, icon] : icons)
    action->setIcon(wdgIcon(icon));
  mbFind->setShortcut(QKeySequence::Find);
  mbReplace->setShortcut(QKeySequence::Replace);

  cbFontName = new QFontComboBox;
  cbFontName->setObjectName(QStringLiteral("mbFontName"));
  cbFontName->setToolTip(tr("Schriftart"));
  cbFontSize = new QComboBox;
  cbFontSize->setObjectName(QStringLiteral("mbFontSize"));
  cbFontSize->setToolTip(tr("Schriftgrösse"));
  cbFontSize->setEditable(true);
  cbFontSize->setInsertPolicy(QComboBox::NoInsert);
  // Preset point sizes; other sizes can be typed because the box is editable.
  for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36})
    cbFontSize->addItem(QString::number(s));
  rgStyles = new QListWidget;
  rgStyles->setObjectName(QStringLiteral("rgStyles"));
  rgStyles->setViewMode(QListView::IconMode);
  rgStyles->setIconSize(QSize(64, 48));
  rgStyles->setFlow(QListView::LeftToRight);
  rgStyles->setWrapping(false);
  rgStyles->setFixedHeight(70);
  rgStyles->setMinimumWidth(200);
  rgStyles->setToolTip(tr("Formatvorlagen"));

  TRibbon *r = Ribbon();
  TRibbonTab *start = r->AddTab(tr("Start"));
  TRibbonGroup *g = start->AddGroup(tr("Dokument"));
  g->AddLargeButton(mbSaveClose);
  g->AddSmallButton(mbClose);
  g = start->AddGroup(tr("Zwischenablage"));
  g->AddLargeButton(mbPaste);
  g->AddSmallButton(mbCut);
  g->AddSmallButton(mbCopy);
  g = start->AddGroup(tr("Rückgängig"));
  g->AddSmallButton(mbUndo);
  g->AddSmallButton(mbRedo);
  g = start->AddGroup(tr("Schriftart"));
  auto *fonts = new QWidget;
  auto *fl = new QVBoxLayout(fonts);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(cbFontName);
  fl->addWidget(cbFontSize);
  g->AddWidget(fonts);
  // Formatting buttons show their picture only (the caption is the tooltip), so the
  // ribbon fits a window of ordinary width.
  const auto iconOnly = [](QToolButton *AButton) { AButton->setToolButtonStyle(Qt::ToolButtonIconOnly); };
  iconOnly(g->AddSmallButton(mbFontBold));
  iconOnly(g->AddSmallButton(mbFontItalic));
  iconOnly(g->AddSmallButton(mbFontUnderline));
  g = start->AddGroup(tr("Absatz"));
  for (QAction *a : {mbParaLeft, mbParaCenter, mbParaRight, mbParaJustify, mbParaOutdent, mbParaIndent, mbWhiteSpace})
    iconOnly(g->AddSmallButton(a));
  g = start->AddGroup(tr("Formatvorlagen"));
  g->AddWidget(rgStyles);
  g->AddSmallButton(mbStyleTemplatesEdit);
  g = start->AddGroup(tr("Bearbeiten"));
  for (QAction *a : {mbFind, mbReplace, mbSelectAll})
    g->AddSmallButton(a);
  TRibbonTab *insert = r->AddTab(tr("Einfügen"));
  g = insert->AddGroup(tr("Seiten"));
  g->AddLargeButton(dxBarButton8);
  g = insert->AddGroup(tr("Einfügen"));
  g->AddLargeButton(mbInsertField);
  g->AddLargeButton(mbInsertFieldPic);
  TRibbonTab *layout = r->AddTab(tr("Seitenlayout"));
  g = layout->AddGroup(tr("Formatvorlagen"));
  g->AddLargeButton(mbStyleTemplatesEdit);
  r->SetActiveTab(start);
  r->ApplicationMenu()->AddAction(mbSaveClose);
  r->ApplicationMenu()->AddAction(mbClose);

  // Clearing the modified flag and setting FClosing let closeEvent skip the save question; FResult
  // true keeps the text.
  connect(mbSaveClose, &QAction::triggered, this, [this] {
    reEdit->document()->setModified(false);
    FResult = true;
    FClosing = true;
    close();
  });
  // A plain close goes through closeEvent, which asks about unsaved changes.
  connect(mbClose, &QAction::triggered, this, &QWidget::close);
  connect(mbPaste, &QAction::triggered, reEdit, &QTextEdit::paste);
  connect(mbCopy, &QAction::triggered, reEdit, &QTextEdit::copy);
  connect(mbCut, &QAction::triggered, reEdit, &QTextEdit::cut);
  connect(mbUndo, &QAction::triggered, reEdit, &QTextEdit::undo);
  connect(mbRedo, &QAction::triggered, reEdit, &QTextEdit::redo);
  connect(mbSelectAll, &QAction::triggered, this, [this] {
    reEdit->setFocus();
    reEdit->selectAll();
  });
  connect(mbFind, &QAction::triggered, this, [this] { dlgFind->ShowReplace(false); });
  connect(mbReplace, &QAction::triggered, this, [this] { dlgFind->ShowReplace(true); });
  connect(mbFontBold, &QAction::triggered, this, [this] { FontCommand(tcBold); });
  connect(mbFontItalic, &QAction::triggered, this, [this] { FontCommand(tcItalic); });
  connect(mbFontUnderline, &QAction::triggered, this, [this] { FontCommand(tcUnderline); });
  connect(cbFontName, &QFontComboBox::currentFontChanged, this, [this] { FontCommand(tcFontName); });
  // The size applies when an item is chosen or Return is pressed in the typed text, not on each
  // keystroke.
  connect(cbFontSize, &QComboBox::textActivated, this, [this] { FontCommand(tcFontSize); });
  connect(cbFontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] { FontCommand(tcFontSize); });
  // All four alignment buttons run one command, which reads which of them is checked.
  for (QAction *a : {mbParaLeft, mbParaRight, mbParaCenter, mbParaJustify})
    connect(a, &QAction::triggered, this, [this] { ParaCommand(pcAlignment); });
  connect(mbParaIndent, &QAction::triggered, this, [this] { ParaCommand(pcIndent); });
  connect(mbParaOutdent, &QAction::triggered, this, [this] { ParaCommand(pcOutdent); });
  // Shows or hides tabs, spaces and line and paragraph marks through the document's default text
  // option, leaving its other flags as they are.
  connect(mbWhiteSpace, &QAction::toggled, this, [this](bool AOn) {
    QTextOption o = reEdit->document()->defaultTextOption();
    o.setFlags(AOn ? o.flags() | QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                   : o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators));
    reEdit->document()->setDefaultTextOption(o);
  });
  connect(dxBarButton8, &QAction::triggered, this, &TbfwRichViewSimpleEditor::InsertPageBreak);
  connect(mbInsertField, &QAction::triggered, this, &TbfwRichViewSimpleEditor::InsertField);
  connect(mbInsertFieldPic, &QAction::triggered, this, qOverload<>(&TbfwRichViewSimpleEditor::InsertPicture));
  connect(mbStyleTemplatesEdit, &QAction::triggered, this, &TbfwRichViewSimpleEditor::EditStyles);
  // Gallery clicks made while SyncRibbon is updating are not applied.
  connect(rgStyles, &QListWidget::itemClicked, this, [this](QListWidgetItem *AItem) {
    if (!FInternalUpdate)
      ApplyGalleryStyle(AItem->data(Qt::UserRole).toString());
  });
}

// Goes from the XML to the repository, to FStyle, to the document. The text width comes from the
// repository, and the default font from the standard style when it exists. Runs at construction,
// after each load and after the styles are edited.
void TbfwRichViewSimpleEditor::LoadStyles()
{
  FStylesRepository.LoadFromXML(FStylesXML);
  FStyle.LoadFromRepository(FStylesRepository);
  FStyle.ApplyToDocument(*reEdit->document());
  reEdit->SetTextWidth(TbfwRichViewEditing::DocumentTextWidth(FStylesRepository));
  const int standard = FStyle.FindTextStyle(StandardStyle());
  if (standard >= 0)
    reEdit->document()->setDefaultFont(FStyle.CharFormat(standard).font());
  FillGallery();
  SyncRibbon();
}

void TbfwRichViewSimpleEditor::FillGallery()
{
  const QSignalBlocker block(rgStyles);
  rgStyles->clear();
  for (int i = 0; i < FStylesRepository.Count(); ++i) {
    const TbfwTextStylesRepositoryItem *item = FStylesRepository.Items(i);
    // Only paragraph styles marked visible for text editors appear in the gallery.
    if (item->ItemType != tsitTextParagraph || !item->VisibleForTextEditors)
      continue;
    // A 64x48 preview: sample text in the style's font and colour in the upper part, and the name
    // in 9 px grey at the bottom.
    QPixmap pm(64, 48);
    pm.fill(Qt::white);
    QPainter p(&pm);
    QFont font;
    QColor color;
    item->ApplyCanvas(font, color);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(2, 2, 62, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("AaBbCcDdEeFfGg"));
    QFont small;
    small.setPixelSize(9);
    p.setFont(small);
    p.setPen(Qt::gray);
    p.drawText(QRect(2, 34, 60, 13), Qt::AlignLeft | Qt::AlignBottom, item->Name);
    p.end();
    auto *li = new QListWidgetItem(QIcon(pm), item->Name, rgStyles);
    // The item data is the style's GUID string, which a click passes to ApplyGalleryStyle.
    li->setData(Qt::UserRole, GUIDToString(item->ID));
  }
}

bool TbfwRichViewSimpleEditor::LoadFromStream(QIODevice &AStream)
{
  // A stream that is already open is used as it is; a closed one is opened read-only.
  if (!AStream.isOpen() && !AStream.open(QIODevice::ReadOnly)) {
    FLastError = tr("Das Dokument kann nicht gelesen werden.");
    return false;
  }
  // Reading starts at the beginning whatever the current position.
  AStream.seek(0);
  // The size is checked before reading, so oversized input is never read into memory.
  if (AStream.size() > TRichTextDocumentFormat::MaxSize) {
    FLastError = tr("Das Dokument ist grösser als 64 MB und wird nicht geladen.");
    return false;
  }
  return LoadFromBytes(AStream.readAll());
}

bool TbfwRichViewSimpleEditor::LoadFromBytes(const QByteArray &AData)
{
  TRichTextDocumentFormat format;
  format.DefaultStyleName = StandardStyle();
  QTextDocument *doc = reEdit->document();
  // Loads straight into the editor's document with FStyle; on failure FLastError takes the
  // loader's message.
  if (!format.Load(AData, *doc, &FStyle)) {
    DebugRefusedDocument(format);
    FLastError = format.LastError();
    return false;
  }
  FLastError.clear();
  // After a successful load the painter is installed again, the caret moves to the start and the
  // styles are applied again. The undo history is cleared so the load cannot be undone, and the
  // document counts as unchanged.
  reEdit->DocumentChanged();
  reEdit->moveCursor(QTextCursor::Start);
  LoadStyles();
  doc->clearUndoRedoStacks();
  doc->setModified(false);
  return true;
}

QByteArray TbfwRichViewSimpleEditor::SaveToBytes() const
{
  return TRichTextDocumentFormat::Save(*reEdit->document(), &FStyle);
}

void TbfwRichViewSimpleEditor::SaveToStream(QIODevice &AStream) const
{
  // A QBuffer is closed and emptied, so the saved bytes replace its old content instead of
  // overwriting only the front of it. Any other device that is already open is written at its
  // current position.
  if (auto *buffer = qobject_cast<QBuffer *>(&AStream)) {
    buffer->close();
    buffer->setData(QByteArray());
  }
  if (!AStream.isOpen())
    AStream.open(QIODevice::WriteOnly | QIODevice::Truncate);
  AStream.write(SaveToBytes());
}

// The stored bytes are read as UTF-8 here, and SetRVFText encodes as UTF-8 again.
QString TbfwRichViewSimpleEditor::RVFText() const { return QString::fromUtf8(SaveToBytes()); }

bool TbfwRichViewSimpleEditor::SetRVFText(const QString &AText) { return LoadFromBytes(AText.toUtf8()); }

bool TbfwRichViewSimpleEditor::Execute()
{
  // Resets the modified flag, the result and the closing flag for a new run.
  reEdit->document()->setModified(false);
  FResult = false;
  FClosing = false;
  SyncRibbon();
  // The wait cursor lasts until the window first shows; showEvent, or the destructor, restores it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FWaitCursor = true;
  setWindowModality(Qt::ApplicationModal);
  // Not deleted on close, because the caller reads the result and the content after Execute
  // returns.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The local loop blocks until closeEvent emits Closed; the connection is removed afterwards, so
  // a later close has no loop to quit.
  QEventLoop loop;
  const QMetaObject::Connection closed =
      connect(this, &TbfwRichViewSimpleEditor::Closed, &loop, &QEventLoop::quit);
  show();
  reEdit->setFocus();
  loop.exec();
  disconnect(closed);
  return FResult;
}

void TbfwRichViewSimpleEditor::showEvent(QShowEvent *AEvent)
{
  TRibbonWindow::showEvent(AEvent);
  if (FWaitCursor) {
    QApplication::restoreOverrideCursor();
    FWaitCursor = false;
  }
}

void TbfwRichViewSimpleEditor::closeEvent(QCloseEvent *AEvent)
{
  // Save and close sets FClosing, so only other closes of a modified document ask. Yes keeps the
  // text, No drops it, and any other answer, such as Cancel, keeps the window open.
  if (!FClosing && reEdit->document()->isModified()) {
    switch (ShowMessageDialog(tr("Wollen Sie die Änderungen speichern?"), mtConfirmation, mbYesNoCancel)) {
    case mrYes:
      FResult = true;
      break;
    case mrNo:
      FResult = false;
      break;
    default:
      AEvent->ignore();
      return;
    }
  }
  // FClosing is reset so the next close asks again.
  FClosing = false;
  dlgFind->hide();
  AEvent->accept();
  Q_EMIT Closed();
}

void TbfwRichViewSimpleEditor::SyncRibbon()
{
  // While FInternalUpdate is set, the command handlers ignore the changes made only for display.
  FInternalUpdate = true;
  const QTextCharFormat cf = reEdit->currentCharFormat();
  const TRichTextValues v = TRichTextValues::FromCharFormat(cf);
  mbFontBold->setChecked(v.Bold);
  mbFontItalic->setChecked(v.Italic);
  mbFontUnderline->setChecked(v.Underline);
  {
    const QSignalBlocker b1(cbFontName), b2(cbFontSize);
    // If the run has no family or size of its own, the document's default font stands in. The size
    // falls back to its point size, at least 1, because pointSize is -1 for a pixel-sized font.
    const QFont f = cf.hasProperty(QTextFormat::FontFamilies) ? cf.font() : reEdit->document()->defaultFont();
    cbFontName->setCurrentFont(f);
    cbFontSize->setEditText(QString::number(cf.hasProperty(QTextFormat::FontPointSize)
                                                ? v.Size
                                                : std::max(1, reEdit->document()->defaultFont().pointSize())));
  }
  const TRichParaValues pv = TRichParaValues::FromBlockFormat(reEdit->textCursor().blockFormat());
  mbParaLeft->setChecked(pv.Alignment == raLeft);
  mbParaRight->setChecked(pv.Alignment == raRight);
  mbParaCenter->setChecked(pv.Alignment == raCenter);
  mbParaJustify->setChecked(pv.Alignment == raJustify);
  // The gallery shows the run's named style (runs keep their own
  // properties over it, so it is never a derived one).
  QString selected;
  const int text = FStyle.FindTextStyle(cf.stringProperty(TRichTextStyleSheet::StyleNameProperty));
  if (text >= 0)
    if (const TRichStyleTemplate *t = FStyle.FindStyleTemplate(FStyle.TextStyles[size_t(text)].StyleTemplateId))
      selected = t->Name;
  {
    const QSignalBlocker block(rgStyles);
    rgStyles->clearSelection();
    rgStyles->setCurrentItem(nullptr);
    // Items are compared case-insensitively; when none matches, no item is selected.
    for (int i = 0; i < rgStyles->count(); ++i)
      if (rgStyles->item(i)->data(Qt::UserRole).toString().compare(selected, Qt::CaseInsensitive) == 0)
        rgStyles->setCurrentRow(i);
  }
  ruler->Follow();
  FInternalUpdate = false;
}

// Reads the value from the control that fired: a checked state, a family name, or the size text as
// typed, which is the default case.
void TbfwRichViewSimpleEditor::FontCommand(int AConversion)
{
  if (FInternalUpdate)
    return;
  QTextCursor c = reEdit->textCursor();
  QVariant value;
  switch (AConversion) {
  case tcBold: value = mbFontBold->isChecked(); break;
  case tcItalic: value = mbFontItalic->isChecked(); break;
  case tcUnderline: value = mbFontUnderline->isChecked(); break;
  case tcFontName: value = cbFontName->currentFont().family(); break;
  default: value = cbFontSize->currentText(); break;
  }
  TbfwRichViewEditing::TextConversion(c, TbfwTextConversion(AConversion), value);
  reEdit->setTextCursor(c);
  // SyncRibbon afterwards shows the formats actually in effect.
  SyncRibbon();
}

void TbfwRichViewSimpleEditor::ParaCommand(int AConversion)
{
  if (FInternalUpdate)
    return;
  // The alignment comes from the exclusive group; with left, center and right all unchecked it is
  // justify.
  TRichAlignment a = raJustify;
  if (mbParaLeft->isChecked())
    a = raLeft;
  else if (mbParaCenter->isChecked())
    a = raCenter;
  else if (mbParaRight->isChecked())
    a = raRight;
  QTextCursor c = reEdit->textCursor();
  // The alignment is passed for indent and outdent as well.
  TbfwRichViewEditing::ParaConversion(c, TbfwParaConversion(AConversion), a);
  reEdit->setTextCursor(c);
  SyncRibbon();
}

void TbfwRichViewSimpleEditor::ApplyGalleryStyle(const QString &AStyleID)
{
  const int text = FStyle.FindTextStyle(AStyleID), para = FStyle.FindParaStyle(AStyleID);
  // The ID must name both a text style and a paragraph style; otherwise nothing changes.
  if (text < 0 || para < 0)
    return;
  QTextCursor c = reEdit->textCursor();
  const int anchor = c.anchor(), position = c.position();
  // Without a selection the caret's whole paragraph is styled.
  if (!c.hasSelection()) {
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  // Both styles go into one undo step.
  c.beginEditBlock();
  FStyle.ApplyParaStyle(c, para);
  FStyle.ApplyTextStyle(c, text);
  c.endEditBlock();
  // Puts back the user's selection, anchor first and then position, so its direction is kept.
  c.setPosition(anchor);
  c.setPosition(position, QTextCursor::KeepAnchor);
  if (anchor == position) // the typing format follows the style as well
    FStyle.ApplyTextStyle(c, text);
  reEdit->setTextCursor(c);
  SyncRibbon();
}

void TbfwRichViewSimpleEditor::InsertField()
{
  QTextCursor c = reEdit->textCursor();
  // A result of 0 or more means the caret is at a field. Its format is read at pos + 1, because a
  // cursor's character format is that of the character before it.
  const int pos = TbfwRichViewEditing::FieldPosition(c);
  QTextCharFormat old;
  TbfwRVFunctionItemInfo item;
  TbfwRichViewFieldEditor dialog(this);
  if (pos >= 0) {
    QTextCursor at(reEdit->document());
    at.setPosition(pos + 1);
    old = at.charFormat();
    item = TbfwRVFunctionItemInfo(old);
    dialog.FFunctionID = StringToGUID(item.FunctionID());
    dialog.FDisplayFormat = item.DisplayFormat();
    dialog.FOptionen = item.Optionen();
    if (!item.Param1().isEmpty())
      dialog.FParamValues.Add(item.Param1());
  }
  // With no hook, or when the dialog is cancelled, the document stays as it was.
  if (!OnExecuteFieldEditor || !OnExecuteFieldEditor(dialog))
    return;
  item.SetByIndex(TbfwRVFunctionItemInfo::idxFunctionID, GUIDToString(dialog.FFunctionID));
  item.SetByIndex(TbfwRVFunctionItemInfo::idxDisplayFormat, dialog.FDisplayFormat);
  item.SetByIndex(TbfwRVFunctionItemInfo::idxOptionen, dialog.FOptionen);
  item.SetByIndex(TbfwRVFunctionItemInfo::idxParam1,
                  dialog.FParamValues.Count() > 0 ? dialog.FParamValues[0] : QString());
  int at = pos;
  // An existing field has its format replaced in place, built from its old format.
  if (pos >= 0) {
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    c.setCharFormat(item.ToCharFormat(old));
  } else {
    // A new field takes the caret's plain format, with an image format replaced by the block's. It
    // replaces any selection as one object replacement character carrying the field.
    QTextCharFormat base = RichTextField::PlainFormat(reEdit->currentCharFormat());
    if (base.isImageFormat())
      base = c.block().charFormat();
    c.removeSelectedText();
    at = c.position();
    c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), item.ToCharFormat(base));
  }
  // Either way the field ends up selected.
  c.setPosition(at);
  c.setPosition(at + 1, QTextCursor::KeepAnchor);
  reEdit->setTextCursor(c);
}

void TbfwRichViewSimpleEditor::InsertPicture()
{
  if (!OnSelectPicture)
    return;
  const QString file = OnSelectPicture();
  if (!file.isEmpty())
    InsertPicture(file);
}

void TbfwRichViewSimpleEditor::InsertPicture(const QString &AFileName)
{
  QFile f(AFileName);
  QByteArray data;
  // An unreadable file, or one larger than MaxSize, leaves the data empty, so the reader fails and
  // the error message is shown.
  if (f.open(QIODevice::ReadOnly) && f.size() <= TRichTextDocumentFormat::MaxSize)
    data = f.readAll();
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray kind = reader.format();
  // The type is detected from the content, not from the file name; only PNG, JPEG and BMP are
  // read.
  const QImage image = kind == "png" || kind == "jpeg" || kind == "bmp" ? reader.read() : QImage();
  if (image.isNull()) {
    ShowMessageDialog(tr("Die Grafik kann nicht geladen werden."), mtError, mbOK);
    return;
  }
  if (kind == "bmp") { // the stored form keeps PNG and JPEG only
    data.clear();
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
  }
  // Scaled down to the text width, keeping the aspect ratio: 1286x400 at a width of 643 becomes
  // 643x200. Smaller pictures keep their size.
  double w = image.width(), h = image.height();
  const int max = reEdit->TextWidth();
  if (w > max) {
    h = h * max / w;
    w = max;
  }
  const QString name = QStringLiteral("picture-%1").arg(++gPictureNumber);
  // The bytes are registered under the name, and the image format refers to them by that name.
  reEdit->document()->addResource(QTextDocument::ImageResource, QUrl(name), data);
  QTextImageFormat imf;
  imf.setName(name);
  imf.setWidth(w);
  imf.setHeight(h);
  imf.setVerticalAlignment(QTextCharFormat::AlignTop);
  reEdit->textCursor().insertImage(imf);
}

void TbfwRichViewSimpleEditor::InsertPageBreak()
{
  // The new block copies the current block format with a page break before it, so the break falls
  // before the text after the caret.
  QTextCursor c = reEdit->textCursor();
  QTextBlockFormat f = c.blockFormat();
  f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  c.insertBlock(f, c.block().charFormat());
  reEdit->setTextCursor(c);
}

void TbfwRichViewSimpleEditor::EditStyles()
{
  // The styles are edited on a copy; FStylesXML changes only when the editor returns true.
  QString xml = FStylesXML;
  if (!OnEditStyles || !OnEditStyles(xml))
    return;
  FStylesXML = xml;
  LoadStyles();
  // Marked as modified so that closing asks about saving.
  reEdit->document()->setModified(true);
}

bool TbfwRichViewSimpleEditor::FindNext(const QString &AText, QTextDocument::FindFlags AFlags)
{
  // Empty search text counts as not found. The search starts from the caret or selection, so
  // repeated calls step through the matches.
  const QTextCursor found = AText.isEmpty() ? QTextCursor() : reEdit->document()->find(AText, reEdit->textCursor(), AFlags);
  if (found.isNull()) {
    ShowMessageDialog(tr("Es konnten keine weiteren Texte gefunden werden."), mtInformation, mbOK);
    return false;
  }
  reEdit->setTextCursor(found);
  return true;
}

void TbfwRichViewSimpleEditor::ReplaceOne(const QString &AFind, const QString &AReplace,
                                          QTextDocument::FindFlags AFlags)
{
  QTextCursor c = reEdit->textCursor();
  const Qt::CaseSensitivity cs =
      AFlags.testFlag(QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Replaces at once when the selection already equals the search text under the case rule.
  // Otherwise the next match is found first and replaced right away; with no match, nothing
  // changes.
  if (!c.hasSelection() || c.selectedText().compare(AFind, cs) != 0) {
    if (!FindNext(AFind, AFlags))
      return;
    c = reEdit->textCursor();
  }
  c.insertText(AReplace);
  reEdit->setTextCursor(c);
  // Selects the following match, or reports that there is none.
  FindNext(AFind, AFlags);
}

int TbfwRichViewSimpleEditor::ReplaceAll(const QString &AFind, const QString &AReplace,
                                         QTextDocument::FindFlags AFlags)
{
  // After replacing, the caret moves to the start and the count is reported, for example "Es
  // wurden 3 Texte ersetzt." for three replacements.
  const int n = TbfwRichViewEditing::ReplaceAll(*reEdit->document(), AFind, AReplace, AFlags);
  QTextCursor c = reEdit->textCursor();
  c.movePosition(QTextCursor::Start);
  reEdit->setTextCursor(c);
  ShowMessageDialog(tr("Es wurden %1 Texte ersetzt.").arg(n), mtInformation, mbOK);
  return n;
}
