#pragma once
// Exceptions and small text helpers with the run-time library's rules.
#include <QByteArray>
#include <QString>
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

// Upper and lower case of the letters A to Z only.
QString AnsiLowerAscii(const QString &S);
QString AnsiUpperAscii(const QString &S);

// Case-insensitive comparison as the platform's AnsiCompareText does it for
// sorting (locale-aware, without regard to case).
int AnsiCompareText(const QString &A, const QString &B);
bool SameText(const QString &A, const QString &B);

// Quotes S with AQuote, doubling every AQuote inside.
QString AnsiQuotedStr(const QString &S, QChar AQuote);
