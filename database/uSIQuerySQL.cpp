// The SQL text helpers of uSIQuery: a filter condition into a SELECT
// statement, and the source expression of a result column. Keywords are
// found in a copy upper-cased with UpperSameLength, whose positions are
// those of the text.
#include "database/uSIQuery.h"
#include "framework/ubfwStrings.h"

namespace {

// The set is wider than IsQueryWordChar further down: '.', '[', ']' and '"' also count here, so a
// hit inside a qualified or quoted name such as "t.Where" or "[Order]" is not taken as a keyword.
bool IsWordChar(QChar C)
{
  // Parts of names: a keyword next to one of these is part of a name
  // ("SOMEWHERE", "t.Where", "[Order]", "@where").
  return C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('@') || C == QLatin1Char('#') ||
         C == QLatin1Char('$') || C == QLatin1Char('.') || C == QLatin1Char('[') || C == QLatin1Char(']') ||
         C == QLatin1Char('"');
}

// AStart is 0-based. The ALength characters from it form a whole word when neither the character
// before them nor the one behind them is a word character. The start and the end of the text count
// as boundaries.
bool IsWordAt(const QString &AText, qsizetype AStart, qsizetype ALength)
{
  if (AStart > 0 && IsWordChar(AText.at(AStart - 1)))
    return false;
  const qsizetype end = AStart + ALength;
  if (end < AText.size() && IsWordChar(AText.at(end)))
    return false;
  return true;
}

// "SELECT", then "DISTINCT"/"ALL" and "TOP n": where the first select item
// starts (0-based), or -1 when the text does not start with SELECT.
qsizetype FirstItemStart(const QString &AUpper)
{
  qsizetype i = 0;
  auto skipBlanks = [&] {
    while (i < AUpper.size() && AUpper.at(i).isSpace())
      ++i;
  };
  // Matches only the upper-case AWord, so AUpper must already be upper-cased. On a match, i moves
  // past the word and the blanks behind it; otherwise i stays where it was.
  auto word = [&](const char *AWord) {
    const QString w = QLatin1String(AWord);
    if (AUpper.mid(i, w.size()) == w && IsWordAt(AUpper, i, w.size())) {
      i += w.size();
      skipBlanks();
      return true;
    }
    return false;
  };
  skipBlanks();
  if (!word("SELECT"))
    return -1;
  // DISTINCT and ALL exclude each other, so ALL is tried only when DISTINCT is absent.
  if (!word("DISTINCT"))
    word("ALL");
  // TOP takes either a count in parentheses, skipped to its closing parenthesis (to the end when
  // there is none), or a bare token up to the next blank. Example: "SELECT DISTINCT TOP 10 a, b"
  // returns 23, the index of "a".
  if (word("TOP")) {
    if (i < AUpper.size() && AUpper.at(i) == QLatin1Char('(')) {
      const qsizetype close = AUpper.indexOf(QLatin1Char(')'), i);
      i = close < 0 ? AUpper.size() : close + 1;
    } else
      while (i < AUpper.size() && !AUpper.at(i).isSpace())
        ++i;
    skipBlanks();
    word("PERCENT");
  }
  return i;
}

// Plain search for ANeedle as a whole word, before ALimit (0-based; -1 when
// not found).
qsizetype IndexOfWord(const QString &AText, const QString &ANeedle, qsizetype ALimit, bool ACheckEnd = true)
{
  // Hits come in ascending order, so the first one at or past ALimit ends the search. A needle
  // starting with '.' skips the start test because its dot follows a table name. ACheckEnd false
  // is for needles whose last character (',' or '=') already closes them.
  qsizetype from = 0;
  for (;;) {
    const qsizetype i = AText.indexOf(ANeedle, from);
    if (i < 0 || i >= ALimit)
      return -1;
    const bool startOk = i == 0 || !IsWordChar(AText.at(i - 1)) || ANeedle.startsWith(QLatin1Char('.'));
    const qsizetype end = i + ANeedle.size();
    const bool endOk = !ACheckEnd || end >= AText.size() || !IsWordChar(AText.at(end));
    if (startOk && endOk)
      return i;
    from = i + 1;
  }
}

} // namespace

// PosTextOutsideBrackets returns 1-based positions, hence p - 1 for IsWordAt. Each pass masks one
// hit, so there are at most as many passes as hits. Example: "SOMEWHERE x WHERE y" first finds the
// WHERE inside SOMEWHERE, masks it, then returns 13.
int PosKeywordOutsideBrackets(const QString &AKeyword, const QString &AText)
{
  const QString key = AKeyword.trimmed();
  if (key.isEmpty())
    return 0;
  // Hits that are part of a longer name are masked out and the search
  // repeated; the mask keeps every position and holds no bracket or quote.
  QString text = AText;
  for (;;) {
    const int p = PosTextOutsideBrackets(key, text);
    if (p == 0)
      return 0;
    if (IsWordAt(text, p - 1, key.size()))
      return p;
    for (qsizetype k = 0; k < key.size(); ++k)
      text[p - 1 + k] = QLatin1Char('~');
  }
}

// This is a plain substring test on the upper-cased text. "SELECT" needs its trailing blank and
// the aggregates their opening parenthesis, so names such as SelectedItem or Summe stay plain.
bool IsPlainFieldExpression(const QString &AText)
{
  const QString u = AText.toUpper();
  return !u.contains(QLatin1String("SELECT ")) && !u.contains(QLatin1String("COUNT(")) &&
         !u.contains(QLatin1String("SUM("));
}

// Keywords are searched in upper, whose 1-based positions equal those of ASQL. A blank filter
// leaves ASQL unchanged.
void AddSQLFilter(QString &ASQL, const QString &AFilter, int AMode)
{
  if (AFilter.trimmed().isEmpty())
    return;
  const QString upper = UpperSameLength(ASQL);
  const int u = PosKeywordOutsideBrackets(QStringLiteral("UNION"), upper);
  // The text is split at the first UNION outside brackets. The right part may hold more UNIONs and
  // is handled by the same recursive call, so every part gets the filter. mid skips the five
  // letters of UNION and the one character behind them.
  if (u > 0) {
    QString left = ASQL.left(u - 1);
    QString right = ASQL.mid(u - 1 + 6);
    AddSQLFilter(left, AFilter, AMode);
    AddSQLFilter(right, AFilter, AMode);
    ASQL = left + QStringLiteral("\r\n UNION \r\n") + right;
    return;
  }
  // The condition must end before the first of ORDER BY, HAVING and GROUP BY; e is that position.
  const int w = PosKeywordOutsideBrackets(QStringLiteral("WHERE"), upper);
  int e = 0;
  for (const char *k : {"ORDER BY", "HAVING", "GROUP BY"}) {
    const int p = PosKeywordOutsideBrackets(QLatin1String(k), upper);
    if (p > 0 && (e == 0 || p < e))
      e = p;
  }
  // With none of them the filter goes at the end: one blank is appended and e points just past it.
  // The positions in upper before it are still valid.
  if (e == 0) {
    ASQL += QLatin1Char(' ');
    e = int(ASQL.size()) + 1;
  }
  const QString join = AMode == 1 ? QStringLiteral(") OR (") : QStringLiteral(") AND (");
  // With a WHERE before e, the closing part is inserted at e first and " ( " behind WHERE second,
  // so the first insertion does not shift e. On "SELECT * FROM t WHERE b=2 ORDER BY c": w = 17 and
  // e = 27, so ") AND (f) " goes to index 26 and " ( " to index 21. Otherwise a new WHERE goes in
  // before e.
  if (w > 0 && w < e) {
    ASQL.insert(e - 1, join + AFilter + QStringLiteral(") "));
    ASQL.insert(w - 1 + 5, QStringLiteral(" ( "));
  } else
    ASQL.insert(e - 1, QStringLiteral(" WHERE (") + AFilter + QStringLiteral(") "));
}

// APos is 1-based, and only the text before it is searched. A comma wins over a blank, so "x, a+b"
// gives the position right behind the comma, blank included; callers trim.
int FindSQLExpressionStart(const QString &ASQL, int APos)
{
  const QString before = ASQL.left(APos - 1);
  const int comma = PosCharOutsideBrackets(QLatin1Char(','), before, true);
  if (comma > 0)
    return comma + 1;
  const int blank = PosCharOutsideBrackets(QLatin1Char(' '), before, true);
  if (blank > 0)
    return blank + 1;
  return 1;
}

// The smaller position when both a comma and FROM are found, the one found when only one is (qMax
// against 0), else the whole rest. Example: "a+b AS X, c FROM t" from 1 has the comma at 9 and
// FROM at 13, giving length 8, "a+b AS X".
int FindSQLExpressionLength(const QString &ASQL, int APos)
{
  const QString rest = ASQL.mid(APos - 1);
  const int comma = PosCharOutsideBrackets(QLatin1Char(','), rest);
  const int from = PosKeywordOutsideBrackets(QStringLiteral("FROM"), rest);
  int end = 0;
  if (comma > 0 && from > 0)
    end = qMin(comma, from);
  else
    end = qMax(comma, from);
  return end > 0 ? end - 1 : int(rest.size());
}

// Three forms are tried in turn, only in the select list before the first FROM outside brackets:
// AS alias, = alias, then a qualified name. The first non-empty expression is returned, else
// AColumn unchanged.
QString GetSQLColumnSource(const QString &ASQL, const QString &AColumn)
{
  QString s = ASQL.trimmed();
  // CR LF becomes two blanks, so s keeps its length and its upper-case copy t has the same
  // positions. Matches are found in t but cut from s, which keeps the original case.
  s.replace(QLatin1String("\r\n"), QLatin1String("  "));
  const QString t = UpperSameLength(s);
  const QString c = UpperSameLength(AColumn.trimmed());
  if (c.isEmpty())
    return AColumn;
  // Without FROM the whole text is searched.
  const int fromPos = PosKeywordOutsideBrackets(QStringLiteral("FROM"), t);
  const qsizetype limit = fromPos > 0 ? fromPos - 1 : t.size();

  // Alias form: "<expression> AS <column>".
  for (const char *as : {"AS ", "AS  ", "AS   "}) {
    // One to three blanks between AS and the column are tried. IndexOfWord checks that AS starts a
    // word and that the column ends one.
    const qsizetype p = IndexOfWord(t, QLatin1String(as) + c, limit);
    if (p < 0)
      continue;
    // p + 1 is the 1-based position of AS; subtracting one turns the result back into a 0-based
    // index.
    qsizetype start = FindSQLExpressionStart(t, int(p + 1)) - 1;
    // The first select item has no comma in front: it starts behind SELECT,
    // not at the blank in front of AS.
    if (PosCharOutsideBrackets(QLatin1Char(','), t.left(p)) == 0) {
      // Example: in "SELECT a+b AS X FROM t", AS is at index 11 with no comma before it, so the
      // last blank gives an empty item. FirstItemStart gives 7, and s.mid(7, 4) trimmed is "a+b".
      const qsizetype first = FirstItemStart(t);
      if (first >= 0 && first <= p)
        start = first;
    }
    const QString expr = s.mid(start, p - start).trimmed();
    // An empty expression makes the loop try the next spacing.
    if (!expr.isEmpty())
      return expr;
  }

  // SQL Server's alias form: "<column> = <expression>".
  for (const char *eq : {"=", " ="}) {
    // "Column=" is tried first, then "Column ="; there is no end check since '=' closes the
    // needle. Example: in "SELECT Total = a+b, c FROM t", "TOTAL =" is at 7 and behind is 14; the
    // item up to the comma is " a+b", trimmed "a+b".
    const qsizetype p = IndexOfWord(t, c + QLatin1String(eq), limit, false);
    if (p < 0)
      continue;
    const qsizetype behind = p + c.size() + qsizetype(qstrlen(eq));
    const int len = FindSQLExpressionLength(t, int(behind + 1));
    const QString expr = s.mid(behind, len).trimmed();
    if (!expr.isEmpty())
      return expr;
  }

  // Qualified form: "<table>.<column>" becomes "<table>.[<column>]".
  qsizetype p = IndexOfWord(t, QLatin1Char('.') + c + QLatin1Char(','), limit, false);
  // ".C," is tried first, a hit already closed by the next item's comma. Otherwise ".C" is
  // searched with its end checked.
  if (p < 0)
    p = IndexOfWord(t, QLatin1Char('.') + c, limit);
  if (p >= 0) {
    // The whole item around the hit is cut out, then shortened at its first blank to drop an
    // alias. Example: "SELECT p.Name N, x FROM P p" gives "p.Name N", then "p.Name", then
    // "p.[Name]".
    const int start = FindSQLExpressionStart(t, int(p + 1));
    const int len = FindSQLExpressionLength(t, start);
    QString expr = s.mid(start - 1, len).trimmed();
    const qsizetype blank = expr.indexOf(QLatin1Char(' '));
    if (blank >= 0)
      expr = expr.left(blank);
    const qsizetype dot = expr.indexOf(QLatin1Char('.'));
    // The brackets go behind the first dot and at the end. An item without a dot falls through to
    // AColumn.
    if (dot >= 0 && !expr.isEmpty()) {
      expr.insert(dot + 1, QLatin1Char('['));
      expr += QLatin1Char(']');
      return expr;
    }
  }
  return AColumn;
}

namespace {

// Words that make a statement of their own or reach outside the database;
// none of them belongs in a query that only reads.
bool IsForbiddenQueryWord(const QString &AUpper)
{
  // IsReadOnlySelectSQL passes whole upper-cased words, so only a word equal to an entry is
  // refused, not one containing it such as SETTINGS or UPDATED.
  static const QStringList Words{
      QStringLiteral("INSERT"),       QStringLiteral("UPDATE"),         QStringLiteral("DELETE"),
      QStringLiteral("MERGE"),        QStringLiteral("INTO"),           QStringLiteral("TRUNCATE"),
      QStringLiteral("DROP"),         QStringLiteral("CREATE"),         QStringLiteral("ALTER"),
      QStringLiteral("EXEC"),         QStringLiteral("EXECUTE"),        QStringLiteral("GRANT"),
      QStringLiteral("REVOKE"),       QStringLiteral("DENY"),           QStringLiteral("BACKUP"),
      QStringLiteral("RESTORE"),      QStringLiteral("DBCC"),           QStringLiteral("BULK"),
      QStringLiteral("KILL"),         QStringLiteral("SHUTDOWN"),       QStringLiteral("RECONFIGURE"),
      QStringLiteral("CHECKPOINT"),   QStringLiteral("WAITFOR"),        QStringLiteral("BEGIN"),
      QStringLiteral("COMMIT"),       QStringLiteral("ROLLBACK"),       QStringLiteral("SAVE"),
      QStringLiteral("TRAN"),         QStringLiteral("TRANSACTION"),    QStringLiteral("DECLARE"),
      QStringLiteral("SET"),          QStringLiteral("USE"),            QStringLiteral("SETUSER"),
      QStringLiteral("REVERT"),       QStringLiteral("OPEN"),           QStringLiteral("CLOSE"),
      QStringLiteral("DEALLOCATE"),   QStringLiteral("GOTO"),           QStringLiteral("WHILE"),
      QStringLiteral("IF"),           QStringLiteral("RETURN"),         QStringLiteral("BREAK"),
      QStringLiteral("CONTINUE"),     QStringLiteral("PRINT"),          QStringLiteral("RAISERROR"),
      QStringLiteral("THROW"),        QStringLiteral("UPDATETEXT"),     QStringLiteral("WRITETEXT"),
      QStringLiteral("READTEXT"),     QStringLiteral("OPENROWSET"),     QStringLiteral("OPENDATASOURCE"),
      QStringLiteral("OPENQUERY"),    QStringLiteral("OPENXML"),        QStringLiteral("ENABLE"),
      QStringLiteral("DISABLE"),      QStringLiteral("RECEIVE"),        QStringLiteral("SEND"),
      QStringLiteral("ATTACH"),       QStringLiteral("DETACH"),         QStringLiteral("PRAGMA"),
      QStringLiteral("VACUUM"),       QStringLiteral("REINDEX"),        QStringLiteral("ANALYZE")};
  return Words.contains(AUpper);
}

bool IsQueryWordStart(QChar C)
{
  // A word starts with a letter, '_', '@' or '#'; digits and '$' only continue it. '.' ends a
  // word, so "dbo.tX" is read as two words and each one is checked.
  return C.isLetter() || C == QLatin1Char('_') || C == QLatin1Char('@') || C == QLatin1Char('#');
}

bool IsQueryWordChar(QChar C)
{
  return C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('@') || C == QLatin1Char('#') ||
         C == QLatin1Char('$');
}

} // namespace

// The text is read in a single left-to-right scan. first stays true until the first token is read,
// and ended is set by a ";". Each branch moves i past what it recognised.
bool IsReadOnlySelectSQL(const QString &ASQL, QString *AReason)
{
  auto refuse = [&](const QString &AReasonText) {
    if (AReason)
      *AReason = AReasonText;
    return false;
  };
  const qsizetype n = ASQL.size();
  qsizetype i = 0;
  bool first = true;
  bool ended = false; // behind a ";"
  while (i < n) {
    const QChar c = ASQL.at(i);
    const QChar next = i + 1 < n ? ASQL.at(i + 1) : QChar();
    // Behind a ";", further semicolons count as blanks, so "SELECT 1;;" passes.
    if (c.isSpace() || (ended && c == QLatin1Char(';'))) {
      ++i;
      continue;
    }
    // A line comment runs to the next CR or LF, or to the end of the text.
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
      while (i < n && ASQL.at(i) != QLatin1Char('\n') && ASQL.at(i) != QLatin1Char('\r'))
        ++i;
      continue;
    }
    // Comments are skipped before the ended test, so a comment behind the ";" is allowed.
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      const qsizetype close = ASQL.indexOf(QLatin1String("*/"), i + 2);
      if (close < 0)
        return refuse(QStringLiteral("ein Kommentar ist nicht geschlossen"));
      // T-SQL nests comments, other engines do not: both must read the same.
      if (ASQL.indexOf(QLatin1String("/*"), i + 2) >= 0 && ASQL.indexOf(QLatin1String("/*"), i + 2) < close)
        return refuse(QStringLiteral("Kommentare dürfen nicht verschachtelt sein"));
      i = close + 2;
      continue;
    }
    // Anything else behind the ";" is a second statement.
    if (ended)
      return refuse(QStringLiteral("sie darf nur aus einer Anweisung bestehen"));
    if (c == QLatin1Char(';')) {
      ended = true;
      ++i;
      continue;
    }
    // The content of literals and quoted names is not checked, so 'DELETE' or [Set] passes. A
    // doubled closer such as in 'it''s' or [a]]b] stays inside.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
      // Literal or quoted name; the closing character doubled stands for itself.
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
      qsizetype j = i + 1;
      for (;;) {
        if (j >= n)
          return refuse(QStringLiteral("ein Text oder Name ist nicht geschlossen"));
        if (ASQL.at(j) == close) {
          if (j + 1 < n && ASQL.at(j + 1) == close) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      first = false;
      i = j + 1;
      continue;
    }
    if (c.isDigit()) {
      // A number as the server reads it: a word may follow without a blank
      // ("1INTO", "0xINTO"), so the number must not swallow its letters.
      qsizetype j = i + 1;
      if (c == QLatin1Char('0') && (next == QLatin1Char('x') || next == QLatin1Char('X'))) {
        j = i + 2;
        const QString hex = QStringLiteral("0123456789abcdefABCDEF");
        while (j < n && hex.contains(ASQL.at(j)))
          ++j;
      } else {
        while (j < n && (ASQL.at(j).isDigit() || ASQL.at(j) == QLatin1Char('.')))
          ++j;
        // An exponent is read only when a digit follows the E and its optional sign. Otherwise the
        // number stops before the E, which then starts a word: "SELECT 1INTO x" reads 1, then
        // INTO, and is refused.
        if (j + 1 < n && (ASQL.at(j) == QLatin1Char('e') || ASQL.at(j) == QLatin1Char('E'))) {
          qsizetype k = j + 1;
          if (ASQL.at(k) == QLatin1Char('+') || ASQL.at(k) == QLatin1Char('-'))
            ++k;
          if (k < n && ASQL.at(k).isDigit()) {
            j = k;
            while (j < n && ASQL.at(j).isDigit())
              ++j;
          }
        }
      }
      // A number as the first token is not a SELECT.
      if (first)
        return refuse(QStringLiteral("nur eine SELECT-Abfrage ist erlaubt"));
      i = j;
      continue;
    }
    if (IsQueryWordStart(c)) {
      qsizetype j = i + 1;
      while (j < n && IsQueryWordChar(ASQL.at(j)))
        ++j;
      // The word is upper-cased before both tests, so "select" counts as SELECT. An unquoted name
      // equal to a listed word, such as a column called Open, is refused as well.
      const QString word = ASQL.mid(i, j - i).toUpper();
      if (first && word != QLatin1String("SELECT") && word != QLatin1String("WITH"))
        return refuse(QStringLiteral("nur eine SELECT-Abfrage ist erlaubt"));
      if (IsForbiddenQueryWord(word))
        return refuse(QStringLiteral("„%1“ ist in einer Abfrage nicht erlaubt").arg(word));
      first = false;
      i = j;
      continue;
    }
    // Any other first character, such as "(" in "(SELECT 1)", is refused. Later ones (operators,
    // commas, parentheses) are passed over.
    if (first)
      return refuse(QStringLiteral("nur eine SELECT-Abfrage ist erlaubt"));
    ++i;
  }
  // The text was empty or held only blanks, comments and semicolons.
  if (first)
    return refuse(QStringLiteral("sie enthält keine Anweisung"));
  return true;
}
