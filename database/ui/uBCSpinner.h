#pragma once
// The spinner: the program's lookup edit. The user types the beginning of
// an entry (it is completed), steps to the entry before or after it (Up,
// Down, Page Up, Page Down, the step button), searches the whole text
// (Insert) or opens a pick list (F4, a double click, the pick button); the
// key of the chosen entry is in ID. Entries come from a list held by the
// control (stList) or from a table (stDB, through a data module or an ODBC
// connection); with stManual the OnSpin handler supplies them.
//
//   auto *sp = new TBCDBSpinner(this);          // bound to a field
//   sp->SetSpinType(stDB);
//   TSpinDBProps &db = sp->DatabaseOptions();
//   db.SetDatamodule(&Data);
//   db.Table = "tPerson p"; db.KeyField = "PersonID"; db.ListField = "<PersonListfield>";
//   db.AdditionalFields = "PLZOrt"; db.InfoFields = "Adresse,#13,PLZOrt";
//   sp->Loaded();                               // placeholders, sorting, ID emptied
//   sp->SetDataBinding(qObjekt, "FkVerwalter");
//   sp->SetInfoControl(infoKunde);              // a TbcxInfoControl, label or TBCSpinnerInfo
//
// What the user typed reaches the database only as a bound value. Lookup
// statements that fail show the engine's message; the ID stays as it was.
// TBCSpinnerInfo is a small framed panel showing the chosen entry's text.
#include "database/uBCSpinnerSQL.h"
#include "database/uLookupQuery.h"
#include "framework/ubcxConditionFormat.h"
#include "platform/data/dataSet.h"

#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;
class QToolButton;
class TCustomBCSpinner;
class TODBCConnection;
class TbfwDataModule;

enum TSpinType { stManual, stList, stDB };
enum TSpinOption { soGlyph = 1, soButtons = 2, soList = 4 };
using TSpinOptions = int;
enum TSpinShowListAction { slaAdd, slaDel, slaEdit, slaNone };

using TSpinUpDownEvent = std::function<void(TCustomBCSpinner &ASender, int ADelta, QString &AValue)>;
// Also the type of OnFullTextSearch and OnGetInfoText.
using TSpinUpAutoComplete = std::function<void(TCustomBCSpinner &ASender, QString &AValue)>;
using TSpinShowListEvent = std::function<void(TCustomBCSpinner &ASender, QString &AValue, bool &AHandled)>;
using TSpinShowListActionEvent =
    std::function<void(TCustomBCSpinner &ASender, TSpinShowListAction &AAction, QString &AText, int &AID)>;
using TSpinNotifyEvent = std::function<void(TCustomBCSpinner &ASender)>;

// The entries of list mode. An entry's ID is its object as a number with
// ObjectIsID, else its index as text.
class TSpinListProps
{
public:
  explicit TSpinListProps(TCustomBCSpinner *ASpinner) : FSpinner(ASpinner) {}

  struct TItem
  {
    QString Text;
    qint64 Object = 0;
  };
  QList<TItem> Items;
  void AddItem(const QString &AText, qint64 AObject = 0) { Items.append({AText, AObject}); }
  void SetItems(const QStringList &ATexts);
  QStringList Texts() const;

  bool ObjectIsID = false;
  int ItemIndex = -1;
  bool ItemSelected = false;
  bool Sorted = true;
  bool AutoFullTextSearch = true;
  // The pick list offers no editing.
  bool ReadOnly = true;
  bool SimpleEdit = false; // stored only

  QString ItemID(int AIndex) const;
  void DoSpin(int ADelta);
  void DoAutoComplete();
  void DoFullTextSearch();
  bool Locate(const QString &AID);
  // The chosen item's text; empty when none.
  QString GetInfoText() const;
  void ShowList(const QString &ASearchFor);
  // Alphabetically without regard to case.
  void Sort();

private:
  void Choose(int AIndex, int ASelectFrom);
  TCustomBCSpinner *FSpinner;
};

// The table of database mode and its current result.
class TSpinDBProps
{
public:
  explicit TSpinDBProps(TCustomBCSpinner *ASpinner) : FSpinner(ASpinner) {}

  QString Table; // the FROM part, may hold an alias after a blank
  QString KeyField;
  QString ListField;
  bool ListFieldNumeric = false;
  QString AdditionalFields; // comma text of further select items
  QString InfoFields;
  QString ShowListFields;
  QString ShowListCaption;
  // "Field=Header" items for the pick list's columns ("ListField=Name").
  QStringList ShowListCaptions;
  QString Where;
  QString FulltextSearchFields;

  TODBCConnection *Connection() const { return FQuery.Connection(); }
  void SetConnection(TODBCConnection *AConnection) { FQuery.SetConnection(AConnection); }
  TbfwDataModule *Datamodule() const { return FQuery.Datamodule(); }
  // Frees the data module's result.
  void SetDatamodule(TbfwDataModule *ADataModule) { FQuery.SetDatamodule(ADataModule); }
  // The current result (the row last found); null before the first lookup.
  TDataSet *Dataset() const { return FQuery.Result(); }
  TField *FieldByName(const QString &AFieldname) const;
  TSpinSQLSettings Settings() const;

  // Steps from the typed text; with APost the row found goes into the edit.
  // The key found, empty when none.
  QString DoSpin(int ADelta, bool APost);
  void DoAutoComplete();
  void DoFullTextSearch(bool AAllFields);
  bool Locate(const QString &AID, bool ASearchInListField);
  QString GetInfoText() const;
  void ShowList(const QString &ASearchFor);
  void SetFirstPossibleValue() { DoSpin(0, true); }
  // Appends " " + AColumns to AdditionalFields, InfoFields and
  // ShowListFields (which starts from AdditionalFields when empty).
  void AddColumns(const QString &AColumns);

private:
  // Runs AStatement; false when it found no row or did not run.
  bool Run(const TSpinStatement &AStatement);
  TCustomBCSpinner *FSpinner;
  TLookupQuery FQuery;
};

class TCustomBCSpinner : public QLineEdit
{
  Q_OBJECT
public:
  explicit TCustomBCSpinner(QWidget *AParent = nullptr);
  ~TCustomBCSpinner() override;

  QString ID() const { return FID; }
  virtual void SetID(const QString &AValue);
  TSpinType SpinType() const { return FSpinType; }
  void SetSpinType(TSpinType AValue) { FSpinType = AValue; }
  TSpinOptions Options() const { return FOptions; }
  void SetOptions(TSpinOptions AValue);
  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool AValue) { FAutoComplete = AValue; }
  bool EditorReadOnly() const { return FEditorReadOnly; }
  void SetEditorReadOnly(bool AValue);
  bool TextIsID() const { return FTextIsID; }
  QPixmap Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap &AValue);
  int LastKey() const { return FLastKey; }
  QString Warning() const { return FWarning; }
  // Not empty: the edit turns aqua and shows the warning as its hint.
  void SetWarning(const QString &AValue);
  QWidget *InfoControl() const { return FInfoControl; }
  void SetInfoControl(QWidget *AValue);
  TBCConditionFormat &ConditionFormat() { return FConditionFormat; }
  QString StoredValues() const { return FStoredValues; }
  void SetStoredValues(const QString &AValue) { FStoredValues = AValue; }
  TSpinListProps &ListOptions() { return *FListOptions; }
  TSpinDBProps &DatabaseOptions() { return *FDBOptions; }

  TSpinUpDownEvent OnSpin;
  TSpinUpAutoComplete OnAutoComplete;
  TSpinUpAutoComplete OnFullTextSearch;
  TSpinUpAutoComplete OnGetInfoText;
  TSpinShowListEvent OnShowList;
  TSpinShowListActionEvent OnShowListEdit;
  TSpinNotifyEvent OnIDChange;
  TSpinNotifyEvent OnUserChanged;
  TSpinNotifyEvent OnExitWrongValue;

  // What a form does after setting the properties: the list sorted, the
  // placeholders in ListField and AdditionalFields replaced, ID emptied.
  void Loaded();
  void Spin(int ADelta);
  // Opens the pick list.
  void Browse(const QString &ASearchFor = QString());
  virtual bool Locate(const QString &AID);
  // The whole text selected.
  void SelectAll() { selectAll(); }

  // The pieces a test or a form reaches for.
  QTimer *AutoCompleteTimer() const { return FTimer; }
  QToolButton *SpinButton() const { return FSpinButton; }
  QToolButton *ListButton() const { return FListButton; }
  // Sets the text without it counting as typed.
  void SetTextInternal(const QString &AText);
  // The text from AStart on selected (to its end when ALength < 0).
  void SelectFrom(int AStart, int ALength = -1);

protected:
  virtual void DoTextChange();
  virtual void DoEditChange();
  virtual void DoIDChange();
  virtual void BeforeIDChange() {}
  // Runs AWork; a failing lookup shows the engine's message.
  bool Guarded(const std::function<void()> &AWork);

  void keyPressEvent(QKeyEvent *AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
  void focusInEvent(QFocusEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void paintEvent(QPaintEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

  bool FInternalTextUpdate = false;

private:
  friend class TSpinListProps;
  friend class TSpinDBProps;
  void ApplyInfoText();
  void ApplyConditionFormat();
  void SetBaseColor(const QColor &AColor);
  void LayoutButtons();

  QString FID;
  TSpinType FSpinType = stManual;
  TSpinOptions FOptions = soButtons | soList;
  bool FAutoComplete = true;
  bool FEditorReadOnly = false;
  bool FTextIsID = false;
  QPixmap FGlyph;
  int FBtnWidth = 11;
  int FLastKey = 0;
  QString FWarning;
  QPointer<QWidget> FInfoControl;
  TBCConditionFormat FConditionFormat;
  QString FStoredValues;
  std::unique_ptr<TSpinListProps> FListOptions;
  std::unique_ptr<TSpinDBProps> FDBOptions;
  QTimer *FTimer = nullptr;
  QToolButton *FSpinButton = nullptr;
  QToolButton *FListButton = nullptr;
  int FPressY = -1;
};

class TBCSpinner : public TCustomBCSpinner
{
  Q_OBJECT
public:
  using TCustomBCSpinner::TCustomBCSpinner;
};

class TBCSpinnerDataLink;

// A spinner whose ID is a field's value: the field's value is located when
// it changes, a chosen entry is written into the field (its text for text
// fields, else the key or Null). The editor can be written only while the
// dataset is in edit state; typing puts it there.
class TBCDBSpinner : public TCustomBCSpinner
{
  Q_OBJECT
public:
  explicit TBCDBSpinner(QWidget *AParent = nullptr);
  ~TBCDBSpinner() override;

  void SetDataBinding(TDataSet *ADataSet, const QString &AFieldName);
  QString DataField() const;
  TDataSet *DataSource() const;
  TField *Field() const;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);

protected:
  void DoIDChange() override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void focusOutEvent(QFocusEvent *AEvent) override;

private:
  friend class TBCSpinnerDataLink;
  void LinkActiveChanged();
  void LinkDataChanged();
  void LinkStateChanged();
  bool Editing() const;
  void StartEdit();
  // The value the field takes for the current ID.
  QVariant FieldValue() const;
  bool WriteField();

  std::unique_ptr<TBCSpinnerDataLink> FDataLink;
  bool FInternalSetID = false;
  bool FReadOnly = false;
  bool FWriting = false;
};

// A framed panel with a text and an optional glyph, for a spinner's info.
class TBCSpinnerInfo : public QWidget
{
  Q_OBJECT
public:
  explicit TBCSpinnerInfo(QWidget *AParent = nullptr);

  QString Text() const { return FText; }
  void SetText(const QString &AValue);
  QString Caption() const { return FText; }
  void SetCaption(const QString &AValue) { SetText(AValue); }
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int AValue);
  QColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(const QColor &AValue);
  int Margin() const { return FMargin; }
  void SetMargin(int AValue);
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment AValue);
  QPixmap Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap &AValue);
  bool GlyphRight() const { return FGlyphRight; }
  void SetGlyphRight(bool AValue);
  bool Multiline() const { return FMultiline; }
  void SetMultiline(bool AValue);
  // Invalid: the window colour.
  QColor Color() const { return FColor; }
  void SetColor(const QColor &AValue);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool AValue);

  // With a handler the cursor is the pointing hand.
  void SetOnClick(std::function<void()> AHandler);

  QSize sizeHint() const override { return QSize(160, 21); }

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
  QString FText;
  int FBorderWidth = 1;
  QColor FBorderColor;
  int FMargin = 4;
  Qt::Alignment FAlignment = Qt::AlignLeft;
  QPixmap FGlyph;
  bool FGlyphRight = true;
  bool FMultiline = false;
  QColor FColor;
  bool FParentColor = false;
  std::function<void()> FOnClick;
};
