#pragma once
// Field items in rich-text documents: one inline object character whose
// character format says which value the field stands for. The format
// carries the field's data list (name=value lines), the text shown in the
// editor and the item's name, beside the run properties and the text style
// of any run. The document layer gives the data its meaning and draws the
// label; this header is what the stored format and the writers need.
//
//   QTextCharFormat f = Sheet.CharFormat(Standard);
//   f.setObjectType(RichTextField::ObjectType);
//   f.setProperty(RichTextField::DataProperty, QStringList{"0={...}"});
//   Cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
#include <QStringList>
#include <QTextFormat>

namespace RichTextField {

constexpr int ObjectType = QTextFormat::UserObject + 2230;
constexpr int DataProperty = QTextFormat::UserProperty + 0x7B0;        // QStringList
constexpr int DisplayTextProperty = QTextFormat::UserProperty + 0x7B1; // QString
constexpr int ItemNameProperty = QTextFormat::UserProperty + 0x7B2;    // QString

inline bool IsField(const QTextFormat &AFormat)
{
  return AFormat.isCharFormat() && AFormat.objectType() == ObjectType;
}

inline QStringList Data(const QTextFormat &AFormat)
{
  return AFormat.property(DataProperty).toStringList();
}

// The field's properties off a copy of its format: what is left is the
// format of a plain run in the same style.
inline QTextCharFormat PlainFormat(QTextCharFormat AFormat)
{
  AFormat.clearProperty(QTextFormat::ObjectType);
  AFormat.clearProperty(DataProperty);
  AFormat.clearProperty(DisplayTextProperty);
  AFormat.clearProperty(ItemNameProperty);
  return AFormat;
}

} // namespace RichTextField
