/*
 * Keeps a field item's data list and its display name in step, turns a field's character format
 * back into an item, and replaces fields in documents by their current values. Every setter ends
 * in Refresh, so DisplayNameOf runs on each change. ToCharFormat then writes the data list and
 * that name into the format that the layout and the painter read. ResolveFields first collects
 * every field character, then computes all values in document order, then edits from the end
 * backwards. The painter is one shared object registered per document layout; the caret position
 * is kept as a document property that it reads while drawing.
 */
#include "documents/ubfwRVFunctionItemInfo.h"

#include "documents/ubfwRichViewStyle.h"
#include "documents/ubfwTextStyles.h"
#include "framework/ubfwDebug.h"
#include "platform/richtext/rtxDocument.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxFieldObject.h"
#include "platform/richtext/rtxRTFWriter.h"
#include "platform/richtext/rtxRunText.h"
#include "platform/rtl/rtlGuid.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace {

// Name of a dynamic property on the QTextDocument. SetCaretPosition writes it and drawObject reads
// it, so both must use this same key.
const char *const kCaretProperty = "bfwFieldCaretPosition";

// Returns the registry index for the GUID text, with blanks trimmed first. Gives -1 when the text
// parses to a null GUID or when there is no registry.
int FindFunction(const QString &AID, TbfwVarFunctions *ARegistry)
{
  const QUuid id = StringToGUID(AID.trimmed());
  return id.isNull() || !ARegistry ? -1 : ARegistry->Find(id);
}

} // namespace

// Refresh runs at once, so DisplayName is set even before any data is given.
TbfwRVFunctionItemInfo::TbfwRVFunctionItemInfo(TbfwVarFunctions *ARegistry) : FRegistry(ARegistry) { Refresh(); }

TbfwRVFunctionItemInfo::TbfwRVFunctionItemInfo(const QTextCharFormat &AFormat, TbfwVarFunctions *ARegistry)
    : FRegistry(ARegistry), FData(RichTextField::Data(AFormat))
{
  // FData was already read from the format in the initializer; Refresh follows, so the name
  // matches that data.
  ItemName = AFormat.stringProperty(RichTextField::ItemNameProperty);
  Refresh();
}

// Entries are keyed by the decimal text of the index, so index 10 reads the entry named "10".
QString TbfwRVFunctionItemInfo::GetByIndex(int AIndex) const { return FData.Values(QString::number(AIndex)); }

void TbfwRVFunctionItemInfo::SetByIndex(int AIndex, const QString &AValue)
{
  FData.SetValues(QString::number(AIndex), AValue);
  // Every data change goes through Refresh, so the label the painter draws follows the data.
  Refresh();
}

void TbfwRVFunctionItemInfo::SetData(const TStringList &AData)
{
  FData.Assign(AData);
  Refresh();
}

QString TbfwRVFunctionItemInfo::DisplayNameOf(const TStringList &AData, TbfwVarFunctions *ARegistry)
{
  // Entry "0" holds the function's GUID text. An unknown or unparsable GUID gives the error label,
  // with no parameter text.
  const int index = FindFunction(AData.Values(QStringLiteral("0")), ARegistry);
  if (index < 0)
    return QStringLiteral("{Field Error}");
  const TbfwVarFunction *f = ARegistry->GetItem(index);
  QString r = QLatin1Char('{') + f->Name;
  // Only the first declared parameter is shown, and its value is read under VarFuncParamName(),
  // not under a fixed index.
  if (f->Parameters.Count() > 0) {
    TbfwVarFunctionParameter *p = f->Parameters.Items(0);
    const QString value = AData.Values(VarFuncParamName());
    if (p->DataType == vftString) {
      r += QStringLiteral(" \"") + value + QLatin1Char('"');
    } else {
      // For non-string parameters the stored value is a lookup key. For example, value "2" with a
      // lookup line "2=Monthly" appends "Monthly" in quotes. An empty value, or a key missing from
      // the list, gives the not-found note.
      const int line = p->HasLookupValues() && !value.isEmpty() ? p->LookupValues().IndexOfName(value) : -1;
      if (line >= 0)
        r += QStringLiteral(" \"") + p->LookupValues().ValueFromIndex(line) + QLatin1Char('"');
      else
        r += QStringLiteral(" (Parameter not found)");
    }
  }
  return r + QLatin1Char('}');
}

void TbfwRVFunctionItemInfo::GetFieldText(QString &AText) const
{
  // Cleared first, so every early return leaves empty text.
  AText.clear();
  try {
    const int index = FindFunction(FunctionID(), FRegistry);
    if (index < 0)
      return;
    bool ok = false;
    // Options that are missing or not a whole number count as 0.
    int options = Optionen().trimmed().toInt(&ok);
    if (!ok)
      options = 0;
    // The provider receives the whole data list, so it can read its own entries such as "10".
    AText = FRegistry->GetItem(index)->GetText(DisplayFormat(), options, FData);
  } catch (const std::exception &e) {
    AText.clear();
    bfwDebug().Write(dlWarning,
                     QStringLiteral("Feld %1: %2").arg(FunctionID(), QString::fromUtf8(e.what())),
                     QStringLiteral("documents"));
  } catch (...) {
    AText.clear();
    bfwDebug().Write(dlWarning, QStringLiteral("Feld %1: unbekannter Fehler").arg(FunctionID()),
                     QStringLiteral("documents"));
  }
}

QString TbfwRVFunctionItemInfo::FieldText() const
{
  QString s;
  GetFieldText(s);
  return s;
}

QTextCharFormat TbfwRVFunctionItemInfo::ToCharFormat(const QTextCharFormat &ABase) const
{
  // Starts from RichTextField::PlainFormat of the run's format, then marks it as the field object
  // type so the registered painter draws it.
  QTextCharFormat f = RichTextField::PlainFormat(ABase);
  f.setObjectType(RichTextField::ObjectType);
  f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
  // The data list and the label travel inside the format. The painter reads only the display text;
  // the constructor that takes a format reads the data back.
  f.setProperty(RichTextField::DataProperty, FData.Items());
  f.setProperty(RichTextField::DisplayTextProperty, FDisplayName);
  if (!ItemName.isEmpty())
    f.setProperty(RichTextField::ItemNameProperty, ItemName);
  return f;
}

void TbfwRVFunctionItemInfo::ResolveFields(QTextDocument &ADocument, TbfwVarFunctions *ARegistry)
{
  struct TFound
  {
    int Position;
    QTextCharFormat Format;
    QString Text;
  };
  // Each character position with a field format gets its own entry, so a fragment of three
  // adjacent field characters yields three replacements.
  std::vector<TFound> found;
  for (QTextBlock b = ADocument.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat cf = f.charFormat();
      if (RichTextField::IsField(cf))
        for (int i = 0; i < f.length(); ++i)
          found.push_back({f.position() + i, cf, QString()});
    }
  if (found.empty())
    return;
  // Values in reading order, as the fields come in the document.
  for (TFound &f : found) {
    // A fresh item is built from each stored format, so the value comes from the stored data and
    // not from the label saved with it.
    QString text = TbfwRVFunctionItemInfo(f.Format, ARegistry).FieldText();
    MakeRunText(text);
    f.Text = text;
  }
  // From the end, so the positions before stay valid.
  QTextCursor c(&ADocument);
  // One edit block makes all replacements a single undo step.
  c.beginEditBlock();
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    c.setPosition(it->Position);
    // Selects exactly the one character that stands for the field.
    c.setPosition(it->Position + 1, QTextCursor::KeepAnchor);
    if (it->Text.isEmpty())
      c.removeSelectedText();
    else
      c.insertText(it->Text, RichTextField::PlainFormat(it->Format));
  }
  c.endEditBlock();
}

bool TbfwRVFunctionItemInfo::ExportDocumentStream(const QVariant &AField, const QString &AStyleXML, int AFormat,
                                                  QByteArray &AStream, QString *AError)
{
  AStream.clear();
  // An invalid or null variant loads as empty bytes.
  const QByteArray data = AField.isValid() && !AField.isNull() ? AField.toByteArray() : QByteArray();
  TRichTextDocument doc;
  TbfwRichViewStyle sheet;
  // Restyling happens only for non-blank style XML. Without it the default sheet is still passed
  // to Load and to the writers.
  const bool restyle = !AStyleXML.trimmed().isEmpty();
  if (restyle) {
    TbfwTextStylesRepository repository;
    repository.LoadFromXML(AStyleXML);
    sheet.LoadFromRepository(repository);
  }
  TRichTextDocumentFormat format;
  format.DefaultStyleName = GUIDToString(bfwDefaultTextStyleDef(dtStandard).ID);
  if (!format.Load(data, doc, &sheet)) {
    // The detail goes to the debug channel and the short reason to AError; AStream stays empty
    // because it was cleared first.
    DebugRefusedDocument(format);
    if (AError)
      *AError = format.LastError();
    return false;
  }
  // Applied after loading, so the loaded paragraphs take the repository's style definitions.
  if (restyle)
    sheet.ApplyToDocument(doc);
  ResolveFields(doc);
  // Any AFormat other than fmtRTF writes the stored form.
  AStream = AFormat == fmtRTF ? TbfwRTFWriter(&sheet).Write(doc) : TRichTextDocumentFormat::Save(doc, &sheet);
  return true;
}

// ----------------------------------------------------------------- painter

TbfwRVFunctionItemPainter *TbfwRVFunctionItemPainter::Instance()
{
  // A function-local static, created on the first call and shared by all documents.
  static TbfwRVFunctionItemPainter painter;
  return &painter;
}

void TbfwRVFunctionItemPainter::Install(QTextDocument *ADocument)
{
  // Needed once per document; without it that layout has no handler for the field object type.
  ADocument->documentLayout()->registerHandler(RichTextField::ObjectType, Instance());
}

void TbfwRVFunctionItemPainter::SetCaretPosition(QTextDocument *ADocument, int APosition)
{
  // A document that never had the property reads as 0.
  const int old = ADocument->property(kCaretProperty).toInt();
  if (old == APosition)
    return;
  ADocument->setProperty(kCaretProperty, APosition);
  // Repaint the fields the caret leaves and enters.
  for (int p : {old - 1, old, APosition - 1, APosition}) {
    // A caret at position P touches the objects at P-1 and P, so both the old pair and the new
    // pair are checked. For example, moving from 5 to 9 checks 4, 5, 8 and 9; positions outside
    // the document are skipped.
    if (p < 0 || p >= ADocument->characterCount())
      continue;
    QTextCursor c(ADocument);
    c.setPosition(p);
    c.setPosition(p + 1, QTextCursor::KeepAnchor);
    // Only field characters are marked dirty, which forces their relayout and repaint.
    if (RichTextField::IsField(c.charFormat()))
      ADocument->markContentsDirty(p, 1);
  }
}

QSizeF TbfwRVFunctionItemPainter::intrinsicSize(QTextDocument *ADoc, int, const QTextFormat &AFormat)
{
  const QTextCharFormat cf = AFormat.toCharFormat();
  const QFontMetricsF fm(cf.font(), ADoc ? ADoc->documentLayout()->paintDevice() : nullptr);
  // The width is the label's advance plus 2 pixels, leaving one pixel on each side of the 1-pixel
  // left offset used in drawObject.
  return QSizeF(fm.horizontalAdvance(cf.stringProperty(RichTextField::DisplayTextProperty)) + 2, fm.height());
}

void TbfwRVFunctionItemPainter::drawObject(QPainter *APainter, const QRectF &ARect, QTextDocument *ADoc,
                                           int APosInDocument, const QTextFormat &AFormat)
{
  const QTextCharFormat cf = AFormat.toCharFormat();
  const int caret = ADoc ? ADoc->property(kCaretProperty).toInt() : -1;
  // Highlighted when the caret stands just before or just after the object.
  if (caret == APosInDocument || caret == APosInDocument + 1)
    APainter->fillRect(ARect, QColor(192, 192, 192));
  APainter->save();
  APainter->setFont(cf.font());
  // A label without its own foreground brush is drawn in black.
  APainter->setPen(cf.hasProperty(QTextFormat::ForegroundBrush) ? cf.foreground().color() : QColor(Qt::black));
  // The label sits on the line's baseline like the text around it.
  const QFontMetricsF fm(cf.font(), ADoc ? ADoc->documentLayout()->paintDevice() : nullptr);
  APainter->drawText(QPointF(ARect.left() + 1, ARect.bottom() - fm.descent()),
                     cf.stringProperty(RichTextField::DisplayTextProperty));
  APainter->restore();
}

// Only creates the shared painter; each document still needs Install.
void RegisterRVFunctionItem() { TbfwRVFunctionItemPainter::Instance(); }

void DebugRefusedDocument(const TRichTextDocumentFormat &AFormat)
{
  // Nothing is logged when the format gives no detail.
  if (!AFormat.LastErrorDetail().isEmpty())
    bfwDebug().Write(dlWarning, QStringLiteral("Dokument nicht gelesen: ") + AFormat.LastErrorDetail(),
                     QStringLiteral("documents"));
}
