#include "sqlCollation.h"

#include <QChar>
#include <QList>
#include <algorithm>
#include <memory>
#include <sqlite3.h>

namespace {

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
  return GermanCompareUtf8(QByteArrayView(a, ALen1), QByteArrayView(b, ALen2));
}

QByteArrayView ArgBytes(sqlite3_value *AValue)
{
  const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(AValue));
  return t ? QByteArrayView(t, sqlite3_value_bytes(AValue)) : QByteArrayView();
}

void FreePattern(void *APattern)
{
  delete static_cast<TGermanLikePattern *>(APattern);
}

void LikeFunction(sqlite3_context *ACtx, int AArgc, sqlite3_value **AArgv)
{
  for (int i = 0; i < AArgc; ++i)
    if (sqlite3_value_type(AArgv[i]) == SQLITE_NULL) {
      sqlite3_result_null(ACtx);
      return;
    }
  // like(pattern, text[, escape]) is how SQLite calls "text LIKE pattern".
  char32_t escape = 0;
  if (AArgc == 3) {
    const QList<uint> e = QString::fromUtf8(ArgBytes(AArgv[2])).toUcs4();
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
  // A bound or literal pattern is the same for every row: the engine keeps
  // it taken apart for the whole statement.
  auto *pattern = static_cast<TGermanLikePattern *>(sqlite3_get_auxdata(ACtx, 0));
  std::unique_ptr<TGermanLikePattern> fresh;
  if (!pattern || pattern->Escape() != escape) {
    fresh = std::make_unique<TGermanLikePattern>(TGermanLikePattern::FromUtf8(ArgBytes(AArgv[0]), escape));
    pattern = fresh.get();
  }
  // A long text is matched in one call: the connection's stop is asked as
  // it goes, as the engine asks it between its steps.
  const auto *stop = static_cast<const std::function<bool()> *>(sqlite3_user_data(ACtx));
  const bool matches = pattern->MatchesUtf8(ArgBytes(AArgv[1]), stop);
  if (!matches && stop && *stop && (*stop)()) {
    sqlite3_result_error_code(ACtx, SQLITE_INTERRUPT);
    return;
  }
  // The engine frees it when the pattern changes per row.
  if (fresh)
    sqlite3_set_auxdata(ACtx, 0, fresh.release(), &FreePattern);
  sqlite3_result_int(ACtx, matches ? 1 : 0);
}

} // namespace

bool RegisterGermanTextFunctions(sqlite3 *ADB, const std::function<bool()> *AStop)
{
  if (!ADB)
    return false;
  const QByteArray name = GermanCollationName().toUtf8();
  int rc = sqlite3_create_collation_v2(ADB, name.constData(), SQLITE_UTF8, nullptr, &CollateGerman, nullptr);
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(ADB, "like", 2, flags, const_cast<std::function<bool()> *>(AStop), &LikeFunction,
                                    nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(ADB, "like", 3, flags, const_cast<std::function<bool()> *>(AStop), &LikeFunction,
                                    nullptr, nullptr, nullptr);
  return rc == SQLITE_OK;
}
