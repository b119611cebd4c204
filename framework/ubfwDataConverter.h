#pragma once
// Locale-independent text for dates, floating-point numbers and streams, as
// the stored options, XML datasets and connection lists write them.
#include "platform/rtl/rtlDateTime.h"

#include <QByteArray>
#include <QString>

class QIODevice;

class TbfwDataConverter
{
public:
  // "2024-01-31T" at exactly midnight, else "2024-01-31T13:05:09".
  static QString DateTimeToText(TDateTime ADateTime);
  // Reads "yyyy-mm-dd" and an optional "Thh:nn:ss"; ADefault for a text that
  // is too short or gives no valid date or time.
  static TDateTime TextToDateTimeDef(const QString &AText, TDateTime ADefault);

  // 15 significant digits, "." as decimal point, no thousands separators;
  // scientific notation ("1.5E-7") outside 0.00001 .. 15 integer digits.
  static QString FloatToText(double AFloat);
  static double TextToFloatDef(const QString &AText, double ADefault);

  // The whole stream from position 0 as Base64, optionally compressed first;
  // an empty stream gives an empty text.
  static QString StreamToText(QIODevice *AStream, bool ACompressStream);
  static QString StreamToText(const QByteArray &AData, bool ACompressStream);
  // Empties AStream and writes the decoded (and, with ACompressStream,
  // decompressed) bytes into it; returns the number of bytes written.
  // Raises EConvertError for text that is no Base64 and ECorruptFile for a
  // broken compressed stream; AStream then stays empty.
  static int TextToStream(const QString &AText, QIODevice *AStream, bool ACompressStream);
  static int TextToStream(const QString &AText, QByteArray &AData, bool ACompressStream);
};

// Short name that callers use for the same operations.
class conv : public TbfwDataConverter
{
};
