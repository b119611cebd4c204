/*
 * Implements the INI store by reading the whole file into lines and parsing them on each call into
 * sections whose entries remember their line index; reads answer from that parse. Writes go
 * through Modify, which takes an exclusive lock on the file's folder, reloads the lines, lets a
 * change lambda edit them by line index and saves only when the lambda reports a change. Line
 * indices from Parse fit only the lines they came from, so each change parses its freshly loaded
 * content itself. Load records the byte-order mark and the line ending so that Save writes them
 * back.
 */
#include "platform/os/osIniFile.h"

#include "platform/os/osFileLock.h"
#include "platform/rtl/rtlCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Load refuses larger files, checking both the reported size and the bytes actually read.
constexpr qint64 kMaxIniSize = 16 * 1024 * 1024;

struct TEntry
{
  QString Key;
  QString Value;
  // Index into the loaded lines; writes use it to replace or remove the entry's line.
  int Line;
};

// End is the next header's index, or the line count for the last section, so blank and comment
// lines before the next header belong to the section.
struct TSection
{
  QString Name;
  int Header;           // line of "[name]"
  int End;              // one past the section's last line
  QList<TEntry> Entries;
};

bool IsComment(const QString &ATrimmed) { return ATrimmed.startsWith(QLatin1Char(';')); }

// Drops one matching pair only: "x" gives x, while "x' and a single quote character stay as they
// are.
QString Unquote(const QString &AValue)
{
  if (AValue.size() >= 2) {
    const QChar q = AValue.front();
    if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && AValue.back() == q)
      return AValue.mid(1, AValue.size() - 2);
  }
  return AValue;
}

// A trimmed line that starts with "[" and has "]" after it opens a section and closes the previous
// one at that line. A "[" line without "]" falls through and can still become a key such as "[a",
// which is why WriteString refuses keys starting with "[".
QList<TSection> Parse(const QStringList &ALines)
{
  QList<TSection> result;
  for (int i = 0; i < ALines.size(); ++i) {
    const QString t = Trim(ALines.at(i));
    if (t.isEmpty() || IsComment(t))
      continue;
    if (t.startsWith(QLatin1Char('['))) {
      const int close = t.indexOf(QLatin1Char(']'));
      if (close > 0) {
        if (!result.isEmpty())
          result.last().End = i;
        result.append(TSection{Trim(t.mid(1, close - 1)), i, int(ALines.size()), {}});
        continue;
      }
    }
    // Keys before the first section belong to none and are never found.
    if (result.isEmpty())
      continue;
    const int eq = t.indexOf(QLatin1Char('='));
    // Skips lines without "=" and lines whose key would be empty, such as "=x".
    if (eq <= 0)
      continue;
    const QString key = Trim(t.left(eq));
    if (!key.isEmpty())
      result.last().Entries.append(TEntry{key, Trim(t.mid(eq + 1)), i});
  }
  return result;
}

// Returns the first match, so keys in a later section of the same name are never read or written.
// The pointer points into ASections and is valid only while that list lives.
const TSection *FindSection(const QList<TSection> &ASections, const QString &AName)
{
  const QString name = Trim(AName);
  for (const TSection &s : ASections)
    if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &s;
  return nullptr;
}

const TEntry *FindEntry(const TSection &ASection, const QString &AIdent)
{
  const QString ident = Trim(AIdent);
  for (const TEntry &e : ASection.Entries)
    if (e.Key.compare(ident, Qt::CaseInsensitive) == 0)
      return &e;
  return nullptr;
}

// Either character counts, since a stored line break would split the line when it is read back.
bool HasLineBreak(const QString &S)
{
  return S.contains(QLatin1Char('\n')) || S.contains(QLatin1Char('\r'));
}

} // namespace

struct TIniFile::TContent
{
  QStringList Lines;
  // Stays LF unless the first line break found on loading is CRLF.
  QString Eol = QStringLiteral("\n");
  bool Bom = false;
};

TIniFile::TIniFile(const QString &AFileName) : FFileName(AFileName) {}

// With AForWrite any read failure throws, so Modify never saves over a file it could not read.
// Otherwise the failure is only logged and the content stays empty, as for a missing file.
TIniFile::TContent TIniFile::Load(bool AForWrite) const
{
  TContent c;
  QFile f(FFileName);
  auto fail = [&](const QString &AReason) {
    if (AForWrite)
      throw EIniFileException(QStringLiteral("Fehler beim Lesen von %1: %2").arg(FFileName, AReason));
    qWarning("INI file %s cannot be read: %s", qPrintable(FFileName), qPrintable(AReason));
  };
  // A missing file is told by the open itself: QFile::exists() can miss a
  // file that another process is just replacing.
  const int fd = ::open(QFile::encodeName(FFileName).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT)
      fail(QString::fromLocal8Bit(std::strerror(errno)));
    return c;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    // When fstat itself fails, st stays zero-filled, so the folder test is false and the QFile
    // error text is used.
    fail(S_ISDIR(st.st_mode) ? QStringLiteral("ist ein Ordner") : f.errorString());
    return c;
  }
  if (f.size() > kMaxIniSize) {
    fail(QStringLiteral("Datei zu groß"));
    return c;
  }
  QByteArray data = f.read(std::min(f.size(), kMaxIniSize) + 1); // read(n) allocates n bytes at once
  // A file that grew past the limit after the size check yields kMaxIniSize + 1 bytes here.
  if (data.size() > kMaxIniSize) {
    fail(QStringLiteral("Datei zu groß"));
    return c;
  }
  if (data.startsWith("\xEF\xBB\xBF")) {
    c.Bom = true;
    data.remove(0, 3);
  }
  // Decodes the whole buffer at once, so one invalid sequence switches the entire file to
  // Windows-1252 and the two encodings are never mixed.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  if (utf8.hasError())
    text = Cp1252ToUnicode(data);
  const qsizetype lf = text.indexOf(QLatin1Char('\n'));
  if (lf > 0 && text.at(lf - 1) == QLatin1Char('\r'))
    c.Eol = QStringLiteral("\r\n");
  // Splitting on LF and then chopping one trailing CR handles both endings, even mixed ones:
  // "a\r\nb\n" gives a, b and an empty last element.
  c.Lines = text.split(QLatin1Char('\n'));
  for (QString &l : c.Lines)
    if (l.endsWith(QLatin1Char('\r')))
      l.chop(1);
  if (!c.Lines.isEmpty() && c.Lines.last().isEmpty())
    c.Lines.removeLast(); // the final line break
  return c;
}

// Every line gets the stored ending, so a file loaded without a final line break gains one.
// QSaveFile renames its temporary file over the target only on commit, so readers see either the
// old file or the new one, whole.
void TIniFile::Save(const TContent &AContent) const
{
  QByteArray out;
  if (AContent.Bom)
    out += "\xEF\xBB\xBF";
  for (const QString &l : AContent.Lines)
    out += (l + AContent.Eol).toUtf8();
  QSaveFile f(FFileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
    throw EIniFileException(QStringLiteral("Fehler beim Schreiben in %1").arg(FFileName));
}

template <typename F> void TIniFile::Modify(F AChange)
{
  // The folder is locked, not a file beside the INI file, so no stray lock
  // files appear next to it; the data file itself is replaced on each write.
  TFileLock lock;
  const QString folder = QFileInfo(FFileName).absolutePath();
  if (!lock.LockFolder(folder, LOCK_EX))
    throw EIniFileException(QStringLiteral("Fehler beim Schreiben in %1").arg(FFileName));
  // Loaded only after the lock is held, so two writers cannot both change the same old content and
  // lose one of the changes.
  TContent c = Load(true);
  // The change returns false when it altered nothing, and then the file is not rewritten.
  if (AChange(c))
    Save(c);
}

QString TIniFile::ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const
{
  // Reads take no lock: they load and parse the file anew on every call.
  const QList<TSection> sections = Parse(Load(false).Lines);
  if (const TSection *s = FindSection(sections, ASection))
    if (const TEntry *e = FindEntry(*s, AIdent))
      return Unquote(e->Value);
  return ADefault;
}

int TIniFile::ReadInteger(const QString &ASection, const QString &AIdent, int ADefault) const
{
  // A missing key arrives here as an empty string, which falls back to ADefault.
  return StrToIntDef(ReadString(ASection, AIdent, QString()), ADefault);
}

bool TIniFile::ReadBool(const QString &ASection, const QString &AIdent, bool ADefault) const
{
  // Any nonzero number is true; a value that is no number gives ADefault, which is passed down as
  // 1 or 0.
  return ReadInteger(ASection, AIdent, ADefault ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &ASection, const QString &AIdent, const QString &AValue)
{
  // The trimmed names are the ones that are checked and written.
  const QString section = Trim(ASection);
  const QString ident = Trim(AIdent);
  // Names or values that would read back as something else (or inject
  // further keys and sections) are refused.
  if (HasLineBreak(section) || section.contains(QLatin1Char(']')) || HasLineBreak(ident) ||
      ident.isEmpty() || ident.contains(QLatin1Char('=')) || ident.startsWith(QLatin1Char('[')) ||
      ident.startsWith(QLatin1Char(';')) || HasLineBreak(AValue))
    throw EIniFileException(
        QStringLiteral("Fehler beim Schreiben in %1: ungültiger Name oder Wert").arg(FFileName));
  Modify([&](TContent &c) {
    const QList<TSection> sections = Parse(c.Lines);
    const TSection *s = FindSection(sections, section);
    if (!s) {
      // A missing section is appended at the end of the file together with its single key.
      c.Lines << QLatin1Char('[') + section + QLatin1Char(']') << ident + QLatin1Char('=') + AValue;
      return true;
    }
    if (const TEntry *e = FindEntry(*s, ident)) {
      // The key keeps its spelling from the file and only the value changes: writing NAME over
      // "Name=old" gives "Name=new".
      c.Lines[e->Line] = e->Key + QLatin1Char('=') + AValue;
      return true;
    }
    // After the section's last non-blank line, so blank separators stay.
    int at = s->End;
    // Stops at Header + 1 so the new key stays below the header. For "[s]", "a=1", "", "[t]", End
    // is 3 and at stops at 2, which puts the key after a=1 and before the blank line.
    while (at > s->Header + 1 && Trim(c.Lines.at(at - 1)).isEmpty())
      --at;
    c.Lines.insert(at, ident + QLatin1Char('=') + AValue);
    return true;
  });
}

void TIniFile::WriteInteger(const QString &ASection, const QString &AIdent, int AValue)
{
  WriteString(ASection, AIdent, QString::number(AValue));
}

void TIniFile::WriteBool(const QString &ASection, const QString &AIdent, bool AValue)
{
  WriteString(ASection, AIdent, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

// ReadSection lists only keys, so a section holding just a header or comments counts as missing.
bool TIniFile::SectionExists(const QString &ASection) const { return !ReadSection(ASection).isEmpty(); }

bool TIniFile::ValueExists(const QString &ASection, const QString &AIdent) const
{
  const QList<TSection> sections = Parse(Load(false).Lines);
  const TSection *s = FindSection(sections, ASection);
  return s && FindEntry(*s, AIdent);
}

QStringList TIniFile::ReadSection(const QString &ASection) const
{
  QStringList result;
  const QList<TSection> sections = Parse(Load(false).Lines);
  if (const TSection *s = FindSection(sections, ASection))
    for (const TEntry &e : s->Entries)
      if (!result.contains(e.Key, Qt::CaseInsensitive))
        result << e.Key;
  return result;
}

QStringList TIniFile::ReadSections() const
{
  QStringList result;
  for (const TSection &s : Parse(Load(false).Lines))
    if (!result.contains(s.Name, Qt::CaseInsensitive))
      result << s.Name;
  return result;
}

QStringList TIniFile::ReadSectionValues(const QString &ASection) const
{
  // One read of the file: a second one could see another version of it.
  QStringList result;
  QStringList keys;
  const QList<TSection> sections = Parse(Load(false).Lines);
  if (const TSection *s = FindSection(sections, ASection))
    for (const TEntry &e : s->Entries)
      if (!keys.contains(e.Key, Qt::CaseInsensitive)) {
        keys << e.Key;
        // Shows the first occurrence's value, which is also what ReadString returns for that key.
        result << e.Key + QLatin1Char('=') + Unquote(e.Value);
      }
  return result;
}

void TIniFile::EraseSection(const QString &ASection)
{
  // A missing file has nothing to erase, so the folder lock is not taken.
  if (!QFileInfo::exists(FFileName))
    return;
  Modify([&](TContent &c) {
    bool any = false;
    // Every section of that name goes, from the last so line numbers hold.
    const QList<TSection> sections = Parse(c.Lines);
    for (auto it = sections.crbegin(); it != sections.crend(); ++it)
      if (it->Name.compare(Trim(ASection), Qt::CaseInsensitive) == 0) {
        // Removes the header and every line up to the next header, including the section's
        // comments and trailing blank lines.
        c.Lines.remove(it->Header, it->End - it->Header);
        any = true;
      }
    return any;
  });
}

void TIniFile::DeleteKey(const QString &ASection, const QString &AIdent)
{
  if (!QFileInfo::exists(FFileName))
    return;
  Modify([&](TContent &c) {
    const QList<TSection> sections = Parse(c.Lines);
    const TSection *s = FindSection(sections, ASection);
    if (!s)
      return false;
    bool any = false;
    // Runs from the last entry back, so a removal does not shift the lines of entries still to be
    // removed; every duplicate of the key goes, but only in the first section of that name.
    for (auto it = s->Entries.crbegin(); it != s->Entries.crend(); ++it)
      if (it->Key.compare(Trim(AIdent), Qt::CaseInsensitive) == 0) {
        c.Lines.removeAt(it->Line);
        any = true;
      }
    return any;
  });
}
