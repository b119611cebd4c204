#pragma once
// The simple rich-text editor "Editor": a modal ribbon window in which the
// user writes a quote document or the guidance text, with the repository's
// text styles as a gallery, font and paragraph formatting, find and
// replace, page breaks, pictures and fields (document variables).
//
//   TbfwRichViewSimpleEditor Ed(this);
//   Ed.SetStylesXML(Option52);
//   if (!Ed.LoadFromBytes(Blob)) { ShowMessageDialog(Ed.LastError(), mtError, mbOK); return; }
//   if (Ed.Execute()) Blob = Ed.SaveToBytes();
//
// The other dialogs it opens (field editor, picture file, style editor)
// go through replaceable functions, so tests drive it without them.
#include "documents/ubfwRichViewStyle.h"
#include "documents/ubfwTextStyles.h"
#include "platform/widgets/wdgRibbon.h"

#include <QTextDocument>
#include <functional>

class QActionGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QFontComboBox;
class QIODevice;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTimer;
class TbfwRichViewEdit;
class TbfwRichViewFieldEditor;
class TbfwRichViewRuler;

// The find and replace dialog; it stays open beside the editor.
class TbfwRichViewFindDialog : public QWidget
{
  Q_OBJECT
public:
  explicit TbfwRichViewFindDialog(QWidget *AParent);
  void ShowReplace(bool AReplace);
  QTextDocument::FindFlags Flags() const;

  QLineEdit *eFind;
  QLineEdit *eReplace;
  QCheckBox *cbWholeWord;
  QCheckBox *cbMatchCase;
  QRadioButton *rbUp;
  QRadioButton *rbDown;

Q_SIGNALS:
  void FindNext();
  void ReplaceOne();
  void ReplaceAll();

private:
  QList<QWidget *> FReplaceOnly;
};

class TbfwRichViewSimpleEditor : public TRibbonWindow
{
  Q_OBJECT
public:
  explicit TbfwRichViewSimpleEditor(QWidget *AParent = nullptr);
  ~TbfwRichViewSimpleEditor() override;

  // The repository the styles come from (applied at the next load).
  void SetStylesXML(const QString &AXML) { FStylesXML = AXML; }
  const QString &StylesXML() const { return FStylesXML; }

  // Loads our stored form, RTF or HTML (empty: an empty document) and
  // restyles it. False, with the reason, for bytes it cannot read: the
  // caller then opens no editor, so nothing overwrites them.
  bool LoadFromStream(QIODevice &AStream);
  bool LoadFromBytes(const QByteArray &AData);
  void SaveToStream(QIODevice &AStream) const;
  QByteArray SaveToBytes() const;
  // The document in our stored form as text, and back.
  QString RVFText() const;
  bool SetRVFText(const QString &AText);
  QString AsXML() const { return RVFText(); }
  const QString &LastError() const { return FLastError; }

  // Shows the editor modally in its own event loop; true when it was
  // closed with "Speichern und schliessen" (or Yes on the close question).
  bool Execute();

  // Seams for the dialogs the editor opens.
  std::function<bool(TbfwRichViewFieldEditor &)> OnExecuteFieldEditor;
  std::function<QString()> OnSelectPicture;
  std::function<bool(QString &)> OnEditStyles;

  // Commands.
  void InsertField();
  void InsertPicture();
  void InsertPicture(const QString &AFileName);
  void InsertPageBreak();
  void EditStyles();
  void ApplyGalleryStyle(const QString &AStyleID);
  bool FindNext(const QString &AText, QTextDocument::FindFlags AFlags);
  void ReplaceOne(const QString &AFind, const QString &AReplace, QTextDocument::FindFlags AFlags);
  int ReplaceAll(const QString &AFind, const QString &AReplace, QTextDocument::FindFlags AFlags);
  void SyncRibbon();

  TbfwRichViewEdit *reEdit;
  TbfwRichViewRuler *ruler;
  TbfwRichViewFindDialog *dlgFind;
  QListWidget *rgStyles;
  QFontComboBox *cbFontName;
  QComboBox *cbFontSize;
  QTimer *tmSelectField;
  QAction *mbSaveClose, *mbClose, *mbPaste, *mbCopy, *mbCut, *mbUndo, *mbRedo, *mbSelectAll, *mbFind, *mbReplace;
  QAction *mbFontBold, *mbFontItalic, *mbFontUnderline;
  QAction *mbParaLeft, *mbParaRight, *mbParaCenter, *mbParaJustify, *mbParaIndent, *mbParaOutdent;
  QAction *mbWhiteSpace, *dxBarButton8, *mbInsertField, *mbInsertFieldPic, *mbStyleTemplatesEdit;

  TbfwRichViewStyle &Style() { return FStyle; }
  const TbfwTextStylesRepository &Repository() const { return FStylesRepository; }

Q_SIGNALS:
  // The window closed (after the close question).
  void Closed();

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;

private:
  QAction *NewAction(const QString &AName, const QString &ACaption, bool ACheckable = false);
  void BuildRibbon();
  void LoadStyles();
  void FillGallery();
  void FontCommand(int AConversion);
  void ParaCommand(int AConversion);

  TbfwTextStylesRepository FStylesRepository;
  TbfwRichViewStyle FStyle;
  QString FStylesXML;
  QString FLastError;
  bool FInternalUpdate = false;
  bool FResult = false;
  bool FClosing = false;
  bool FWaitCursor = false;
};
