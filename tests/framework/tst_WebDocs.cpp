/*
 * Tests a client that fetches a document list and compressed documents from a web service and
 * keeps a local cache. It also tests the links the client opens in the browser. initTestCase
 * writes list XML files and lh5-compressed documents into a served folder. A local service fixture
 * serves that folder, and UseMode switches the shared endpoint between the fixture's modes or to
 * an address where nothing answers. Each case takes its own cache base from NewCacheBase, so files
 * cached by one case never serve another. Links opened through QDesktopServices land in FOpened
 * via Caught instead of starting a browser.
 */
#include "UpdatesTestSupport.h"
#include "tests/fixtures/WebServiceFixture.h"
#include "tests/testmain/TraloTest.h"

#include "framework/ubfwInternet.h"
#include "framework/ubfwWebDocs.h"
#include "framework/ubfwWebServices.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDirIterator>
#include <QTest>
#include <QUrl>

namespace {

// Served file names and expected request paths carry this GID percent-encoded, while the cache
// file uses it as it stands.
const QString kGid1 = QStringLiteral("{0A1B2C3D-0000-4000-8000-000000000001}");
const QByteArray kDoc1 = QByteArray("Vorlage Unterhaltsreinigung B\xc3\xbcro\n").repeated(200);
const QByteArray kDocAmp = "Dokument a&b";
const QByteArray kDocDefault = "Standarddokument";

// With no extra arguments QUrl::toPercentEncoding escapes everything except unreserved characters,
// so braces become escapes and dashes stay.
QString Quoted(const QString &AText) { return QString::fromLatin1(QUrl::toPercentEncoding(AText)); }

// The first doc fills every field, and its options hold two key=value lines. The second has only
// gid, title and a ver that is not a number, so its numeric fields read back as 0.
QByteArray ListXml(const QString &ATitle)
{
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<answer><docs>"
                        "<doc><gid>%1</gid><title>%2</title><autor>Tralo</autor><lcid>2055</lcid><ver>3</ver>"
                        "<edited>2026-11-02 08:15</edited><filetype>qlte</filetype><size>4711</size>"
                        "<options>Seite=A4\nFarbe=rot</options></doc>"
                        "<doc><gid>x2</gid><title>Zweite</title><ver>keine</ver></doc>"
                        "</docs></answer>\n")
      .arg(kGid1, ATitle)
      .toUtf8();
}

// Every file below AFolder, relative to it.
QStringList FilesBelow(const QString &AFolder)
{
  QStringList Files;
  // Hidden and system files are included, so nothing the cache writes escapes the check. Sorting
  // makes the result comparable.
  QDirIterator It(AFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (It.hasNext())
    Files << QDir(AFolder).relativeFilePath(It.next());
  Files.sort();
  return Files;
}

// Builds one line per doc with the fields joined by |. The last field looks up the option farbe in
// lower case while the served key is Farbe, and the expected "rot" shows option keys match without
// case.
QString Docs(TbfwWebDocs &AWeb)
{
  QStringList Rows;
  for (int i = 0; i < AWeb.Docs().Count(); ++i) {
    const TbfwWebDocsDoc *D = AWeb.Docs().Items(i);
    Rows << QStringList{D->GID,      D->Title,
                        D->Autor,    QString::number(D->LCID),
                        QString::number(D->Version), D->Edited,
                        D->FileType, QString::number(D->Size),
                        D->GetOptionValue(QStringLiteral("farbe"))}
                .join(QLatin1Char('|'));
  }
  return Rows.join(QLatin1Char('\n'));
}

} // namespace

class WebDocs : public QObject
{
  Q_OBJECT
public Q_SLOTS:
  // FullyEncoded keeps every percent escape, so the tests compare the exact URL that was opened.
  void Caught(const QUrl &AUrl) { FOpened << AUrl.toString(QUrl::FullyEncoded); }

private Q_SLOTS:
  void initTestCase()
  {
    UpdatesTest::FillIdentity();
    FServed = TraloTest::SandboxFolder(QStringLiteral("webdocs-served"));
    QVERIFY(TraloTest::WriteFile(FServed + QStringLiteral("/list-vorlagen-2055.xml"), ListXml(QStringLiteral("Büro"))));
    QVERIFY(TraloTest::WriteFile(FServed + QStringLiteral("/list-andere-2055.xml"), ListXml(QStringLiteral("Andere"))));
    QVERIFY(TraloTest::WriteFile(FServed + QStringLiteral("/list-vorlagen-1036.xml"), ListXml(QStringLiteral("Bureau"))));
    // Documents are served compressed with the lh5 tool, under names built from the GID as it
    // appears in the request.
    Compress(QStringLiteral("doc-") + Quoted(kGid1) + QStringLiteral(".bin"), kDoc1);
    Compress(QStringLiteral("doc-a%26b.bin"), kDocAmp);
    Compress(QStringLiteral("doc-default.bin"), kDocDefault);
    // The empty document for the DocNothing case.
    Compress(QStringLiteral("doc-leer.bin"), QByteArray());
    // Bytes that do not decode, for the case where a served body cannot be unpacked.
    QVERIFY(TraloTest::WriteFile(FServed + QStringLiteral("/doc-kaputt.bin"), QByteArray("\x10\0\0\0kein lh5", 12)));
    QVERIFY(FWeb.Start(FServed));
    // Both schemes go to Caught for the whole run, until cleanupTestCase removes the handlers.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Caught");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Caught");
  }

  void cleanupTestCase()
  {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    UpdatesTest::SetEndpoint(QString());
  }

  // The limit is 1000 bytes. A body of exactly that size arrives whole, and one byte more fails
  // with -1. This is checked both with a known length and with chunked transfer.
  void ByteLimit_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("result");
    QTest::newRow("length at the limit") << QStringLiteral("sized-1000") << 0;
    QTest::newRow("length above") << QStringLiteral("sized-1001") << -1;
    QTest::newRow("chunked at the limit") << QStringLiteral("chunked-1000") << 0;
    QTest::newRow("chunked above") << QStringLiteral("chunked-40000") << -1;
  }
  void ByteLimit()
  {
    QFETCH(QString, mode);
    QFETCH(int, result);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    // The first value of the last argument is the byte limit.
    QCOMPARE(bfwInternet().httpGet(FWeb.BaseURL(mode) + QStringLiteral("x"), &Out, {}, {}, {1000, 60000}), result);
    // On failure Out stays empty; not even the first 1000 bytes of an oversize body are written.
    QCOMPARE(Out.data().size(), result == 0 ? 1000 : 0);
  }

  // Each row is one way the second fetch fails. Both oversize rows are 8388609 bytes, one byte
  // above 8 MiB (8 × 1024 × 1024 = 8388608).
  void FilledAndServedFromCache_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::newRow("down") << QString();
    QTest::newRow("404") << QStringLiteral("404");
    QTest::newRow("html with 200") << QStringLiteral("html");
    QTest::newRow("no docs element") << QStringLiteral("nodocs");
    QTest::newRow("oversize by length") << QStringLiteral("sized-8388609");
    QTest::newRow("oversize chunked") << QStringLiteral("chunked-8388609");
  }
  void FilledAndServedFromCache()
  {
    QFETCH(QString, mode);
    const QString Base = NewCacheBase();
    UseMode(QStringLiteral("docs"));
    // The request count is taken first, so the check below sees exactly one new request.
    const int Before = int(FWeb.Requests().size());
    {
      // This object is scoped, so the cache file is read only after it is gone.
      TbfwWebDocs Web(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 2055);
      Web.EnableLocalCache(Base);
      QCOMPARE(Web.FillDocs(), 0);
      QCOMPARE(Web.Docs().Count(), 2);
      // The second doc shows the defaults: empty strings and 0 for numbers, with the ver "keine"
      // read as 0.
      QCOMPARE(Docs(Web), QStringLiteral("%1|Büro|Tralo|2055|3|2026-11-02 08:15|qlte|4711|rot\n"
                                         "x2|Zweite||0|0|||0|")
                              .arg(kGid1));
      const QList<TWebServiceRequest> Requests = FWeb.Requests();
      QCOMPARE(Requests.size(), Before + 1);
      QCOMPARE(Requests.last().Path, QStringLiteral("/docs/ws.dll/docs/list?cat=vorlagen&lcid=2055"));
    }
    // The cached list path is base, then WebDocs/Cache/category/, then the LCID followed by -idx.
    const QString CachedList = Base + QStringLiteral("WebDocs/Cache/vorlagen/2055-idx");
    const QByteArray Cached = TraloTest::ReadFile(CachedList);
    QVERIFY(!Cached.isEmpty());
    // Python sees ver "keine" rather than 0, so the cache keeps the service's text and not the
    // parsed values.
    QCOMPARE(PythonReadsList(CachedList),
             QStringLiteral("%1|Büro|Tralo|2055|3|2026-11-02 08:15|qlte|4711\nx2|Zweite|||keine|||").arg(kGid1));

    // The next run: the service fails in its own way, the cache serves.
    UseMode(mode);
    TbfwWebDocs Web(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 2055);
    Web.EnableLocalCache(Base);
    QCOMPARE(Web.FillDocs(), 0);
    QCOMPARE(Web.Docs().Count(), 2);
    QCOMPARE(Web.Docs().Items(0)->Title, QStringLiteral("Büro"));
    // A failed fetch leaves the cached list exactly as it was.
    QCOMPARE(TraloTest::ReadFile(CachedList), Cached);

    // Without a cache nothing is there.
    TbfwWebDocs Bare(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 2055);
    // Without EnableLocalCache the same failure gives -1 and an empty list.
    QCOMPARE(Bare.FillDocs(), -1);
    QCOMPARE(Bare.Docs().Count(), 0);
  }

  void LcidZero()
  {
    const QString Base = NewCacheBase();
    UseMode(QStringLiteral("docs"));
    TbfwWebDocs Web(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 0);
    // An LCID of 0 is replaced at construction, and the replacement is what the request and the
    // cache file name use.
    QCOMPARE(Web.LCID(), 2055);
    Web.EnableLocalCache(Base);
    QCOMPARE(Web.FillDocs(), 0);
    QVERIFY(FWeb.Requests().last().Path.endsWith(QStringLiteral("&lcid=2055")));
    QVERIFY(QFileInfo::exists(Base + QStringLiteral("WebDocs/Cache/vorlagen/2055-idx")));
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(Web.GetDocument(&Out, kGid1, 3), 0);
    // The request carries the percent-encoded GID, the LCID and the version.
    QCOMPARE(FWeb.Requests().last().Path,
             QStringLiteral("/docs/ws.dll/docs/get?doc=%1&lcid=2055&ver=3").arg(Quoted(kGid1)));
    QVERIFY(QFileInfo::exists(Base + QStringLiteral("WebDocs/Cache/vorlagen/2055-") + kGid1));

    // A document named like the list's file does not replace it.
    const QByteArray List = TraloTest::ReadFile(Base + QStringLiteral("WebDocs/Cache/vorlagen/2055-idx"));
    QBuffer Named;
    Named.open(QIODevice::ReadWrite);
    // The GID "idx" would map to the same cache name as the list, 2055-idx. The document still
    // arrives, as the served default, and the list file keeps its bytes.
    QCOMPARE(Web.GetDocument(&Named, QStringLiteral("idx"), 1), TbfwWebDocs::DocDelivered);
    QCOMPARE(Named.data(), kDocDefault);
    QCOMPARE(TraloTest::ReadFile(Base + QStringLiteral("WebDocs/Cache/vorlagen/2055-idx")), List);

    // A second object with another LCID reads its own list and caches it beside the first, under
    // its own LCID.
    TbfwWebDocs French(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 1036);
    French.EnableLocalCache(Base);
    QCOMPARE(French.FillDocs(), 0);
    QCOMPARE(French.Docs().Items(0)->Title, QStringLiteral("Bureau"));
    QVERIFY(QFileInfo::exists(Base + QStringLiteral("WebDocs/Cache/vorlagen/1036-idx")));
  }

  void Documents()
  {
    const QString Base = NewCacheBase();
    UseMode(QStringLiteral("docs"));
    TbfwWebDocs Web(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 2055);
    Web.EnableLocalCache(Base);
    const QString Cached = Base + QStringLiteral("WebDocs/Cache/vorlagen/2055-") + kGid1;

    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    // The document arrives decompressed, and Out is left positioned at 0.
    QCOMPARE(Web.GetDocument(&Out, kGid1, 3), TbfwWebDocs::DocDelivered);
    QCOMPARE(Out.pos(), 0);
    QCOMPARE(Out.data(), kDoc1);
    // The cache holds the compressed bytes as served, not the plain text.
    QCOMPARE(TraloTest::ReadFile(Cached), TraloTest::ReadFile(FServed + QStringLiteral("/doc-") + Quoted(kGid1) +
                                                              QStringLiteral(".bin")));

    // The service is down: the cached copy serves.
    UseMode(QString());
    QBuffer Again;
    Again.open(QIODevice::ReadWrite);
    // With the service down, the cached compressed copy is unpacked again.
    QCOMPARE(Web.GetDocument(&Again, kGid1, 3), TbfwWebDocs::DocDelivered);
    QCOMPARE(Again.data(), kDoc1);

    // Never cached: not available, nothing written.
    QBuffer None;
    None.open(QIODevice::ReadWrite);
    QCOMPARE(Web.GetDocument(&None, QStringLiteral("nie"), 1), TbfwWebDocs::DocNotAvailable);
    QVERIFY(None.data().isEmpty());

    // A damaged cached copy: an error, nothing written.
    QVERIFY(TraloTest::WriteFile(Cached, QByteArray("\xff\xff\0\0kaputt", 10)));
    QBuffer Damaged;
    Damaged.open(QIODevice::ReadWrite);
    QCOMPARE(Web.GetDocument(&Damaged, kGid1, 3), TbfwWebDocs::DocError);
    QVERIFY(Damaged.data().isEmpty());

    // A body that does not decode and no cache: not available.
    UseMode(QStringLiteral("docs"));
    QBuffer Broken;
    Broken.open(QIODevice::ReadWrite);
    // A served body that does not decode is neither delivered nor cached. With no cached copy to
    // fall back on, the result is DocNotAvailable.
    QCOMPARE(Web.GetDocument(&Broken, QStringLiteral("kaputt"), 1), TbfwWebDocs::DocNotAvailable);
    QVERIFY(Broken.data().isEmpty());
    QVERIFY(!QFileInfo::exists(Base + QStringLiteral("WebDocs/Cache/vorlagen/2055-kaputt")));

    // An empty document: nothing delivered.
    QBuffer Empty;
    Empty.open(QIODevice::ReadWrite);
    // The served document decompresses to zero bytes, which gives DocNothing.
    QCOMPARE(Web.GetDocument(&Empty, QStringLiteral("leer"), 1), TbfwWebDocs::DocNothing);

    // A GID with "&" arrives whole.
    QBuffer Amp;
    Amp.open(QIODevice::ReadWrite);
    QCOMPARE(Web.GetDocument(&Amp, QStringLiteral("a&b"), 1), TbfwWebDocs::DocDelivered);
    QCOMPARE(Amp.data(), kDocAmp);
    // The & is sent as %26, so it cannot split the query into another parameter.
    QVERIFY(FWeb.Requests().last().Path.contains(QStringLiteral("doc=a%26b&lcid=2055&ver=1")));

    // A name that cannot be a file name is fetched but not cached.
    QVERIFY(!QFileInfo::exists(Base + QStringLiteral("WebDocs/Cache/vorlagen/2055-a&b")));

    // Fetched again, the cache is whole again and serves when the service
    // answers with an error page.
    QBuffer Refetched;
    Refetched.open(QIODevice::ReadWrite);
    // This fetch overwrites the damaged cache file with a good copy, and the 404 that follows is
    // answered from it.
    QCOMPARE(Web.GetDocument(&Refetched, kGid1, 3), TbfwWebDocs::DocDelivered);
    UseMode(QStringLiteral("404"));
    QBuffer Missing;
    Missing.open(QIODevice::ReadWrite);
    QCOMPARE(Web.GetDocument(&Missing, kGid1, 3), TbfwWebDocs::DocDelivered);
    QCOMPARE(Missing.data(), kDoc1);
  }

  void CacheFolderImpossible()
  {
    const QString Base = NewCacheBase();
    // A plain file named WebDocs blocks the cache folder. List and document still come from the
    // service, and nothing else is created.
    QVERIFY(TraloTest::WriteFile(Base + QStringLiteral("WebDocs"), "eine Datei"));
    UseMode(QStringLiteral("docs"));
    TbfwWebDocs Web(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 2055);
    Web.EnableLocalCache(Base);
    QCOMPARE(Web.FillDocs(), 0);
    QCOMPARE(Web.Docs().Count(), 2);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(Web.GetDocument(&Out, kGid1, 3), TbfwWebDocs::DocDelivered);
    QCOMPARE(Out.data(), kDoc1);
    QCOMPARE(FilesBelow(Base), QStringList{QStringLiteral("WebDocs")});
  }

  void NamesStayInTheCache_data()
  {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("gid");
    // In each row the category or the GID would leave the cache folder, start a hidden name, or be
    // too long; the long row uses 101 characters.
    QTest::newRow("parent") << QStringLiteral("vorlagen") << QStringLiteral("../x");
    QTest::newRow("subfolder") << QStringLiteral("vorlagen") << QStringLiteral("a/b");
    QTest::newRow("dot dot") << QStringLiteral("vorlagen") << QStringLiteral("..");
    QTest::newRow("hidden") << QStringLiteral("vorlagen") << QStringLiteral(".x");
    QTest::newRow("long") << QStringLiteral("vorlagen") << QString(101, QLatin1Char('g'));
    QTest::newRow("category up") << QStringLiteral("..") << QStringLiteral("x");
    QTest::newRow("category path") << QStringLiteral("../../etc") << QStringLiteral("x");
  }
  void NamesStayInTheCache()
  {
    QFETCH(QString, category);
    QFETCH(QString, gid);
    const QString Sandbox = TraloTest::SandboxFolder(QStringLiteral("walk"));
    // Wiping the sandbox first keeps files from an earlier row out of this row's check.
    QDir(Sandbox).removeRecursively();
    // The base is nested three folders deep, so a path that climbs out of it still lands inside
    // the sandbox, where FilesBelow finds it.
    const QString Base = TraloTest::SandboxFolder(QStringLiteral("walk/a/b/c")) + QLatin1Char('/');
    UseMode(QStringLiteral("docs"));
    TbfwWebDocs Web(QStringLiteral("TraloCalculation"), category, 2055);
    Web.EnableLocalCache(Base);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    // Fetched, but neither cached nor read from the cache.
    QCOMPARE(Web.GetDocument(&Out, gid, 1), TbfwWebDocs::DocDelivered);
    QCOMPARE(Out.data(), kDocDefault);
    // Only the list may be cached, and only under a safe category.
    Web.FillDocs();
    const QStringList Allowed{QStringLiteral("a/b/c/WebDocs/Cache/vorlagen/2055-idx")};
    const QStringList Files = FilesBelow(Sandbox);
    // Either nothing was written at all, or, for vorlagen only, exactly the list.
    QVERIFY2(Files.isEmpty() || (category == QLatin1String("vorlagen") && Files == Allowed),
             qPrintable(Files.join(QLatin1Char(' '))));
  }

  // Two objects with different categories share one base. DeleteCache on one of them removes the
  // whole Cache folder, including the other category's list.
  void DeleteCache()
  {
    const QString Base = NewCacheBase();
    UseMode(QStringLiteral("docs"));
    TbfwWebDocs First(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 2055);
    TbfwWebDocs Second(QStringLiteral("TraloCalculation"), QStringLiteral("andere"), 2055);
    First.EnableLocalCache(Base);
    Second.EnableLocalCache(Base);
    QCOMPARE(First.FillDocs(), 0);
    QCOMPARE(Second.FillDocs(), 0);
    QCOMPARE(Second.Docs().Items(0)->Title, QStringLiteral("Andere"));
    QCOMPARE(FilesBelow(Base), (QStringList{QStringLiteral("WebDocs/Cache/andere/2055-idx"),
                                            QStringLiteral("WebDocs/Cache/vorlagen/2055-idx")}));
    First.DeleteCache();
    QVERIFY(!QFileInfo::exists(Base + QStringLiteral("WebDocs/Cache")));
    UseMode(QString());
    // With the service down and its list deleted, the second object has nothing left to read.
    QCOMPARE(Second.FillDocs(), -1);
  }

  void NoServiceAddress()
  {
    // An empty endpoint makes list and document calls fail, and the knowledge-base call returns
    // false without opening any link.
    UpdatesTest::SetEndpoint(QString());
    TbfwWebDocs Web(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 2055);
    QCOMPARE(Web.FillDocs(), -1);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(Web.GetDocument(&Out, kGid1, 1), TbfwWebDocs::DocNotAvailable);
    FOpened.clear();
    QVERIFY(!TbfwWebservices::GoKnowledgeBaseCategory(4));
    QVERIFY(FOpened.isEmpty());
  }

  void WebServiceUrls_data()
  {
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("url");
    // call 0 opens an article with id and category, 1 opens a category, and 2 is a redirect whose
    // two query parts are joined by &.
    QTest::newRow("article") << 0 << QStringLiteral("1234") << QStringLiteral("0")
                             << QStringLiteral("https://dienst.example/ws/ws.dll/kb?id=1234&cat=0");
    QTest::newRow("category") << 1 << QStringLiteral("7") << QString()
                              << QStringLiteral("https://dienst.example/ws/ws.dll/kb?cat=7");
    QTest::newRow("negative") << 1 << QStringLiteral("-1") << QString()
                              << QStringLiteral("https://dienst.example/ws/ws.dll/kb?cat=-1");
    // Query parts pass as given, so an escape such as %2F stays unchanged.
    QTest::newRow("redirect") << 2 << QStringLiteral("code=shop") << QStringLiteral("lang=de&x=%2F")
                              << QStringLiteral("https://dienst.example/ws/ws.dll/go?code=shop&lang=de&x=%2F");
    // Non-ASCII text becomes UTF-8 percent escapes, and blanks and quotes are escaped as well.
    QTest::newRow("redirect blanks") << 2 << QStringLiteral("Grüße") << QStringLiteral("a b\"c")
                                     << QStringLiteral("https://dienst.example/ws/ws.dll/go?Gr%C3%BC%C3%9Fe&a%20b%22c");
  }
  void WebServiceUrls()
  {
    QFETCH(int, call);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, url);
    UpdatesTest::SetEndpoint(QStringLiteral("https://dienst.example/ws"));
    FOpened.clear();
    bool Ok = false;
    if (call == 0)
      Ok = TbfwWebservices::GoKnowledgeBaseArticle(a.toInt(), b.toInt());
    else if (call == 1)
      Ok = TbfwWebservices::GoKnowledgeBaseCategory(a.toInt());
    else
      Ok = TbfwWebservices::WebRedirect(a, b);
    QVERIFY(Ok);
    // Exactly one URL must have been opened.
    QCOMPARE(FOpened, QStringList{url});
  }

private:
  // Compresses APlain with the lh5 tool into the served folder under AName, going through a
  // temporary plain file that is removed afterwards. A failing QVERIFY here ends only this helper,
  // so initTestCase goes on.
  void Compress(const QString &AName, const QByteArray &APlain)
  {
    const QString Plain = FServed + QStringLiteral("/plain.tmp");
    QVERIFY(TraloTest::WriteFile(Plain, APlain));
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_LH5), {QStringLiteral("c"), Plain, FServed + QLatin1Char('/') + AName}),
             0);
    QFile::remove(Plain);
  }

  QString NewCacheBase()
  {
    // The counter gives each call a fresh folder: webdocs-cache-1, webdocs-cache-2, and so on.
    static int Runs = 0;
    const QString Base = TraloTest::SandboxFolder(QStringLiteral("webdocs-cache-%1").arg(++Runs));
    return Base + QLatin1Char('/');
  }

  // The service in a mode; an empty mode is a service that does not answer.
  void UseMode(const QString &AMode)
  {
    UpdatesTest::SetEndpoint(AMode.isEmpty() ? QStringLiteral("http://127.0.0.1:1/") : FWeb.BaseURL(AMode));
  }

  // What Python's own XML parser reads from the cached list.
  QString PythonReadsList(const QString &AFile)
  {
    // The script accepts docs either as the root or anywhere below it. It prints the fields in
    // Docs() order without the options, with an empty field for a missing element.
    const QByteArray Script = "import sys, xml.etree.ElementTree as ET\n"
                              "root = ET.parse(sys.argv[1]).getroot()\n"
                              "docs = root if root.tag == 'docs' else root.find('.//docs')\n"
                              "for d in docs:\n"
                              "    print('|'.join((d.findtext(k) or '') for k in "
                              "('gid','title','autor','lcid','ver','edited','filetype','size')))\n";
    QByteArray Out, Err;
    // If Python fails, its stderr is returned, so the comparison shows the error.
    if (TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-c"), QString::fromUtf8(Script), AFile}, &Out,
                              &Err) != 0)
      return QString::fromUtf8(Err);
    return QString::fromUtf8(Out).trimmed();
  }

  // The local service; its Requests() list records every request path, which the cases check.
  TWebServiceFixture FWeb;
  QString FServed;
  QStringList FOpened;
};

TRALO_TEST(WebDocs)
#include "tst_WebDocs.moc"
