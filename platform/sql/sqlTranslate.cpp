/*
 * Rewrites SQL Server texts for SQLite by splitting them into tokens (words, numbers, literals,
 * quoted names, parentheses, blanks and comments as blanks, other characters), editing token texts
 * in place and collecting extra text to insert before given tokens, then joining it all again.
 * Limits from "TOP n" wait on a stack keyed by parenthesis depth until the end of their select is
 * reached. The dialect builders below are plain string helpers that do not tokenize.
 */
#include "sqlTranslate.h"

#include "sqlCollation.h"

#include <vector>

namespace {

enum TTokKind { tkWord, tkNumber, tkString, tkQuoted, tkOpen, tkClose, tkSpace, tkOther };

struct TTok
{
  TTokKind Kind;
  QString Text;
};

bool IsWordChar(QChar C)
{
  return C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('@') || C == QLatin1Char('#');
}

// Joining the texts of the returned tokens gives S back unchanged; an unclosed literal, quoted
// name or block comment runs to the end of S.
std::vector<TTok> Tokenize(const QString &S)
{
  std::vector<TTok> r;
  qsizetype i = 0;
  const qsizetype n = S.size();
  while (i < n) {
    const QChar c = S[i];
    qsizetype j = i + 1;
    TTokKind k;
    if (c.isSpace()) {
      while (j < n && S[j].isSpace())
        ++j;
      k = tkSpace;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
               c == QLatin1Char('`')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
      // Doubled closing characters stand for themselves.
      while (j < n) {
        if (S[j] == close) {
          // In "'it''s'" the doubled quote is skipped, so the whole literal is one token; inside
          // brackets "]]" is not taken as an escape.
          if (j + 1 < n && S[j + 1] == close && close != QLatin1Char(']')) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      k = c == QLatin1Char('\'') ? tkString : tkQuoted;
    } else if (c == QLatin1Char('-') && i + 1 < n && S[i + 1] == QLatin1Char('-')) {
      while (j < n && S[j] != QLatin1Char('\n'))
        ++j;
      k = tkSpace;
    } else if (c == QLatin1Char('/') && i + 1 < n && S[i + 1] == QLatin1Char('*')) {
      j = S.indexOf(QStringLiteral("*/"), i + 2);
      j = j < 0 ? n : j + 2;
      k = tkSpace;
    } else if (c.isDigit()) {
      // A run like "1.5.2" becomes one number token.
      while (j < n && (S[j].isDigit() || S[j] == QLatin1Char('.')))
        ++j;
      k = tkNumber;
    } else if (IsWordChar(c)) {
      while (j < n && IsWordChar(S[j]))
        ++j;
      k = tkWord;
    } else if (c == QLatin1Char('(')) {
      k = tkOpen;
    } else if (c == QLatin1Char(')')) {
      k = tkClose;
    } else {
      k = tkOther;
    }
    r.push_back({k, S.mid(i, j - i)});
    i = j;
  }
  return r;
}

bool IsWord(const TTok &T, const char *AWord)
{
  return T.Kind == tkWord && T.Text.compare(QLatin1String(AWord), Qt::CaseInsensitive) == 0;
}

// Index of the next token that is not blank or a comment, -1 when there is none.
int NextSolid(const std::vector<TTok> &T, int I)
{
  for (++I; I < int(T.size()); ++I)
    if (T[size_t(I)].Kind != tkSpace)
      return I;
  return -1;
}

int PrevSolid(const std::vector<TTok> &T, int I)
{
  for (--I; I >= 0; --I)
    if (T[size_t(I)].Kind != tkSpace)
      return I;
  return -1;
}

} // namespace

// Example: "(SELECT TOP 2 x FROM t)": the select is seen at depth 1, the ")" at depth 1 takes its
// limit, giving "(SELECT x FROM t LIMIT 2)".
QString SQLiteFromMSSQL(const QString &ASQL)
{
  std::vector<TTok> t = Tokenize(ASQL);
  // Limits waiting for the end of their select, by parenthesis depth.
  std::vector<std::pair<int, QString>> pending;
  // Text to insert before token i (a closing parenthesis or the end).
  std::vector<QString> before(t.size() + 1);
  int depth = 0;
  for (int i = 0; i < int(t.size()); ++i) {
    TTok &k = t[size_t(i)];
    if (k.Kind == tkOpen)
      ++depth;
    else if (k.Kind == tkClose) {
      while (!pending.empty() && pending.back().first == depth) {
        before[size_t(i)] += QStringLiteral(" LIMIT ") + pending.back().second;
        pending.pop_back();
      }
      --depth;
    } else if (k.Kind == tkOther && k.Text == QLatin1String(";")) {
      // A limit belongs to its own statement, not to the last one of the text.
      const int at = PrevSolid(t, i) + 1;
      while (!pending.empty() && pending.back().first == depth) {
        before[size_t(at)] += QStringLiteral(" LIMIT ") + pending.back().second;
        pending.pop_back();
      }
    } else if (IsWord(k, "SELECT")) {
      const int top = NextSolid(t, i);
      if (top >= 0 && IsWord(t[size_t(top)], "TOP")) {
        const int num = NextSolid(t, top);
        if (num >= 0 && t[size_t(num)].Kind == tkNumber) {
          pending.push_back({depth, t[size_t(num)].Text});
          // Drop "TOP n" and the blank after it.
          for (int j = top; j <= num; ++j)
            t[size_t(j)].Text.clear();
          // Without this, "SELECT TOP 1 a" would keep a double blank after SELECT.
          if (num + 1 < int(t.size()) && t[size_t(num + 1)].Kind == tkSpace)
            t[size_t(num + 1)].Text.clear();
        }
      }
    } else if (IsWord(k, "ISNULL")) {
      const int open = NextSolid(t, i);
      if (open >= 0 && t[size_t(open)].Kind == tkOpen)
        k.Text = QStringLiteral("IFNULL");
    } else if (k.Kind == tkOther && k.Text == QLatin1String("+")) {
      const int p = PrevSolid(t, i), n = NextSolid(t, i);
      // Only a neighbouring string literal proves text concatenation; column + column stays an
      // addition.
      if ((p >= 0 && t[size_t(p)].Kind == tkString) || (n >= 0 && t[size_t(n)].Kind == tkString))
        k.Text = QStringLiteral("||");
    }
  }
  // Limits of the outermost select go before a closing semicolon.
  int end = int(t.size());
  // Skips trailing blanks and semicolons, so "SELECT TOP 1 a;" ends as "SELECT a LIMIT 1;".
  while (end > 0 && (t[size_t(end - 1)].Kind == tkSpace ||
                     (t[size_t(end - 1)].Kind == tkOther && t[size_t(end - 1)].Text == QLatin1String(";"))))
    --end;
  // Limits still pending here are appended with the most recently pushed first.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    before[size_t(end)] += QStringLiteral(" LIMIT ") + it->second;
  QString r;
  r.reserve(ASQL.size() + 16);
  for (size_t i = 0; i <= t.size(); ++i) {
    r += before[i];
    if (i < t.size())
      r += t[i].Text;
  }
  return r;
}

QString SQLConcat(TSQLDialect ADialect, const QStringList &AExpressions)
{
  return AExpressions.join(ADialect == sdSQLite ? QStringLiteral(" || ") : QStringLiteral(" + "));
}

QString SQLIfNull(const QString &AExpression, const QString &AReplacement)
{
  return QStringLiteral("COALESCE(%1, %2)").arg(AExpression, AReplacement);
}

QString SQLLimit(TSQLDialect ADialect, const QString &ASelect, int ACount)
{
  QString s = ASelect.trimmed();
  while (s.endsWith(QLatin1Char(';')))
    s.chop(1);
  if (ADialect == sdSQLite)
    return s + QStringLiteral(" LIMIT ") + QString::number(ACount);
  // SELECT [DISTINCT] TOP n ...
  qsizetype at = 6;
  const QString rest = s.mid(at).trimmed();
  if (rest.startsWith(QLatin1String("DISTINCT "), Qt::CaseInsensitive))
    at = s.indexOf(QLatin1String("DISTINCT"), 0, Qt::CaseInsensitive) + 8;
  return s.left(at) + QStringLiteral(" TOP ") + QString::number(ACount) + s.mid(at);
}

QString SQLOrderByText(TSQLDialect ADialect, const QString &AExpression, bool ADescending)
{
  QString r = AExpression;
  // Only SQLite gets an explicit collation; on SQL Server the column's own collation decides the
  // order.
  if (ADialect == sdSQLite)
    r += QStringLiteral(" COLLATE ") + GermanCollationName();
  if (ADescending)
    r += QStringLiteral(" DESC");
  return r;
}
