#include "sqlCollation.h"

#include <QChar>
#include <sqlite3.h>
#include <vector>

namespace {

// Code points of a text, surrogate pairs joined.
void ToUcs4(QStringView AText, std::u32string &AOut)
{
  AOut.clear();
  AOut.reserve(size_t(AText.size()));
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText[i];
    if (c.isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate()) {
      AOut.push_back(QChar::surrogateToUcs4(c, AText[i + 1]));
      ++i;
    } else
      AOut.push_back(c.unicode());
  }
}

// The base letter of a precomposed character ("Ü" -> "U"), the character
// itself otherwise.
char32_t BaseLetter(char32_t AChar)
{
  if (AChar < 0x80)
    return AChar;
  const QString d = QChar::decomposition(AChar);
  if (d.isEmpty() || QChar::decompositionTag(AChar) != QChar::Canonical)
    return AChar;
  const char32_t first = d.at(0).isHighSurrogate() && d.size() > 1 ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                                                                    : char32_t(d.at(0).unicode());
  return BaseLetter(first);
}

char32_t Fold(char32_t AChar)
{
  if (AChar < 0x80)
    return (AChar >= 'A' && AChar <= 'Z') ? AChar + 32 : AChar;
  return QChar::toCaseFolded(AChar);
}

// Primary form: base letters without case, "ß" as "ss". Secondary form:
// letters without case, umlauts kept.
void Keys(QStringView AText, std::u32string &APrimary, std::u32string &ASecondary)
{
  std::u32string cps;
  ToUcs4(AText, cps);
  APrimary.clear();
  ASecondary.clear();
  for (char32_t c : cps) {
    const char32_t f = Fold(c);
    ASecondary.push_back(f);
    if (f == 0xDF || f == 0x1E9E) {
      APrimary.push_back('s');
      APrimary.push_back('s');
    } else
      APrimary.push_back(Fold(BaseLetter(f)));
  }
}

int Sign(int A)
{
  return A < 0 ? -1 : (A > 0 ? 1 : 0);
}

int CompareAsciiNoCase(const unsigned char *A, int ALen, const unsigned char *B, int BLen)
{
  const int n = std::min(ALen, BLen);
  for (int i = 0; i < n; ++i) {
    int a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z')
      a += 32;
    if (b >= 'A' && b <= 'Z')
      b += 32;
    if (a != b)
      return a < b ? -1 : 1;
  }
  return Sign(ALen - BLen);
}

bool IsAscii(const unsigned char *A, int ALen)
{
  for (int i = 0; i < ALen; ++i)
    if (A[i] >= 0x80)
      return false;
  return true;
}

int CollateGerman(void *, int ALen1, const void *A1, int ALen2, const void *A2)
{
  const auto *a = static_cast<const unsigned char *>(A1);
  const auto *b = static_cast<const unsigned char *>(A2);
  // Most texts are plain ASCII; they need no conversion.
  if (IsAscii(a, ALen1) && IsAscii(b, ALen2))
    return CompareAsciiNoCase(a, ALen1, b, ALen2);
  const QString s1 = QString::fromUtf8(reinterpret_cast<const char *>(a), ALen1);
  const QString s2 = QString::fromUtf8(reinterpret_cast<const char *>(b), ALen2);
  return GermanCompare(s1, s2);
}

QString ArgText(sqlite3_value *AValue)
{
  const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(AValue));
  return t ? QString::fromUtf8(t, sqlite3_value_bytes(AValue)) : QString();
}

void LikeFunction(sqlite3_context *ACtx, int AArgc, sqlite3_value **AArgv)
{
  for (int i = 0; i < AArgc; ++i)
    if (sqlite3_value_type(AArgv[i]) == SQLITE_NULL) {
      sqlite3_result_null(ACtx);
      return;
    }
  // like(pattern, text[, escape]) is how SQLite calls "text LIKE pattern".
  const QString pattern = ArgText(AArgv[0]);
  const QString text = ArgText(AArgv[1]);
  char32_t escape = 0;
  if (AArgc == 3) {
    std::u32string e;
    ToUcs4(ArgText(AArgv[2]), e);
    if (e.size() != 1) {
      sqlite3_result_error(ACtx, "ESCAPE expression must be a single character", -1);
      return;
    }
    escape = e[0];
  }
  // SQLite's own guard against patterns that take exponential time.
  const int limit = sqlite3_limit(sqlite3_context_db_handle(ACtx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
  if (sqlite3_value_bytes(AArgv[0]) > limit) {
    sqlite3_result_error(ACtx, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  sqlite3_result_int(ACtx, GermanLike(pattern, text, escape) ? 1 : 0);
}

} // namespace

int GermanCompare(QStringView A, QStringView B)
{
  std::u32string p1, s1, p2, s2;
  Keys(A, p1, s1);
  Keys(B, p2, s2);
  const int c = p1.compare(p2);
  if (c != 0)
    return Sign(c);
  return Sign(s1.compare(s2));
}

bool GermanLike(QStringView APattern, QStringView AText, char32_t AEscape)
{
  enum TKind { tkChar, tkOne, tkAny };
  struct TToken
  {
    TKind Kind;
    char32_t Char;
  };
  std::u32string pat, txt;
  ToUcs4(APattern, pat);
  ToUcs4(AText, txt);
  std::vector<TToken> tokens;
  tokens.reserve(pat.size());
  for (size_t i = 0; i < pat.size(); ++i) {
    const char32_t c = pat[i];
    if (AEscape && c == AEscape) {
      // A trailing escape matches nothing, as in SQLite.
      if (i + 1 >= pat.size())
        return false;
      tokens.push_back({tkChar, Fold(pat[++i])});
    } else if (c == '%') {
      if (tokens.empty() || tokens.back().Kind != tkAny)
        tokens.push_back({tkAny, 0});
    } else if (c == '_')
      tokens.push_back({tkOne, 0});
    else
      tokens.push_back({tkChar, Fold(c)});
  }
  for (char32_t &c : txt)
    c = Fold(c);
  // Greedy matching with one back-up point per "%": linear in practice.
  size_t t = 0, p = 0;
  size_t starP = size_t(-1), starT = 0;
  while (t < txt.size()) {
    if (p < tokens.size() && tokens[p].Kind == tkAny) {
      starP = p++;
      starT = t;
    } else if (p < tokens.size() && (tokens[p].Kind == tkOne || tokens[p].Char == txt[t])) {
      ++p;
      ++t;
    } else if (starP != size_t(-1)) {
      p = starP + 1;
      t = ++starT;
    } else
      return false;
  }
  while (p < tokens.size() && tokens[p].Kind == tkAny)
    ++p;
  return p == tokens.size();
}

bool RegisterGermanTextFunctions(sqlite3 *ADB)
{
  if (!ADB)
    return false;
  const QByteArray name = GermanCollationName().toUtf8();
  int rc = sqlite3_create_collation_v2(ADB, name.constData(), SQLITE_UTF8, nullptr, &CollateGerman, nullptr);
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(ADB, "like", 2, flags, nullptr, &LikeFunction, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(ADB, "like", 3, flags, nullptr, &LikeFunction, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK;
}
