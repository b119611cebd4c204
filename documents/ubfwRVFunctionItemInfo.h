#pragma once
// Field items of quote documents: a placeholder for a document variable,
// one inline object in the text (RichTextField::ObjectType) whose
// character format carries the data list and the text the editor shows,
// "{" + the variable's name + its parameter + "}". The data list holds the
// variable's GUID ("0"), a format ("2"), output options ("3") and the
// parameter ("10"); printing replaces every field by the variable's value
// of that moment.
//
//   TbfwRVFunctionItemInfo Item;                      // or Item(Format)
//   Item.SetByIndex(0, GUIDToString(VarFuncSystem::DateID()));
//   Item.SetByIndex(2, "dd/mm/yyyy");                // DisplayName(): "{Date}"
//   Cursor.insertText(QString(QChar::ObjectReplacementCharacter), Item.ToCharFormat(RunFormat));
//
//   QByteArray Rtf; QString Error;
//   if (!TbfwRVFunctionItemInfo::ExportDocumentStream(Blob, StylesXML, 1, Rtf, &Error)) ...
#include "documents/ubfwVarFunc.h"
#include "platform/rtl/rtlClasses.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextObjectInterface>
#include <QVariant>

class QTextDocument;

class TbfwRVFunctionItemInfo
{
public:
  // Data entries.
  static constexpr int idxFunctionID = 0, idxDisplayFormat = 2, idxOptionen = 3, idxParam1 = 10, idxParam2 = 11,
                       idxParam3 = 12;
  // Stored forms of ExportDocumentStream.
  static constexpr int fmtStored = 0, fmtRTF = 1;

  explicit TbfwRVFunctionItemInfo(TbfwVarFunctions *ARegistry = bfwVarFunctions());
  // The field of that format (data, name); the display name is recomputed.
  explicit TbfwRVFunctionItemInfo(const QTextCharFormat &AFormat, TbfwVarFunctions *ARegistry = bfwVarFunctions());

  // The data entry named by the decimal AIndex; empty when missing.
  QString GetByIndex(int AIndex) const;
  // Sets the entry (an empty value removes it) and recomputes the display
  // name.
  void SetByIndex(int AIndex, const QString &AValue);

  QString FunctionID() const { return GetByIndex(idxFunctionID); }
  QString DisplayFormat() const { return GetByIndex(idxDisplayFormat); }
  QString Optionen() const { return GetByIndex(idxOptionen); }
  QString Param1() const { return GetByIndex(idxParam1); }
  QString Param2() const { return GetByIndex(idxParam2); } // kept, not used
  QString Param3() const { return GetByIndex(idxParam3); }
  const TStringList &Data() const { return FData; }
  void SetData(const TStringList &AData);
  const QString &DisplayName() const { return FDisplayName; }
  QString ItemName;

  // The field's value now: empty; the variable of entry "0" produces it
  // with format "2", options "3" and the whole data list as parameters. A
  // provider that raises gives empty text and a line on the debug channel.
  void GetFieldText(QString &AText) const;
  QString FieldText() const;

  // "{Field Error}" for a missing or unknown GUID; else "{" + name, the
  // parameter's lookup text or free text in double quotes (or
  // " (Parameter not found)"), "}".
  static QString DisplayNameOf(const TStringList &AData, TbfwVarFunctions *ARegistry = bfwVarFunctions());

  // ABase (a run's format: style, own properties) as this field's format.
  QTextCharFormat ToCharFormat(const QTextCharFormat &ABase) const;

  // Replaces every field of the document, in tables too, by its value: the
  // value's lines (split at CR LF, CR, LF) joined by line breaks, in the
  // field's run format; an empty value removes the field.
  static void ResolveFields(QTextDocument &ADocument, TbfwVarFunctions *ARegistry = bfwVarFunctions());

  // Loads a stored document (our form, RTF or HTML; Null or empty: an
  // empty document) off screen, restyles it from the repository AStyleXML
  // when that is not empty, resolves its fields and writes it in AFormat
  // (fmtStored or fmtRTF) into AStream. False, with the reason, for bytes
  // it cannot read; the stored document is not changed.
  static bool ExportDocumentStream(const QVariant &AField, const QString &AStyleXML, int AFormat,
                                   QByteArray &AStream, QString *AError = nullptr);

private:
  void Refresh() { FDisplayName = DisplayNameOf(FData, FRegistry); }

  TbfwVarFunctions *FRegistry;
  TStringList FData;
  QString FDisplayName;
};

// Draws field items as labels in the run's font, silver where the caret is.
// One painter serves every document; Install puts it on a document's
// layout, SetCaretPosition tells it where the caret is.
class TbfwRVFunctionItemPainter : public QObject, public QTextObjectInterface
{
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
public:
  static TbfwRVFunctionItemPainter *Instance();
  static void Install(QTextDocument *ADocument);
  static void SetCaretPosition(QTextDocument *ADocument, int APosition);

  QSizeF intrinsicSize(QTextDocument *ADoc, int APosInDocument, const QTextFormat &AFormat) override;
  void drawObject(QPainter *APainter, const QRectF &ARect, QTextDocument *ADoc, int APosInDocument,
                  const QTextFormat &AFormat) override;
};

// Sets the painter up once at start-up (the editors install it on their
// documents).
void RegisterRVFunctionItem();

class TRichTextDocumentFormat;
// After a failed Load: which cap a refused document passed goes to the
// debug channel ("documents"); the user sees only LastError.
void DebugRefusedDocument(const TRichTextDocumentFormat &AFormat);
