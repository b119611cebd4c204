#pragma once
// Plain Qt editors bound to one field of a dataset: the editor shows the
// field of the current record and writes what the user enters into it as
// he types (putting the dataset into edit state), so a value counts even
// when OK is pressed without leaving the editor. Commit writes an editor
// whose text was set by the program.
//
//   auto *b = new TbcxDBEditBinding(eCode, Plans, "Code");          // text, empty = Null
//   new TbcxDBEditBinding(eWerktage, Plans, "AnzahlWerktage", bvInteger);
//   new TbcxDBEditBinding(chkBedarf, Plans, "NachBedarf");         // 1 / 0
//   new TbcxDBEditBinding(mText, Persons, "Text");                 // a memo
//   b->Commit();
// A binding is a child of its editor and goes with it.
#include "framework/ui/ubcxControls.h"

#include <QObject>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

enum TbcxDBValueKind { bvText, bvInteger, bvFloat };

class TbcxDBEditBinding : public QObject
{
  Q_OBJECT
public:
  // A line edit: an empty text is Null; bvInteger and bvFloat read the text
  // as every number box does (TypedNumberText: "38,50" and "1'234.50").
  TbcxDBEditBinding(QLineEdit *AEdit, TDataSet *ADataSet, const QString &AFieldName, TbcxDBValueKind AKind = bvText);
  // A memo: an empty text is Null.
  TbcxDBEditBinding(QPlainTextEdit *AMemo, TDataSet *ADataSet, const QString &AFieldName);
  // A check box for a flag field: 1 checked, 0 not; Null shows unchecked.
  TbcxDBEditBinding(QCheckBox *ABox, TDataSet *ADataSet, const QString &AFieldName);

  TbcxFieldDataLink &DataLink() { return FLink; }
  // A FormatFloat pattern the line edit shows a number in while it has no
  // focus (empty: the field's edit text always).
  QString DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString &AFormat);
  // A FormatFloat pattern for the number while it is edited (empty: the
  // field's edit text). Leaving the editor untouched never writes the
  // rounded form back.
  QString EditFormat() const { return FEditFormat; }
  void SetEditFormat(const QString &AFormat);
  // Writes the editor's value when the field holds another one; false when
  // the dataset refused it (the editor shows the field again). A numeric
  // editor whose text is no number ("'" may group digits) says so in a
  // message and shows the field again; the field's own text, untouched, is
  // not judged. A value the field's InputCheck refuses while it is typed
  // leaves the field as it was and keeps the text; Commit (also on leaving
  // the editor) says why and shows the field.
  bool Commit();

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void Show();
  QVariant EditorValue() const;
  static bool ReadInteger(const QString &AText, int &AValue);
  bool IsNumberText() const;
  bool Write(const QVariant &AValue);
  // The user's value: a refused one is said in a message and the field shown.
  bool WriteUserValue(const QVariant &AValue);
  // After a refused text: a row this typing put into edit is cancelled.
  void TakeBack(bool ATyped);

  QLineEdit *FEdit = nullptr;
  QCheckBox *FBox = nullptr;
  QPlainTextEdit *FMemo = nullptr;
  TbcxDBValueKind FKind = bvText;
  TbcxFieldDataLink FLink;
  bool FShowing = false;
  QString FDisplayFormat;
  QString FEditFormat;
  QString FEditShown;      // the edit form Show put there, until typed over
  QString FShownText;      // what Show put there last
  bool FTyping = false;    // typed since the field last showed
  QString FTypedText;      // the text after the last keystroke
  QVariant FBefore;        // the field's value when this run of typing began
  bool FBrowseBefore = false; // the row was not being edited when the typing began
  bool FPending = false;   // typed text that is no number yet: kept until Commit
  bool FFormatted = false; // the edit shows the display form, not a typed value
  QString FRefused;        // why the typed value was refused, until Commit says it
};
