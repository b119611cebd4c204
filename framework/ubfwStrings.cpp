/*
 * Text helpers built on one scanner that walks a range forwards or backwards, counting parenthesis
 * depth and toggling on single quotes, and stops at a character found at depth zero outside
 * quotes. The position searches turn its 0-based index into a 1-based one, so -1 becomes 0. The
 * keyword search scans an upper-cased copy for the keyword's first character and compares the rest
 * there.
 */
#include "framework/ubfwStrings.h"

#include "platform/rtl/rtlSysUtils.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex gShiftLock;
std::function<bool()> gShiftProvider;

// Scans AText[AFrom, ATo) for AChar outside parentheses and quotes, starting
// with depth 0 and no open quote; returns a 0-based index or -1.
qsizetype ScanOutsideBrackets(QChar AChar, const QString &AText, qsizetype AFrom, qsizetype ATo,
                              bool ABackwards)
{
  int depth = 0;
  bool quoted = false;
  // Walking backwards, a closing parenthesis opens a level, so depth 0 still means outside.
  const QChar open = ABackwards ? QLatin1Char(')') : QLatin1Char('(');
  const QChar close = ABackwards ? QLatin1Char('(') : QLatin1Char(')');
  for (qsizetype k = 0; k < ATo - AFrom; ++k) {
    const qsizetype i = ABackwards ? ATo - 1 - k : AFrom + k;
    const QChar c = AText.at(i);
    if (!quoted) {
      if (c == open)
        ++depth;
      else if (c == close)
        --depth;
    }
    if (c == QLatin1Char('\''))
      quoted = !quoted;
    // After an unbalanced closing parenthesis the depth goes negative, and nothing further
    // matches.
    if (c == AChar && !quoted && depth == 0)
      return i;
  }
  return -1;
}

} // namespace

QString UpperSameLength(const QString &AText)
{
  QString r = AText;
  for (QChar &c : r)
    c = c.toUpper();
  return r;
}

int TextToIntDef(const QString &AText, int ADefault)
{
  int v = 0;
  return TryStrToInt(AText, v) ? v : ADefault;
}

bool IsIntegerText(const QString &AText)
{
  int v = 0;
  return TryStrToInt(AText, v);
}

QString TextOrDefault(const QString &AText, const QString &ADefault)
{
  return Trim(AText).isEmpty() ? ADefault : AText;
}

bool IsShiftPressed()
{
  std::function<bool()> provider;
  {
    QMutexLocker lock(&gShiftLock);
    // The provider is copied under the lock and called outside it, so a provider that itself calls
    // SetShiftPressedProvider does not deadlock.
    provider = gShiftProvider;
  }
  return provider ? provider() : false;
}

void SetShiftPressedProvider(std::function<bool()> AProvider)
{
  QMutexLocker lock(&gShiftLock);
  gShiftProvider = std::move(AProvider);
}

QString MakeUniqueFilename(const QString &APath)
{
  const qsizetype slash = APath.lastIndexOf(QLatin1Char('/'));
  // Without a slash, slash is -1 and the folder is empty.
  const QString folder = APath.left(slash + 1);
  const QString name = APath.mid(slash + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // The dot > 0 test keeps a leading dot in the base: ".config" becomes ".config!1".
  const QString base = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();

  // A dangling symbolic link is taken too: writing to it would create its target.
  const auto taken = [](const QString &APathName) {
    const QFileInfo info(APathName);
    return info.exists() || info.isSymLink();
  };
  QString candidate = APath;
  // Example: if "a/b.txt" is taken, "a/b!1.txt" is tried next, then "a/b!2.txt".
  for (qint64 n = 1; taken(candidate); ++n)
    candidate = folder + base + QLatin1Char('!') + QString::number(n) + ext;
  return candidate;
}

QString ReplaceTextAll(const QString &AText, const QString &AOld, const QString &ANew)
{
  // Also covers an empty AOld, which every text contains.
  if (ANew.contains(AOld, Qt::CaseSensitive))
    return AText;
  QString r = AText;
  qsizetype from = 0;
  for (;;) {
    const qsizetype i = r.indexOf(AOld, from, Qt::CaseInsensitive);
    if (i < 0)
      break;
    r.replace(i, AOld.size(), ANew);
    // Searching on after the inserted text keeps ANew from being matched again. Example: "aXa"
    // with "x" -> "yy" gives "ayya".
    from = i + ANew.size();
  }
  return r;
}

int PosCharOutsideBrackets(QChar AChar, const QString &AText, bool ABackwards)
{
  // A -1 from the scanner becomes 0, and a hit at index 0 becomes 1.
  return int(ScanOutsideBrackets(AChar, AText, 0, AText.size(), ABackwards) + 1);
}

int PosTextOutsideBrackets(const QString &AKeyword, const QString &AText, bool ABackwards)
{
  if (AKeyword.isEmpty())
    return 0;
  const QString key = UpperSameLength(AKeyword);
  // Searched in the upper-cased text, so "where" is found like "WHERE".
  const QString text = UpperSameLength(AText);
  // Only the first character is scanned for, so it must lie outside parentheses and quotes. The
  // rest of the keyword is compared without that test.
  const QChar first = key.at(0);
  if (!ABackwards) {
    qsizetype from = 0;
    while (from < text.size()) {
      const qsizetype i = ScanOutsideBrackets(first, text, from, text.size(), false);
      if (i < 0)
        break;
      if (QStringView(text).mid(i, key.size()) == key)
        return int(i + 1);
      from = i + 1;
    }
  } else {
    qsizetype to = text.size();
    while (to > 0) {
      const qsizetype i = ScanOutsideBrackets(first, text, 0, to, true);
      if (i < 0)
        break;
      if (QStringView(text).mid(i, key.size()) == key)
        return int(i + 1);
      // The next backward scan ends just before this hit.
      to = i;
    }
  }
  return 0;
}
