#pragma once
// Exceptions and small text helpers with the run-time library's rules.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <exception>

// Base of every exception the system raises for broken data; the message is
// German and meant for the user.
class Exception : public std::exception
{
public:
  explicit Exception(const QString &AMessage);
  const QString &Message() const { return FMessage; }
  const char *what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

class EConvertError : public Exception
{
public:
  using Exception::Exception;
};

// Trim, TrimLeft, TrimRight: drop blanks and control characters (code <= 32).
QString Trim(const QString &S);
QString TrimLeft(const QString &S);
QString TrimRight(const QString &S);

// The integer reader of the run-time library: optional blanks in front, an
// optional sign, decimal digits or "$"/"0x" followed by hexadecimal digits.
// False when the text is not entirely such a number or it overflows 32 bits.
bool TryStrToInt(const QString &S, int &AValue);
int StrToIntDef(const QString &S, int ADefault);

// A number text in its parts: "-12.50E3" is negative with the digits
// "1250", 2 of them before the decimal point, and the exponent 3.
struct TDecimalText
{
  bool Negative = false;
  QString Digits;        // the digits of the mantissa without the point
  int IntegerDigits = 0; // how many of them stand before the point
  int Exponent = 0;      // held within +-1,000,000
};

// The number text of the run-time library's StrToFloat: blanks and control
// characters around, an optional sign, digits with at most one
// ADecimalSeparator (".5" and "5." count), an optional exponent "E" or "e"
// with an optional sign and digits. Thousands separators, "nan", "inf" and
// anything else make it false.
bool ScanDecimalText(QStringView AText, TDecimalText &AResult, QChar ADecimalSeparator = QLatin1Char('.'));

// StrToFloat: a number text as ScanDecimalText reads it, rounded to the
// nearest double. False for other texts and for values a double cannot
// hold; NaN and infinities never come out.
bool TryStrToFloat(const QString &S, double &AValue, QChar ADecimalSeparator = QLatin1Char('.'));

// Upper and lower case of the letters A to Z only.
QString AnsiLowerAscii(const QString &S);
QString AnsiUpperAscii(const QString &S);

// Case-insensitive comparison as the platform's AnsiCompareText does it for
// sorting (locale-aware, without regard to case).
int AnsiCompareText(const QString &A, const QString &B);
bool SameText(const QString &A, const QString &B);

// Quotes S with AQuote, doubling every AQuote inside.
QString AnsiQuotedStr(const QString &S, QChar AQuote);
