#include "framework/ubfwDataConverter.h"

#include "framework/ubfwCompression.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

QString Pad(int AValue, int AWidth)
{
  return QStringLiteral("%1").arg(AValue, AWidth, 10, QLatin1Char('0'));
}

// A number of the date or time text; a non-number reads as 0.
int ReadPart(const QString &AText, int AFrom, int ALength)
{
  return StrToIntDef(AText.mid(AFrom, ALength), 0);
}

bool IsDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }

// Sign, digits with an optional "." and an optional exponent; nothing else.
bool IsPlainNumber(const QString &S)
{
  qsizetype i = 0;
  const qsizetype n = S.size();
  if (i < n && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-')))
    ++i;
  qsizetype digits = 0;
  while (i < n && IsDigit(S.at(i))) {
    ++i;
    ++digits;
  }
  if (i < n && S.at(i) == QLatin1Char('.')) {
    ++i;
    while (i < n && IsDigit(S.at(i))) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0)
    return false;
  if (i < n && (S.at(i) == QLatin1Char('e') || S.at(i) == QLatin1Char('E'))) {
    ++i;
    if (i < n && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-')))
      ++i;
    qsizetype expDigits = 0;
    while (i < n && IsDigit(S.at(i))) {
      ++i;
      ++expDigits;
    }
    if (expDigits == 0)
      return false;
  }
  return i == n;
}

QByteArray DecodeBase64(const QString &AText)
{
  // Line breaks and blanks are tolerated, as editors and mail wrap long texts.
  QByteArray bytes;
  bytes.reserve(AText.size());
  for (const QChar c : AText) {
    const ushort u = c.unicode();
    if (u == ' ' || u == '\t' || u == '\r' || u == '\n')
      continue;
    if (u > 127)
      throw EConvertError(QStringLiteral("Ungültiger Base64-Text"));
    bytes.append(char(u));
  }
  const auto result = QByteArray::fromBase64Encoding(
      bytes, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!result)
    throw EConvertError(QStringLiteral("Ungültiger Base64-Text"));
  return result.decoded;
}

} // namespace

QString TbfwDataConverter::DateTimeToText(TDateTime ADateTime)
{
  // No date can be read back from these; the reader then keeps its default.
  if (!std::isfinite(ADateTime) || ADateTime <= -693594.0 || ADateTime >= 2958466.0)
    return {};
  int y, mo, d, h, mi, s, ms;
  DecodeDate(ADateTime, y, mo, d);
  DecodeTime(ADateTime, h, mi, s, ms);
  QString result = Pad(y, 4) + QLatin1Char('-') + Pad(mo, 2) + QLatin1Char('-') + Pad(d, 2) +
                   QLatin1Char('T');
  // Only an exact midnight drops the time: every date-time field of the XML
  // datasets passes through here and must keep its minutes.
  if (h != 0 || mi != 0 || s != 0 || ms != 0)
    result += Pad(h, 2) + QLatin1Char(':') + Pad(mi, 2) + QLatin1Char(':') + Pad(s, 2);
  return result;
}

TDateTime TbfwDataConverter::TextToDateTimeDef(const QString &AText, TDateTime ADefault)
{
  if (AText.size() < 10)
    return ADefault;
  TDateTime result;
  if (!TryEncodeDate(ReadPart(AText, 0, 4), ReadPart(AText, 5, 2), ReadPart(AText, 8, 2), result))
    return ADefault;
  if (AText.size() >= 19) {
    TDateTime time;
    if (!TryEncodeTime(ReadPart(AText, 11, 2), ReadPart(AText, 14, 2), ReadPart(AText, 17, 2), 0,
                       time))
      return ADefault;
    // Before 1899-12-30 the time still counts forward from midnight.
    result = result < 0 ? result - time : result + time;
  }
  return result;
}

QString TbfwDataConverter::FloatToText(double AFloat)
{
  if (std::isnan(AFloat))
    return QStringLiteral("NAN");
  if (std::isinf(AFloat))
    return AFloat < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (AFloat == 0)
    return QStringLiteral("0");

  // The C library rounds correctly to 15 significant digits: d.dddddddddddddde±x.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(AFloat));
  const QString text = QString::fromLatin1(buf);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  QString digits = text.left(1) + text.mid(2, e - 2);
  const int exponent = text.mid(e + 1).toInt();
  while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
    digits.chop(1);

  QString result = AFloat < 0 ? QStringLiteral("-") : QString();
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      const int intDigits = exponent + 1;
      if (digits.size() <= intDigits)
        result += digits + QString(intDigits - digits.size(), QLatin1Char('0'));
      else
        result += digits.left(intDigits) + QLatin1Char('.') + digits.mid(intDigits);
    } else {
      result += QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
  } else {
    result += digits.left(1);
    if (digits.size() > 1)
      result += QLatin1Char('.') + digits.mid(1);
    result += QLatin1Char('E') + QString::number(exponent);
  }
  return result;
}

double TbfwDataConverter::TextToFloatDef(const QString &AText, double ADefault)
{
  const QString s = Trim(AText);
  if (!IsPlainNumber(s))
    return ADefault;
  bool ok = false;
  const double v = QLocale::c().toDouble(s, &ok);
  if (!ok || !std::isfinite(v))
    return ADefault;
  return v;
}

QString TbfwDataConverter::StreamToText(const QByteArray &AData, bool ACompressStream)
{
  if (AData.isEmpty())
    return {};
  const QByteArray bytes = ACompressStream ? TbfwCompressionStream::Compress(AData) : AData;
  return QString::fromLatin1(bytes.toBase64());
}

QString TbfwDataConverter::StreamToText(QIODevice *AStream, bool ACompressStream)
{
  if (!AStream || !AStream->isReadable())
    return {};
  if (!AStream->isSequential())
    AStream->seek(0);
  return StreamToText(AStream->readAll(), ACompressStream);
}

int TbfwDataConverter::TextToStream(const QString &AText, QByteArray &AData, bool ACompressStream)
{
  AData.clear();
  QByteArray bytes = DecodeBase64(AText);
  // The declared size of a compressed stream is checked before allocation.
  AData = ACompressStream && !bytes.isEmpty() ? TbfwCompressionStream::UnCompress(bytes) : bytes;
  return int(qMin<qsizetype>(AData.size(), std::numeric_limits<int>::max()));
}

int TbfwDataConverter::TextToStream(const QString &AText, QIODevice *AStream, bool ACompressStream)
{
  if (!AStream)
    return 0;
  if (auto *buffer = qobject_cast<QBuffer *>(AStream)) {
    buffer->buffer().clear();
    buffer->seek(0);
  } else if (auto *file = qobject_cast<QFileDevice *>(AStream)) {
    file->resize(0);
    file->seek(0);
  } else if (!AStream->isSequential()) {
    AStream->seek(0);
  }
  QByteArray data;
  TextToStream(AText, data, ACompressStream);
  const qint64 written = AStream->write(data);
  // Ready to be read from the start, as callers load the stream next.
  if (!AStream->isSequential())
    AStream->seek(0);
  return int(std::clamp<qint64>(written, -1, std::numeric_limits<int>::max()));
}
