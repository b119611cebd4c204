#pragma once
// What the fuzz targets share: the input as bytes and text, a folder of
// their own for readers that only take files, the sample table the dataset
// readers fill, and a check that turns a broken promise into a finding.
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlDateTime.h"

#include <QByteArray>
#include <QList>
#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#define FUZZ_CHECK(cond)                                                                          \
  do {                                                                                            \
    if (!(cond)) {                                                                                \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);              \
      std::abort();                                                                               \
    }                                                                                             \
  } while (0)

namespace Fuzz {

// Warnings about damaged input come by the thousand here; only a fatal
// message counts.
inline const bool QuietMessages = [] {
  qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext &, const QString &AMessage) {
    if (AType == QtFatalMsg) {
      std::fprintf(stderr, "fatal: %s\n", qPrintable(AMessage));
      std::abort();
    }
  });
  return true;
}();

inline QByteArray Bytes(const uint8_t *AData, size_t ASize)
{
  return QByteArray(reinterpret_cast<const char *>(AData), qsizetype(ASize));
}

inline QString Text(const uint8_t *AData, size_t ASize) { return QString::fromUtf8(Bytes(AData, ASize)); }

// A private folder under the temporary folder, made once per process and
// removed when the process ends normally (a crash leaves it for a look).
inline QString Folder(const char *AName)
{
  static const QString Root = [AName] {
    QByteArray Tmpl = QDir::tempPath().toLocal8Bit() + "/tralo-fuzz-" + AName + "-XXXXXX";
    if (!mkdtemp(Tmpl.data()))
      std::abort();
    return QString::fromLocal8Bit(Tmpl);
  }();
  // Registered after Root is made, so it runs before Root goes.
  static const bool Removed = [] {
    std::atexit([] { QDir(Root).removeRecursively(); });
    return true;
  }();
  (void)Removed;
  return Root;
}

// HOME and the XDG folders inside the private folder, before anything
// reads them, so a target neither reads nor changes the user's settings.
inline void PrivateHome(const char *AName)
{
  const QString Home = Folder(AName) + QStringLiteral("/home");
  const struct { const char *Var; const char *Sub; } Vars[] = {
      {"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
      {"XDG_CACHE_HOME", "/.cache"}, {"XDG_CONFIG_DIRS", "/etc-xdg"}};
  for (const auto &V : Vars) {
    const QString Path = Home + QLatin1String(V.Sub);
    QDir().mkpath(Path);
    qputenv(V.Var, QFile::encodeName(Path));
  }
}

inline void WriteFile(const QString &AFile, const QByteArray &AData)
{
  QFile F(AFile);
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) || F.write(AData) != AData.size())
    std::abort();
}

// What a reader that opens files read-only leaves: ADir holds only AFile,
// and AFile still holds AData.
inline void CheckUntouched(const QString &ADir, const QString &AFile, const QByteArray &AData)
{
  FUZZ_CHECK(QDir(ADir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() == 1);
  QFile F(AFile);
  FUZZ_CHECK(F.open(QIODevice::ReadOnly) && F.readAll() == AData);
}

// Inputs that carry several files: the parts between marker lines. The
// seeds put the markers in, so the fuzzer keeps them.
inline const QByteArray PartMarker = QByteArrayLiteral("\n--8<--\n");
inline QList<QByteArray> Parts(const QByteArray &AInput)
{
  QList<QByteArray> Result;
  qsizetype From = 0;
  for (qsizetype At; (At = AInput.indexOf(PartMarker, From)) >= 0; From = At + PartMarker.size())
    Result << AInput.mid(From, At - From);
  Result << AInput.mid(From);
  return Result;
}

// A table with one field of each kind the readers convert, and a few rows.
inline std::unique_ptr<TMemTable> SampleTable(bool ARows)
{
  auto T = std::make_unique<TMemTable>();
  T->AddField(QStringLiteral("ID"), ftAutoInc);
  T->AddField(QStringLiteral("Name"), ftString, 50);
  T->AddField(QStringLiteral("Breit"), ftWideString, 20);
  T->AddField(QStringLiteral("Nummer"), ftInteger);
  T->AddField(QStringLiteral("Klein"), ftSmallint);
  T->AddField(QStringLiteral("Gross"), ftLargeint);
  T->AddField(QStringLiteral("Flaeche"), ftFloat);
  T->AddField(QStringLiteral("Betrag"), ftCurrency);
  T->AddField(QStringLiteral("Aktiv"), ftBoolean);
  T->AddField(QStringLiteral("Datum"), ftDate);
  T->AddField(QStringLiteral("Zeit"), ftDateTime);
  T->AddField(QStringLiteral("Schluessel"), ftGuid);
  T->AddField(QStringLiteral("Notiz"), ftMemo);
  T->AddField(QStringLiteral("Bild"), ftBlob);
  T->Open();
  if (ARows) {
    const char *const Names[] = {"Büro", "Gang", "büro 2", "WC", "Lager"};
    for (int I = 0; I < 5; ++I)
      T->AppendRecord({QVariant(), QString::fromUtf8(Names[I]), QStringLiteral("Ωmega %1").arg(I), I * 7 - 3, I,
                       qint64(I) << 40, 10.5 * (I + 1), 19.95 * I, I % 2 == 0,
                       I == 2 ? QVariant() : QVariant(EncodeDate(2024, I + 1, 28)),
                       EncodeDate(2023, 12, I + 1) + EncodeTime(I, 30, 15, 0),
                       QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964F%1}").arg(I),
                       QStringLiteral("Zeile\r\nzwei ä %1").arg(I), QByteArray(I * 9, char(0xA5 + I))});
    T->First();
  }
  return T;
}

} // namespace Fuzz
