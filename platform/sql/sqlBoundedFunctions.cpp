#include "sqlBoundedFunctions.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

// What a function is registered with; freed by the engine with the
// function.
struct TFunctionData
{
  const std::function<bool()> *Stop = nullptr;
  int Flags = 0; // trim: 1 left, 2 right
};

void FreeFunctionData(void *AData)
{
  delete static_cast<TFunctionData *>(AData);
}

// Bytes of work between two questions to the stop function: a millisecond
// or so.
constexpr qint64 kStopBytes = qint64(1) << 20;

class TStopCheck
{
public:
  explicit TStopCheck(sqlite3_context *ACtx)
      : FStop(static_cast<const TFunctionData *>(sqlite3_user_data(ACtx))->Stop)
  {
  }
  // True once the stop has answered true; asked after every AWork bytes.
  bool Stopped(qint64 AWork)
  {
    FWork += AWork;
    if (FWork < kStopBytes)
      return FStopped;
    FWork = 0;
    return Now();
  }
  bool Now()
  {
    if (!FStopped && FStop && *FStop && (*FStop)())
      FStopped = true;
    return FStopped;
  }

private:
  const std::function<bool()> *FStop;
  qint64 FWork = 0;
  bool FStopped = false;
};

constexpr qint64 kNotFound = -1;
constexpr qint64 kStopped = -2;

// The leftmost place of ANeedle (not empty) in AHay at or after AFrom. The
// text is searched in windows of at least a megabyte and at least the
// needle's length, each in time linear in its size (glibc's memmem), so the
// whole search is linear too; the stop is asked between windows.
qint64 FindBytes(const unsigned char *AHay, qint64 AHayLen, qint64 AFrom, const unsigned char *ANeedle,
                 qint64 ANeedleLen, TStopCheck &AStop)
{
  const qint64 window = std::max<qint64>(kStopBytes, ANeedleLen);
  for (qint64 at = AFrom; at + ANeedleLen <= AHayLen; at += window) {
    const qint64 end = std::min(AHayLen, at + window + ANeedleLen - 1);
    if (const void *hit = memmem(AHay + at, size_t(end - at), ANeedle, size_t(ANeedleLen)))
      return static_cast<const unsigned char *>(hit) - AHay;
    if (AStop.Stopped(end - at))
      return kStopped;
  }
  return kNotFound;
}

bool IsContinuation(unsigned char AByte)
{
  return (AByte & 0xC0) == 0x80;
}

void ResultStopped(sqlite3_context *ACtx)
{
  sqlite3_result_error_code(ACtx, SQLITE_INTERRUPT);
}

using TValueCopy = std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)>;

// instr(X, Y): the engine's rules: NULL when either is NULL; 1 for an empty
// Y; byte positions in two blobs, else character positions in the texts (a
// blob beside a text read as text, from copies, so the arguments keep their
// type); a match starts only where a character starts.
void InstrFunction(sqlite3_context *ACtx, int, sqlite3_value **AArgv)
{
  const int typeHay = sqlite3_value_type(AArgv[0]);
  const int typeNeedle = sqlite3_value_type(AArgv[1]);
  if (typeHay == SQLITE_NULL || typeNeedle == SQLITE_NULL)
    return;
  qint64 hayLen = sqlite3_value_bytes(AArgv[0]);
  qint64 needleLen = sqlite3_value_bytes(AArgv[1]);
  if (needleLen <= 0) {
    sqlite3_result_int(ACtx, 1);
    return;
  }
  const unsigned char *hay;
  const unsigned char *needle;
  bool isText = true;
  TValueCopy hayCopy(nullptr, &sqlite3_value_free), needleCopy(nullptr, &sqlite3_value_free);
  if (typeHay == SQLITE_BLOB && typeNeedle == SQLITE_BLOB) {
    hay = static_cast<const unsigned char *>(sqlite3_value_blob(AArgv[0]));
    needle = static_cast<const unsigned char *>(sqlite3_value_blob(AArgv[1]));
    isText = false;
  } else if (typeHay != SQLITE_BLOB && typeNeedle != SQLITE_BLOB) {
    hay = sqlite3_value_text(AArgv[0]);
    needle = sqlite3_value_text(AArgv[1]);
  } else {
    hayCopy.reset(sqlite3_value_dup(AArgv[0]));
    hay = hayCopy ? sqlite3_value_text(hayCopy.get()) : nullptr;
    if (!hay) {
      sqlite3_result_error_nomem(ACtx);
      return;
    }
    hayLen = sqlite3_value_bytes(hayCopy.get());
    needleCopy.reset(sqlite3_value_dup(AArgv[1]));
    needle = needleCopy ? sqlite3_value_text(needleCopy.get()) : nullptr;
    if (!needle) {
      sqlite3_result_error_nomem(ACtx);
      return;
    }
    needleLen = sqlite3_value_bytes(needleCopy.get());
  }
  if (!needle || (hayLen > 0 && !hay)) {
    sqlite3_result_error_nomem(ACtx);
    return;
  }
  if (needleLen > hayLen) {
    sqlite3_result_int(ACtx, 0);
    return;
  }
  // A text is only tried where a character starts: a needle that starts
  // inside a character can only match at the very start.
  if (isText && IsContinuation(needle[0])) {
    sqlite3_result_int(ACtx, std::memcmp(hay, needle, size_t(needleLen)) == 0 ? 1 : 0);
    return;
  }
  TStopCheck stop(ACtx);
  const qint64 at = FindBytes(hay, hayLen, 0, needle, needleLen, stop);
  if (at == kStopped) {
    ResultStopped(ACtx);
    return;
  }
  if (at == kNotFound) {
    sqlite3_result_int(ACtx, 0);
    return;
  }
  qint64 n = at + 1;
  if (isText && at > 0) {
    // Characters before the match: the first place, then every byte that
    // starts one.
    n = 2;
    for (qint64 i = 1; i < at; ++i)
      n += IsContinuation(hay[i]) ? 0 : 1;
  }
  sqlite3_result_int64(ACtx, n);
}

// replace(X, Y, Z): the engine's rules: NULL when any is NULL; X itself for
// an empty Y (or one that starts with a NUL byte); else the text of X with
// every Y, from the left and without overlaps, replaced by Z; too big past
// the connection's length limit.
void ReplaceFunction(sqlite3_context *ACtx, int, sqlite3_value **AArgv)
{
  const unsigned char *str = sqlite3_value_text(AArgv[0]);
  if (!str)
    return;
  const qint64 strLen = sqlite3_value_bytes(AArgv[0]);
  const unsigned char *pattern = sqlite3_value_text(AArgv[1]);
  if (!pattern)
    return;
  if (pattern[0] == 0) {
    sqlite3_result_value(ACtx, AArgv[0]);
    return;
  }
  const qint64 patternLen = sqlite3_value_bytes(AArgv[1]);
  const unsigned char *rep = sqlite3_value_text(AArgv[2]);
  if (!rep)
    return;
  const qint64 repLen = sqlite3_value_bytes(AArgv[2]);
  // The engine asks for the text's length and its end mark first.
  const int limit = sqlite3_limit(sqlite3_context_db_handle(ACtx), SQLITE_LIMIT_LENGTH, -1);
  if (strLen + 1 > limit) {
    sqlite3_result_error_toobig(ACtx);
    return;
  }
  TStopCheck stop(ACtx);
  // Counted first, so the result's size is known before it is allocated.
  qint64 count = 0;
  for (qint64 from = 0;;) {
    const qint64 at = FindBytes(str, strLen, from, pattern, patternLen, stop);
    if (at == kStopped) {
      ResultStopped(ACtx);
      return;
    }
    if (at == kNotFound)
      break;
    ++count;
    from = at + patternLen;
  }
  const qint64 outLen = strLen + count * (repLen - patternLen);
  if (repLen > patternLen && outLen > limit) {
    sqlite3_result_error_toobig(ACtx);
    return;
  }
  auto *out = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(outLen) + 1));
  if (!out) {
    sqlite3_result_error_nomem(ACtx);
    return;
  }
  qint64 o = 0, from = 0;
  for (qint64 i = 0; i < count; ++i) {
    const qint64 at = FindBytes(str, strLen, from, pattern, patternLen, stop);
    if (at < 0) { // stopped (the first pass found it)
      sqlite3_free(out);
      ResultStopped(ACtx);
      return;
    }
    std::memcpy(out + o, str + from, size_t(at - from));
    o += at - from;
    std::memcpy(out + o, rep, size_t(repLen));
    o += repLen;
    from = at + patternLen;
  }
  std::memcpy(out + o, str + from, size_t(strLen - from));
  o += strLen - from;
  out[o] = 0;
  sqlite3_result_text64(ACtx, reinterpret_cast<const char *>(out), sqlite3_uint64(o), sqlite3_free, SQLITE_UTF8);
}

// The engine takes a set of characters apart byte by byte: a byte below
// 0xC0 is one character, a byte from 0xC0 on starts one that runs over all
// the continuation bytes after it.
const unsigned char *SkipCharacter(const unsigned char *AText)
{
  if (*AText++ >= 0xC0)
    while (IsContinuation(*AText))
      ++AText;
  return AText;
}

// The code point of the well-formed, shortest UTF-8 sequence of exactly
// the length its first byte announces at AText (AAvail bytes there), with
// that length; 0 when there is none. Two such sequences are equal exactly
// when their code points are.
int DecodeStrict(const unsigned char *AText, qint64 AAvail, char32_t &ACode)
{
  const unsigned char b = AText[0];
  int len;
  char32_t cp, least;
  if (b < 0x80) {
    ACode = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
    least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    least = 0x10000;
  } else
    return 0;
  if (AAvail < len)
    return 0;
  for (int i = 1; i < len; ++i) {
    if (!IsContinuation(AText[i]))
      return 0;
    cp = (cp << 6) | (AText[i] & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF)
    return 0;
  ACode = cp;
  return len;
}

// A set of code points, one bit each.
class TCodeSet
{
public:
  TCodeSet() : FBits((0x110000 + 63) / 64, 0) {}
  void Add(char32_t ACode) { FBits[ACode >> 6] |= quint64(1) << (ACode & 63); }
  bool Has(char32_t ACode) const { return (FBits[ACode >> 6] >> (ACode & 63)) & 1; }

private:
  std::vector<quint64> FBits;
};

// ltrim/rtrim/trim(X, Y): the engine's rules: NULL when X or Y is NULL; Y
// (as text, up to its first NUL byte) taken apart into characters as above;
// from the chosen ends, the first character of Y (in Y's order) that the
// text starts or ends with is cut off, as long as one does.
void TrimFunction(sqlite3_context *ACtx, int, sqlite3_value **AArgv)
{
  if (sqlite3_value_type(AArgv[0]) == SQLITE_NULL)
    return;
  const unsigned char *in = sqlite3_value_text(AArgv[0]);
  if (!in)
    return;
  qint64 inLen = sqlite3_value_bytes(AArgv[0]);
  const unsigned char *set = sqlite3_value_text(AArgv[1]);
  if (!set)
    return;
  const int flags = static_cast<const TFunctionData *>(sqlite3_user_data(ACtx))->Flags;
  TStopCheck stop(ACtx);
  // A set of well-formed characters: each byte sequence is one code point,
  // and at any place of the text at most one of them can match, so order
  // does not count and a lookup per place does.
  bool wellFormed = true;
  qint64 setChars = 0;
  for (const unsigned char *z = set; *z; ++setChars) {
    const unsigned char *next = SkipCharacter(z);
    char32_t cp = 0;
    if (DecodeStrict(z, next - z, cp) != next - z)
      wellFormed = false;
    z = next;
  }
  if (setChars > 0 && wellFormed) {
    TCodeSet codes;
    for (const unsigned char *z = set; *z;) {
      char32_t cp = 0;
      z += DecodeStrict(z, 4, cp);
      codes.Add(cp);
    }
    if (flags & 1) {
      while (inLen > 0) {
        char32_t cp = 0;
        const int len = DecodeStrict(in, inLen, cp);
        if (len == 0 || !codes.Has(cp))
          break;
        in += len;
        inLen -= len;
        if (stop.Stopped(len)) {
          ResultStopped(ACtx);
          return;
        }
      }
    }
    if (flags & 2) {
      while (inLen > 0) {
        // The one sequence that can end here: an ASCII byte, or a first
        // byte two to four bytes back with continuation bytes after it.
        int len = 0;
        char32_t cp = 0;
        if (in[inLen - 1] < 0x80)
          len = DecodeStrict(in + inLen - 1, 1, cp);
        else
          for (int l = 2; l <= 4 && l <= inLen && len == 0; ++l)
            if (!IsContinuation(in[inLen - l]))
              len = DecodeStrict(in + inLen - l, l, cp) == l ? l : -1;
        if (len <= 0 || !codes.Has(cp))
          break;
        inLen -= len;
        if (stop.Stopped(len)) {
          ResultStopped(ACtx);
          return;
        }
      }
    }
  } else if (setChars > 0) {
    // Broken sequences in the set: the engine's own way, character by
    // character of the set at every place, asking the stop as it goes.
    auto firstMatch = [&](bool AAtEnd) -> qint64 {
      for (const unsigned char *z = set; *z;) {
        const unsigned char *next = SkipCharacter(z);
        const qint64 len = next - z;
        if (stop.Stopped(len + 16))
          return -1;
        if (len <= inLen && std::memcmp(AAtEnd ? in + inLen - len : in, z, size_t(len)) == 0)
          return len;
        z = next;
      }
      return 0;
    };
    for (int side = 1; side <= 2; ++side) {
      if (!(flags & side))
        continue;
      while (inLen > 0) {
        const qint64 len = firstMatch(side == 2);
        if (len < 0) {
          ResultStopped(ACtx);
          return;
        }
        if (len == 0)
          break;
        if (side == 1)
          in += len;
        inLen -= len;
      }
    }
  }
  sqlite3_result_text64(ACtx, reinterpret_cast<const char *>(in), sqlite3_uint64(inLen), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

} // namespace

bool RegisterBoundedTextFunctions(sqlite3 *ADB, const std::function<bool()> *AStop)
{
  if (!ADB)
    return false;
  struct TEntry
  {
    const char *Name;
    int Args;
    void (*Function)(sqlite3_context *, int, sqlite3_value **);
    int Flags;
  };
  static const TEntry Entries[] = {
      {"instr", 2, &InstrFunction, 0},   {"replace", 3, &ReplaceFunction, 0}, {"ltrim", 2, &TrimFunction, 1},
      {"rtrim", 2, &TrimFunction, 2}, {"trim", 2, &TrimFunction, 3},
  };
  for (const TEntry &e : Entries) {
    auto *data = new TFunctionData{AStop, e.Flags};
    // The engine frees the data also when registering fails.
    if (sqlite3_create_function_v2(ADB, e.Name, e.Args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, e.Function, nullptr,
                                   nullptr, &FreeFunctionData) != SQLITE_OK)
      return false;
  }
  return true;
}
