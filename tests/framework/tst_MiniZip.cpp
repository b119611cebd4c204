// The zip reader on archives made by Info-ZIP zip, Python's zipfile and
// hand-made headers (tests/fixtures/make_zips.py); unzip and Python judge.
#include "framework/ZipMcpt.h"

#include "tests/testmain/TraloTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <sys/stat.h>
#include <time.h>

namespace {

// Folder holding the generated archives and their source trees. initTestCase fills it before any
// other slot runs, and Zip() only prefixes it.
QString Zips;

QString Zip(const QString &AName) { return Zips + QLatin1Char('/') + AName; }

// An empty folder of its own for each extraction.
QString Fresh(const QString &AName)
{
  // The counter is shared by every name, so no two calls share a folder: the first row of
  // sameTreeAsUnzip gets out/ours-1 and out/unzip-2, the next row out/ours-3.
  static int n = 0;
  const QString dir = TraloTest::SandboxFolder(QStringLiteral("out/%1-%2").arg(AName).arg(++n));
  return dir;
}

// Relative path -> what is there: "D" for a folder, "L" for a link, else
// "F" with "x" when executable and the SHA-1 of the content.
QMap<QString, QByteArray> Listing(const QString &ADir)
{
  // The map is keyed and sorted by relative path, so two listings are equal only with the same
  // paths, kinds, executable bits and content hashes. Hidden and system entries are included.
  // Links are tested before isDir so a link to a folder counts as L.
  QMap<QString, QByteArray> r;
  QDirIterator it(ADir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo fi(path);
    const QString rel = QDir(ADir).relativeFilePath(path);
    if (fi.isSymLink())
      r.insert(rel, "L");
    else if (fi.isDir())
      r.insert(rel, "D");
    else
      r.insert(rel, QByteArray(fi.isExecutable() ? "Fx " : "F ") +
                        QCryptographicHash::hash(TraloTest::ReadFile(path), QCryptographicHash::Sha1).toHex());
  }
  return r;
}

// unzip's output and messages together.
int Unzip(const QStringList &AArgs, QByteArray *AOut = nullptr)
{
  // UTF-8 names are written as such only under a UTF-8 locale.
  QByteArray err;
  // env sets LC_ALL for unzip alone. Its stderr is captured separately and appended to the
  // caller's output, so callers can search one buffer for messages such as "bad CRC".
  const int rc = TraloTest::RunProgram(
      QStringLiteral("env"), QStringList{QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("unzip")} + AArgs, AOut, &err);
  if (AOut)
    *AOut += err;
  return rc;
}

// Returns the permission and special bits of a path, or 0 when stat fails. The 07777 mask keeps
// setuid, setgid and sticky bits visible, so tests can see them being dropped.
mode_t Mode(const QString &APath)
{
  struct stat st{};
  if (::stat(QFile::encodeName(APath).constData(), &st) != 0)
    return 0;
  return st.st_mode & 07777;
}

// Sets an environment variable for its own lifetime and restores the old value on destruction, or
// unsets the variable if it was not set before. tzset runs both times so the C library rereads TZ
// for local-time conversions.
class TEnvironment
{
public:
  // FOld and FHad are read in the initializer list, before qputenv in the body overwrites the
  // variable. FHad separates an unset variable from one that was set to empty.
  TEnvironment(const char *AName, const QByteArray &AValue) : FName(AName), FOld(qgetenv(AName)), FHad(qEnvironmentVariableIsSet(AName))
  {
    qputenv(AName, AValue);
    ::tzset();
  }
  ~TEnvironment()
  {
    if (FHad)
      qputenv(FName, FOld);
    else
      qunsetenv(FName);
    ::tzset();
  }

private:
  // Points at the caller's string, which must outlive this object; the string literal used below
  // does.
  const char *FName;
  QByteArray FOld;
  bool FHad;
};

} // namespace

// Every slot works on archives generated once in initTestCase. Where an outside judge exists it is
// used: unzip for trees and damage, Python's zipfile for bytes and directory records. Each
// extraction goes into a new folder from Fresh.
class MiniZip : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // make_zips.py writes every archive, the source trees under src and files such as
    // cp850.expected. All later slots depend on it exiting with 0.
    Zips = TraloTest::SandboxFolder(QStringLiteral("zips"));
    QByteArray err;
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(),
                                   {TraloTest::Path(TRALO_FIXTURES_DIR "/make_zips.py"), Zips}, nullptr, &err),
             0);
  }

  // What unzip makes of an archive, we make too: names, folders, contents
  // and the executable bit.
  void sameTreeAsUnzip_data()
  {
    // A source of "tree" means the extraction must also equal the source tree. A file name means
    // the single entry, stored under the name "-", must match that file. Empty means only unzip's
    // result is compared.
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("source"); // the folder or file it was made from
    QTest::newRow("zip -r") << "tree_zip.zip" << "tree";
    QTest::newRow("zip -r -0 -UN=UTF8") << "tree_zip_stored.zip" << "tree";
    QTest::newRow("python") << "tree_python.zip" << "tree";
    QTest::newRow("zip from a pipe, descriptor") << "dd_zip.zip" << "dd.txt";
    QTest::newRow("python unseekable, descriptors") << "dd_python.zip" << "";
    QTest::newRow("zip64 in local header and descriptor") << "zip64_stream.zip" << "stream.bin";
    QTest::newRow("zip64") << "zip64.zip" << "";
    QTest::newRow("60000-byte comment") << "comment.zip" << "";
    QTest::newRow("directory order is not data order") << "order.zip" << "";
  }

  void sameTreeAsUnzip()
  {
    QFETCH(QString, archive);
    QFETCH(QString, source);
    const QString ours = Fresh(QStringLiteral("ours"));
    const QString theirs = Fresh(QStringLiteral("unzip"));
    TMiniZip zip;
    // Success means both a true result and an empty LastError, so a warning left behind on success
    // also fails.
    QVERIFY2(zip.UnzipAllTo(Zip(archive), ours), qPrintable(zip.LastError()));
    QVERIFY(zip.LastError().isEmpty());
    QCOMPARE(Unzip({QStringLiteral("-q"), Zip(archive), QStringLiteral("-d"), theirs}), 0);
    const auto listing = Listing(ours);
    // Both extractions must agree entry by entry; the non-empty check stops two equally empty
    // extractions from passing.
    QCOMPARE(listing, Listing(theirs));
    QVERIFY(!listing.isEmpty());
    if (source == QLatin1String("tree")) {
      QCOMPARE(listing, Listing(Zips + QStringLiteral("/src/tree")));
      // The empty folder "leer" and umlauts in both the folder and the file name must survive
      // extraction.
      QVERIFY(listing.contains(QStringLiteral("leer")));
      QVERIFY(listing.contains(QStringLiteral("Größe/Übersicht äöü.txt")));
    } else if (!source.isEmpty()) {
      QCOMPARE(TraloTest::ReadFile(ours + QStringLiteral("/-")), TraloTest::ReadFile(Zips + QStringLiteral("/src/") + source));
    }
  }

  void names_data()
  {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("expected");
    // The expected CP850 name comes from a file written by the fixture script and is read as
    // UTF-8. A stale Unicode path field must be ignored, so that row expects the raw CP850 name
    // too.
    QString cp850 = QString::fromUtf8(TraloTest::ReadFile(Zip(QStringLiteral("cp850.expected"))));
    QTest::newRow("raw CP850") << "cp850.zip" << cp850;
    QTest::newRow("unicode path field") << "unicode_path.zip" << "Straße.txt";
    QTest::newRow("stale unicode path field") << "unicode_stale.zip" << cp850;
  }

  void names()
  {
    QFETCH(QString, archive);
    QFETCH(QString, expected);
    QVERIFY(!expected.isEmpty());
    const QString dir = Fresh(QStringLiteral("names"));
    TMiniZip zip;
    QVERIFY2(zip.UnzipAllTo(Zip(archive), dir), qPrintable(zip.LastError()));
    // Exactly one file must appear, under the decoded name.
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{expected});
  }

  void absoluteNamesStayInside()
  {
    const QString dir = Fresh(QStringLiteral("absolute"));
    TMiniZip zip;
    QVERIFY2(zip.UnzipAllTo(Zip(QStringLiteral("absolute.zip")), dir), qPrintable(zip.LastError()));
    // Leading slashes and backslashes are stripped so the entries land inside dir; the four listed
    // entries are abs.txt, abs2.txt, dot and dot/x.txt, so nothing else was created.
    QCOMPARE(TraloTest::ReadFile(dir + QStringLiteral("/abs.txt")), QByteArray("slash"));
    QCOMPARE(TraloTest::ReadFile(dir + QStringLiteral("/abs2.txt")), QByteArray("backslash"));
    QCOMPARE(TraloTest::ReadFile(dir + QStringLiteral("/dot/x.txt")), QByteArray("dot"));
    QCOMPARE(Listing(dir).size(), 4);
  }

  // Refused before anything is written: neither the first, harmless entry
  // nor anything beside the target appears.
  void refusedBeforeWriting_data()
  {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("message");
    // Messages are matched with contains, so each row pins only the distinctive part of the German
    // error text.
    const QString name = QStringLiteral("Unzulässiger Name");
    QTest::newRow("../x") << "unsafe0.zip" << name;
    QTest::newRow("a/../../x") << "unsafe1.zip" << name;
    QTest::newRow("..\\x") << "unsafe2.zip" << name;
    QTest::newRow("C:/x") << "unsafe3.zip" << name;
    QTest::newRow("a:b") << "unsafe4.zip" << name;
    QTest::newRow("/") << "unsafe5.zip" << name;
    QTest::newRow("./././") << "unsafe6.zip" << name;
    QTest::newRow("control character") << "unsafe7.zip" << name;
    QTest::newRow("a\\..\\..\\x") << "unsafe8.zip" << name;
    QTest::newRow("symlink") << "symlink.zip" << "Verknüpfungen";
    QTest::newRow("fifo") << "device.zip" << "Verknüpfungen";
    QTest::newRow("encrypted") << "encrypted.zip" << "Verschlüsselt";
    QTest::newRow("bzip2") << "bzip2.zip" << "Kompressionsmethode 12";
    QTest::newRow("lzma") << "lzma.zip" << "Kompressionsmethode 14";
    QTest::newRow("local header names another method") << "local_method.zip" << "lokalen Kopf";
    QTest::newRow("invalid DOS date") << "baddate.zip" << "Ungültiges Datum";
    QTest::newRow("declared size beyond the free space") << "huge.zip" << "Zu wenig Platz";
  }

  void refusedBeforeWriting()
  {
    QFETCH(QString, archive);
    QFETCH(QString, message);
    const QString parent = Fresh(QStringLiteral("refused"));
    const QString target = parent + QStringLiteral("/target");
    // ok.txt inside the target and x beside it are the files an early-written or escaping entry
    // would touch. The parent listing taken now must equal the one after the failed extraction.
    QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/ok.txt"), "old"));
    QVERIFY(TraloTest::WriteFile(parent + QStringLiteral("/x"), "outside"));
    const auto before = Listing(parent);
    TMiniZip zip;
    // Opening must succeed, so the refusal has to come from UnzipAllTo's checks, not from reading
    // the directory.
    QVERIFY2(zip.OpenZipfile(Zip(archive), false), qPrintable(zip.LastError()));
    // This overload takes only the target and extracts the archive opened above.
    QVERIFY(!zip.UnzipAllTo(target));
    QVERIFY2(zip.LastError().contains(message), qPrintable(zip.LastError()));
    QCOMPARE(Listing(parent), before);
  }

  // Damage found while the data is read fails the entry; the file it would
  // replace stays, and no temporary file is left.
  void damagedEntryKeepsOldFile_data()
  {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("byte flipped, stored") << "flip_stored.zip" << "f.txt" << "CRC";
    // An empty message only requires the general damaged-entry text; rows with "CRC" or "mehr
    // Daten" also pin the cause.
    QTest::newRow("byte flipped, deflated") << "flip_deflated.zip" << "f.txt" << "";
    QTest::newRow("wrong CRC, stored") << "bad_crc_stored.zip" << "c.txt" << "CRC";
    QTest::newRow("more output than declared") << "declared_smaller.zip" << "s.txt" << "mehr Daten";
    QTest::newRow("less output than declared") << "declared_larger.zip" << "l.txt" << "";
  }

  void damagedEntryKeepsOldFile()
  {
    QFETCH(QString, archive);
    QFETCH(QString, file);
    QFETCH(QString, message);
    // For the flipped-byte archives unzip -t must report bad CRC as well, confirming that the
    // fixture really is damaged.
    if (archive.startsWith(QLatin1String("flip"))) {
      QByteArray out;
      QVERIFY(Unzip({QStringLiteral("-t"), Zip(archive)}, &out) != 0);
      QVERIFY2(out.contains("bad CRC"), out.constData());
    }
    const QString dir = Fresh(QStringLiteral("damaged"));
    // A file already under the entry's name; it must keep its content when the entry fails.
    QVERIFY(TraloTest::WriteFile(dir + QLatin1Char('/') + file, "old content"));
    TMiniZip zip;
    QVERIFY(!zip.UnzipAllTo(Zip(archive), dir));
    QVERIFY2(zip.LastError().contains(QStringLiteral("Fehlerhafter Eintrag")), qPrintable(zip.LastError()));
    QVERIFY2(zip.LastError().contains(message), qPrintable(zip.LastError()));
    QCOMPARE(TraloTest::ReadFile(dir + QLatin1Char('/') + file), QByteArray("old content"));
    // Only that file remains, hidden entries included, so no temporary file was left behind.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{file});
  }

  void doesNotOpen_data()
  {
    QTest::addColumn<QString>("file");
    QTest::newRow("truncated") << Zip(QStringLiteral("truncated.zip"));
    QTest::newRow("text") << Zip(QStringLiteral("text.zip"));
    QTest::newRow("second disk") << Zip(QStringLiteral("disk.zip"));
    QTest::newRow("two entries share their data") << Zip(QStringLiteral("shared_data.zip"));
    QTest::newRow("missing") << Zip(QStringLiteral("missing.zip"));
    // The folder row passes the archive folder itself, which exists but is not a file.
    QTest::newRow("folder") << Zips;
  }

  void doesNotOpen()
  {
    QFETCH(QString, file);
    TMiniZip zip;
    // A failed open leaves a message and no open archive. UnzipAllTo with a file name then fails
    // without writing anything. The target-only overload, with nothing open, throws EMiniZipError
    // instead of returning false.
    QVERIFY(!zip.OpenZipfile(file, false));
    QVERIFY(!zip.LastError().isEmpty());
    QVERIFY(!zip.IsOpen());
    const QString dir = Fresh(QStringLiteral("notopen"));
    QVERIFY(!zip.UnzipAllTo(file, dir));
    QVERIFY(Listing(dir).isEmpty());
    QVERIFY_THROWS_EXCEPTION(EMiniZipError, zip.UnzipAllTo(dir));
  }

  void emptyArchive()
  {
    TMiniZip zip;
    // An archive with no entries opens normally, reports zero entries and zero total size, and
    // extracting it succeeds.
    QVERIFY2(zip.OpenZipfile(Zip(QStringLiteral("empty.zip")), false), qPrintable(zip.LastError()));
    QCOMPARE(zip.FileHeaderList().size(), 0);
    QCOMPARE(zip.AllUnComprSize(), 0);
    QVERIFY(zip.UnzipAllTo(Fresh(QStringLiteral("empty"))));
  }

  void noZipfileOpened()
  {
    TMiniZip zip;
    int index = 0;
    // True only when the call throws EMiniZipError with exactly this message. Returning normally
    // or a different message counts as failure, and other exception types are not caught here.
    auto expect = [](const std::function<void()> &ACall) {
      try {
        ACall();
      } catch (const EMiniZipError &e) {
        return e.Message() == QLatin1String("No Zipfile opened");
      }
      return false;
    };
    QVERIFY(expect([&] { zip.UnzipAllTo(Zips); }));
    QVERIFY(expect([&] { zip.ExtractFileTo(QStringLiteral("a"), Zips); }));
    QVERIFY(expect([&] { zip.ExtractFileToMemStream(QStringLiteral("a")); }));
    QVERIFY(expect([&] { zip.GetIndexFromFileName(QStringLiteral("a"), index); }));
    QVERIFY(expect([&] { zip.ListUnzFiles(); }));
    QVERIFY(expect([&] { zip.AllUnComprSize(); }));
    QVERIFY(expect([&] { zip.FileHeaderList(); }));
    QVERIFY(expect([&] { zip.ZipHd(); }));
    QVERIFY(zip.OpenZipfile(Zip(QStringLiteral("three.zip")), false));
    // After CloseZipfile the object is back in the unopened state, so calls throw again.
    zip.CloseZipfile();
    QVERIFY(expect([&] { zip.ListUnzFiles(); }));
  }

  void noWriter()
  {
    TMiniZip zip;
    const QString file = Fresh(QStringLiteral("new")) + QStringLiteral("/new.zip");
    // Opening for writing fails and creates no file. Opening the same archive twice in a row
    // succeeds, and the second open leaves the name and the three entries in place.
    QVERIFY(!zip.OpenZipfile(file, true));
    QVERIFY(!QFile::exists(file));
    QVERIFY(zip.OpenZipfile(Zip(QStringLiteral("three.zip")), false));
    QVERIFY(zip.OpenZipfile(Zip(QStringLiteral("three.zip")), false));
    QCOMPARE(zip.Zipfile(), Zip(QStringLiteral("three.zip")));
    QCOMPARE(zip.FileHeaderList().size(), 3);
  }

  // b.txt exists beforehand; entries are a.txt, b.txt, c.txt.
  void overwrite_data()
  {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("callback");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("files");
    // Expected files are written as name=content. A refusal stops the run at b.txt: a.txt is
    // written and c.txt is absent. The callback decides even when overwrite is off.
    const QStringList all{"a.txt=new a", "b.txt=new b", "c.txt=new c"};
    QTest::newRow("on: replaced") << true << "" << true << true << all;
    QTest::newRow("off: the first existing file stops")
        << false << "" << true << false << QStringList{"a.txt=new a", "b.txt=old b"};
    QTest::newRow("off: nothing exists") << false << "" << false << true << all;
    QTest::newRow("callback refuses") << true << "refuse" << true << false
                                      << QStringList{"a.txt=new a", "b.txt=old b"};
    QTest::newRow("callback refuses, new files") << true << "refuse" << false << true << all;
    QTest::newRow("callback allows") << false << "allow" << true << true << all;
  }

  void overwrite()
  {
    QFETCH(bool, overwrite);
    QFETCH(QString, callback);
    QFETCH(bool, exists);
    QFETCH(bool, ok);
    QFETCH(QStringList, files);
    const QString dir = Fresh(QStringLiteral("overwrite"));
    if (exists)
      QVERIFY(TraloTest::WriteFile(dir + QStringLiteral("/b.txt"), "old b"));
    TMiniZip zip;
    zip.SetUzOverwrite(overwrite);
    QStringList asked;
    if (!callback.isEmpty())
      zip.OnUnzipFile = [&](const QString &AFileName, bool &AOverwrite) {
        asked << QFileInfo(AFileName).fileName();
        QCOMPARE(QFileInfo(AFileName).absolutePath(), QDir(dir).absolutePath());
        AOverwrite = callback == QLatin1String("allow");
      };
    QCOMPARE(zip.UnzipAllTo(Zip(QStringLiteral("three.zip")), dir), ok);
    QStringList found;
    // entryList sorts by name, so found lists a.txt, b.txt and c.txt in that order.
    for (const QString &f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
      found << f + QLatin1Char('=') + QString::fromUtf8(TraloTest::ReadFile(dir + QLatin1Char('/') + f));
    QCOMPARE(found, files);
    if (!callback.isEmpty())
      QCOMPARE(asked.size(), ok ? 3 : 2);
  }

  void directoryOrderWithExtractFileTo()
  {
    const QString dir = Fresh(QStringLiteral("order"));
    TMiniZip zip;
    QVERIFY(zip.OpenZipfile(Zip(QStringLiteral("order.zip")), false));
    // The directory lists first.txt first though data order differs. Lookup ignores case, so
    // "SECOND.TXT" works, and the file is written under the archive's own name second.txt.
    QCOMPARE(zip.FileHeaderList().at(0).Name, QStringLiteral("first.txt"));
    QVERIFY(zip.ExtractFileTo(QStringLiteral("SECOND.TXT"), dir));
    QVERIFY(zip.ExtractFileTo(QStringLiteral("first.txt"), dir));
    QVERIFY(!zip.ExtractFileTo(QStringLiteral("third.txt"), dir));
    QCOMPARE(TraloTest::ReadFile(dir + QStringLiteral("/first.txt")), QByteArray("1"));
    QCOMPARE(TraloTest::ReadFile(dir + QStringLiteral("/second.txt")), QByteArray("2"));
  }

  void withoutPath()
  {
    const QString dir = Fresh(QStringLiteral("flat"));
    TMiniZip zip;
    zip.SetUzWithoutPath(true);
    QVERIFY2(zip.UnzipAllTo(Zip(QStringLiteral("tree_python.zip")), dir), qPrintable(zip.LastError()));
    // Folder parts are dropped, so every file lands directly in dir and folder entries create
    // nothing; a later lookup still accepts the entry's full path with backslashes.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"empty.txt", "note.txt", "random.bin", "run.sh", "text.txt", "Übersicht äöü.txt"}));
    QVERIFY(zip.ExtractFileTo(QStringLiteral("sub\\deeper\\note.txt"), dir));
  }

  // DOS times are local times: compared with Python's time.mktime under the
  // same time zone, in summer and in winter.
  void localTimes()
  {
    // The variable stays set until the slot ends, so TMiniZip converts in Zurich time, as the
    // Python child does through env.
    TEnvironment tz("TZ", "Europe/Zurich");
    const QString dir = Fresh(QStringLiteral("times"));
    TMiniZip zip;
    QVERIFY2(zip.UnzipAllTo(Zip(QStringLiteral("times.zip")), dir), qPrintable(zip.LastError()));
    QByteArray out;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("env"),
                                   {QStringLiteral("TZ=Europe/Zurich"), TraloTest::Python3(), QStringLiteral("-c"),
                                    QStringLiteral("import time\n"
                                                   "print(int(time.mktime((2023, 7, 15, 13, 45, 30, 0, 0, -1))))\n"
                                                   "print(int(time.mktime((2023, 1, 10, 8, 0, 2, 0, 0, -1))))\n")},
                                   &out),
             0);
    const QList<QByteArray> expected = out.trimmed().split('\n');
    QCOMPARE(expected.size(), 2);
    int i = 0;
    for (const char *name : {"/summer.txt", "/winter.txt"}) {
      struct stat st{};
      QCOMPARE(::stat(QFile::encodeName(dir + QLatin1String(name)).constData(), &st), 0);
      // DOS times have two-second resolution; both fixture times end in even seconds, 30 and 2, so
      // they must match exactly.
      QCOMPARE(qint64(st.st_mtime), expected.at(i++).toLongLong());
      // The access time is not set from the archive.
      QVERIFY(st.st_atime > st.st_mtime + 86400);
    }
  }

  void modes_data()
  {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("existing"); // mode of a file already there, -1 none
    QTest::addColumn<int>("expected");
    // Archive modes lose group and other write bits (0666 gives 0644) and setuid, setgid and
    // sticky bits (07777 gives 0755). Entries without Unix modes get 0644. A replaced file keeps
    // its own mode minus the same bits: 04755 gives 0755, 0775 gives 0755.
    QTest::newRow("unix 0755") << "unix755" << -1 << 0755;
    QTest::newRow("unix 0644") << "unix644" << -1 << 0644;
    QTest::newRow("unix 0666 not writable by others") << "unix666" << -1 << 0644;
    QTest::newRow("unix 04755 loses setuid") << "unix4755" << -1 << 0755;
    QTest::newRow("unix 07777") << "unix7777" << -1 << 0755;
    QTest::newRow("windows-made") << "windows" << -1 << 0644;
    QTest::newRow("ntfs-made") << "ntfs" << -1 << 0644;
    QTest::newRow("windows-made replacing an executable") << "windows" << 0755 << 0755;
    QTest::newRow("replaced file keeps its mode") << "unix755" << 0600 << 0600;
    QTest::newRow("replaced setuid file loses setuid") << "unix644" << 04755 << 0755;
    QTest::newRow("replaced file not group-writable") << "ntfs" << 0775 << 0755;
  }

  void modes()
  {
    QFETCH(QString, entry);
    QFETCH(int, existing);
    QFETCH(int, expected);
    const QString dir = Fresh(QStringLiteral("modes"));
    const QString file = dir + QLatin1Char('/') + entry;
    if (existing >= 0) {
      QVERIFY(TraloTest::WriteFile(file, "old"));
      // chmod sets the exact starting mode without the umask, and the check confirms it, so the
      // row tests the extractor rather than file creation.
      QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(existing)), 0);
      QCOMPARE(int(Mode(file)), existing);
    }
    TMiniZip zip;
    QVERIFY(zip.OpenZipfile(Zip(QStringLiteral("modes.zip")), false));
    QVERIFY2(zip.ExtractFileTo(entry, dir), qPrintable(zip.LastError()));
    QCOMPARE(int(Mode(file)), expected);
  }

  void executableRuns()
  {
    const QString dir = Fresh(QStringLiteral("run"));
    TMiniZip zip;
    QVERIFY2(zip.UnzipAllTo(Zip(QStringLiteral("modes.zip")), dir), qPrintable(zip.LastError()));
    QByteArray out;
    // unix755 must be runnable and print ok, so its execute bit really took effect.
    QCOMPARE(TraloTest::RunProgram(dir + QStringLiteral("/unix755"), {}, &out), 0);
    QCOMPARE(out, QByteArray("ok\n"));
    QVERIFY(QFileInfo(dir + QStringLiteral("/folder")).isDir());
    QVERIFY(QFileInfo(dir + QStringLiteral("/dirattr")).isDir());
  }

  void memStream()
  {
    TMiniZip zip;
    QVERIFY(zip.OpenZipfile(Zip(QStringLiteral("zip64.zip")), false));
    // Python reads the same entry to supply the expected bytes, 1900 of them.
    const QByteArray expected = [] {
      QByteArray out;
      TraloTest::RunProgram(TraloTest::Python3(),
                            {QStringLiteral("-c"),
                             QStringLiteral("import sys, zipfile\nsys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read('z/3.txt'))"),
                             Zip(QStringLiteral("zip64.zip"))},
                            &out);
      return out;
    }();
    QCOMPARE(expected.size(), 1900);
    QList<qint64> progress;
    zip.OnProgress = [&](qint64 APosition, qint64 ASize) {
      QCOMPARE(ASize, 1900);
      progress << APosition;
    };
    // Lookup ignores case and accepts backslashes. After extraction the stream is rewound to 0.
    // Progress starts at 0, ends at the full 1900 and never goes backwards.
    QVERIFY2(zip.ExtractFileToMemStream(QStringLiteral("Z\\3.TXT")), qPrintable(zip.LastError()));
    QCOMPARE(zip.MemStream().pos(), 0);
    QCOMPARE(zip.MemStream().readAll(), expected);
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), 1900);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));

    // A limit one byte below the entry's 1900 bytes refuses it before any progress call and leaves
    // the memory stream empty; a missing name fails as well.
    zip.SetMaxMemSize(1899);
    progress.clear();
    QVERIFY(!zip.ExtractFileToMemStream(QStringLiteral("z/3.txt")));
    QVERIFY(zip.LastError().contains(QStringLiteral("zu gross")));
    QVERIFY(progress.isEmpty());
    QCOMPARE(zip.MemStream().size(), 0);
    QVERIFY(!zip.ExtractFileToMemStream(QStringLiteral("z/missing.txt")));
  }

  // An entry read piece by piece gives Python's bytes, whatever the size of
  // the pieces asked for; damage ends it with the error the extractors
  // report, once it is reached, and nothing passes as good data after it.
  void entryStream_data()
  {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("good");
    // Piece sizes run from 1 byte to 65536, so reads both smaller and larger than a block are
    // exercised, for stored and deflated entries with and without descriptors.
    QTest::newRow("zip64, a byte at a time") << "zip64.zip" << "z/3.txt" << 1 << true;
    QTest::newRow("zip64, stored, 7 at a time") << "zip64.zip" << "z/stored.bin" << 7 << true;
    QTest::newRow("descriptors, deflated") << "dd_python.zip" << "b/dd.txt" << 4000 << true;
    QTest::newRow("descriptors, stored, larger than a block") << "dd_python.zip" << "c.bin" << 65536 << true;
    QTest::newRow("byte flipped, stored") << "flip_stored.zip" << "f.txt" << 100 << false;
    QTest::newRow("byte flipped, deflated") << "flip_deflated.zip" << "f.txt" << 100 << false;
    QTest::newRow("wrong CRC, stored") << "bad_crc_stored.zip" << "c.txt" << 100 << false;
    QTest::newRow("more output than declared") << "declared_smaller.zip" << "s.txt" << 4096 << false;
    QTest::newRow("less output than declared") << "declared_larger.zip" << "l.txt" << 100 << false;
  }
  void entryStream()
  {
    QFETCH(QString, archive);
    QFETCH(QString, entry);
    QFETCH(int, piece);
    QFETCH(bool, good);
    TMiniZip zip;
    QVERIFY(zip.OpenZipfile(Zip(archive), false));
    // The entry is extracted first so the stream's error text can be compared with what the
    // extractor reported.
    const bool extracted = zip.ExtractFileToMemStream(entry);
    QCOMPARE(extracted, good);
    const QString extractError = zip.LastError();
    auto stream = zip.OpenFileStream(entry);
    QVERIFY2(stream, qPrintable(zip.LastError()));
    QByteArray read;
    QByteArray buffer(piece, Qt::Uninitialized);
    qint64 n = 0;
    // Read returns at most piece bytes, 0 at the end and -1 on damage; the loop stops at either.
    while ((n = stream->Read(buffer.data(), piece)) > 0) {
      QVERIFY(n <= piece);
      read.append(buffer.constData(), n);
    }
    if (!good) {
      // After a failure, further reads keep returning -1, and the stream's message equals the
      // extractor's.
      QCOMPARE(n, qint64(-1));
      QCOMPARE(stream->LastError(), extractError);
      QCOMPARE(stream->Read(buffer.data(), piece), qint64(-1));
      return;
    }
    QCOMPARE(n, qint64(0));
    QByteArray expected;
    TraloTest::RunProgram(TraloTest::Python3(),
                          {QStringLiteral("-c"),
                           QStringLiteral("import sys, zipfile\n"
                                          "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                           Zip(archive), entry},
                          &expected);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(read, expected);
    // At the end, a further read keeps returning 0 instead of failing.
    QCOMPARE(stream->Read(buffer.data(), piece), qint64(0));
  }

  // A stream is refused where the extractor would refuse the entry.
  void entryStreamRefused()
  {
    TMiniZip zip;
    QVERIFY(zip.OpenZipfile(Zip(QStringLiteral("zip64.zip")), false));
    // The same refusals as ExtractFileToMemStream: a missing name, and a size above SetMaxMemSize.
    // z/2.txt still opens under the same limit.
    QVERIFY(!zip.OpenFileStream(QStringLiteral("z/missing.txt")));
    QVERIFY(zip.LastError().contains(QStringLiteral("nicht im Archiv")));
    zip.SetMaxMemSize(1899);
    QVERIFY(!zip.OpenFileStream(QStringLiteral("z/3.txt")));
    QVERIFY(zip.LastError().contains(QStringLiteral("zu gross")));
    QVERIFY(zip.OpenFileStream(QStringLiteral("z/2.txt")));
  }

  // Our directory records against Python's reading of the same directory.
  void recordsAsPythonReadsThem_data()
  {
    QTest::addColumn<QString>("archive");
    QTest::newRow("zip") << "tree_zip.zip";
    QTest::newRow("python") << "tree_python.zip";
    QTest::newRow("zip64") << "zip64.zip";
    QTest::newRow("descriptors") << "dd_python.zip";
  }

  void recordsAsPythonReadsThem()
  {
    QFETCH(QString, archive);
    QByteArray out;
    // One line per entry, fields joined by "|". The DOS date and time are rebuilt from date_time:
    // 2023-07-15 13:45:30 gives (43 << 9) | (7 << 5) | 15 = 22255 and (13 << 11) | (45 << 5) | 15
    // = 28079.
    QCOMPARE(TraloTest::RunProgram(
                 TraloTest::Python3(),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                 "    d = i.date_time\n"
                                 "    t = (d[0]-1980)<<9 | d[1]<<5 | d[2], d[3]<<11 | d[4]<<5 | d[5]//2\n"
                                 "    print(i.filename, i.create_system, i.create_version, i.flag_bits, i.compress_type,\n"
                                 "          t[0], t[1], i.CRC, i.compress_size, i.file_size, i.external_attr,\n"
                                 "          i.header_offset, sep='|')\n"),
                  Zip(archive)},
                 &out),
             0);
    TMiniZip zip;
    QVERIFY(zip.OpenZipfile(Zip(archive), false));
    QStringList ours;
    for (const TZipFileEntry &e : zip.FileHeaderList()) {
      const TZipFileHeader &h = e.Header;
      // Our fields in Python's order: VersionMadeBy1 pairs with create_system, VersionMadeBy0 with
      // create_version, and sizes and offset come from the entry, not the header.
      ours << QStringList{e.Name,
                          QString::number(h.VersionMadeBy1),
                          QString::number(h.VersionMadeBy0),
                          QString::number(h.Flag),
                          QString::number(h.ComprMethod),
                          QString::number(h.ModifDate),
                          QString::number(h.ModifTime),
                          QString::number(h.CRC32),
                          QString::number(e.ComprSize),
                          QString::number(e.UnComprSize),
                          QString::number(h.ExtFileAtt),
                          QString::number(e.RelOffLocal)}
                  .join(QLatin1Char('|'));
    }
    QCOMPARE(ours, QString::fromUtf8(out).trimmed().split(QLatin1Char('\n')));
  }

  void listAndIndex()
  {
    TMiniZip zip;
    QVERIFY(zip.OpenZipfile(Zip(QStringLiteral("dd_python.zip")), false));
    QStringList listed;
    zip.OnListFile = [&](const QString &AName, qint64 ASize) { listed << QStringLiteral("%1=%2").arg(AName).arg(ASize); };
    // The first AllUnComprSize call reports each entry once to OnListFile. The second returns the
    // same sum without listing again, so the list keeps three names.
    QCOMPARE(zip.AllUnComprSize(), 5000 + 300000 + 70000);
    QCOMPARE(listed, (QStringList{"a.txt=5000", "b/dd.txt=300000", "c.bin=70000"}));
    QCOMPARE(zip.AllUnComprSize(), 5000 + 300000 + 70000);
    QCOMPARE(listed.size(), 3);
    int index = -1;
    // Lookup tolerates case and slash differences but needs the folder: a bare "dd.txt" is not
    // found.
    QVERIFY(zip.GetIndexFromFileName(QStringLiteral("B\\DD.txt"), index));
    QCOMPARE(index, 1);
    QVERIFY(!zip.GetIndexFromFileName(QStringLiteral("dd.txt"), index));
    // The end-of-central-directory record shows three entries and the signature 0x06054b50 that
    // the zip format defines for it.
    QCOMPARE(zip.ZipHd().TotalEntries, 3);
    QCOMPARE(zip.ZipHd().Signature, 0x06054b50u);
  }
};

TRALO_TEST(MiniZip)
#include "tst_MiniZip.moc"
