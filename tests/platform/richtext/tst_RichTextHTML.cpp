// HTML, stored and RTF documents that name files outside themselves or
// hold more than their text shows: each is shown or refused within a
// second (of processor time: the machines that run the tests are busy) and
// 100 MB in a child process that reads it as the program does,
// opens none of the files it names (a named pipe among them, which would
// hang a reader, and /dev/zero, which would fill its memory), and a refused
// one leaves the document on screen as it was. HTML the program meets
// every day (Qt's own, the quick-help texts) looks as it did when Qt read
// it directly.
#include "TraloTest.h"

#include "platform/richtext/rtxDocument.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxRTFReader.h"

#include <QDirIterator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <atomic>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kRefused = QStringLiteral("Das Dokument ist zu gross oder beschädigt.");
constexpr qint64 kMaxPeakKB = 100 * 1024;

QByteArray Html(const QByteArray &ABody) { return "<html><body>" + ABody + "</body></html>"; }

QByteArray Stored(const QByteArray &ABody)
{
  return "<?xml version=\"1.0\"?><richtext version=\"1\"><body>" + ABody + "</body></richtext>";
}

QByteArray Rtf(const QByteArray &ABody) { return "{\\rtf1\\ansi " + ABody + "}"; }

// The folder of files a document may name; "@dir" in a document stands
// for it.
QString OutsideDir() { return TraloTest::SandboxFolder(QStringLiteral("aussen")); }

QByteArray Named(QByteArray AData) { return AData.replace("@dir", QFile::encodeName(OutsideDir())); }

// A real picture, a style sheet and a named pipe that no writer opens.
void MakeOutsideFiles()
{
  const QString Dir = OutsideDir();
  QImage Red(8, 8, QImage::Format_RGB32);
  Red.fill(Qt::red);
  QFile::remove(Dir + QStringLiteral("/bild.png"));
  QVERIFY(Red.save(Dir + QStringLiteral("/bild.png")));
  QVERIFY(TraloTest::WriteFile(Dir + QStringLiteral("/stil.css"), "p { color: red; font-size: 40pt }"));
  const QByteArray Fifo = QFile::encodeName(Dir + QStringLiteral("/rohr"));
  struct stat St;
  if (stat(Fifo.constData(), &St) != 0)
    QCOMPARE(mkfifo(Fifo.constData(), 0600), 0);
  QVERIFY(stat(Fifo.constData(), &St) == 0 && S_ISFIFO(St.st_mode));
}

// Watches the folder of outside files while a child runs: every open of a
// file in it, and a reader of the pipe (which it then lets go with an end
// of file, so a child that opened it ends).
class TOutsideWatch
{
public:
  TOutsideWatch()
  {
    FNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FNotify >= 0)
      inotify_add_watch(FNotify, QFile::encodeName(OutsideDir()).constData(), IN_OPEN | IN_ACCESS);
    FPipe = std::thread([this] {
      const QByteArray Fifo = QFile::encodeName(OutsideDir() + QStringLiteral("/rohr"));
      while (!FStop) {
        const int Fd = open(Fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (Fd >= 0) {
          FPipeRead = true;
          close(Fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~TOutsideWatch() { Stop(); }

  bool Valid() const { return FNotify >= 0; }

  // The names opened or read, "rohr (gelesen)" for a reader of the pipe.
  QStringList Stop()
  {
    if (FPipe.joinable()) {
      FStop = true;
      FPipe.join();
    }
    QStringList Opened;
    if (FPipeRead)
      Opened << QStringLiteral("rohr (gelesen)");
    if (FNotify >= 0) {
      alignas(inotify_event) char Buf[4096];
      for (;;) {
        const ssize_t N = read(FNotify, Buf, sizeof Buf);
        if (N <= 0)
          break;
        for (ssize_t At = 0; At < N;) {
          const auto *E = reinterpret_cast<const inotify_event *>(Buf + At);
          Opened << (E->len ? QString::fromLocal8Bit(E->name) : QStringLiteral("(Ordner)"));
          At += ssize_t(sizeof(inotify_event) + E->len);
        }
      }
      close(FNotify);
      FNotify = -1;
    }
    Opened.removeDuplicates();
    return Opened;
  }

private:
  int FNotify = -1;
  std::thread FPipe;
  std::atomic<bool> FStop{false}, FPipeRead{false};
};

// What a reader makes of the data here, on a document that shows "Vorher".
bool LoadHere(const QString &AKind, const QByteArray &AData, QTextDocument &ADoc, QString &AError)
{
  if (AKind == QLatin1String("rtf")) {
    TbfwRTFReader R;
    const bool Ok = R.Read(AData, ADoc);
    AError = R.LastError();
    return Ok;
  }
  TRichTextDocumentFormat F;
  const bool Ok = F.Load(AData, ADoc);
  AError = F.LastError();
  return Ok;
}

// How a document looks, paragraph by paragraph: its text and alignment,
// indents and list, and every run's font, weight, slant, underline and
// colour; a table as its grid. Two documents that give the same lines look
// the same.
QStringList Look(const QTextDocument &ADoc)
{
  QStringList Lines;
  for (QTextBlock B = ADoc.begin(); B.isValid(); B = B.next()) {
    const QTextBlockFormat Bf = B.blockFormat();
    QString Line = QStringLiteral("[%1 l%2 i%3 t%4 m%5/%6 h%7]")
                       .arg(int(Bf.alignment()))
                       .arg(Bf.leftMargin())
                       .arg(Bf.indent())
                       .arg(Bf.textIndent())
                       .arg(Bf.topMargin())
                       .arg(Bf.bottomMargin())
                       .arg(Bf.headingLevel());
    if (B.textList())
      Line += QStringLiteral(" list%1").arg(int(B.textList()->format().style()));
    if (const QTextTable *T = QTextCursor(B).currentTable()) {
      const QTextTableCell C = T->cellAt(B.position());
      Line += QStringLiteral(" table%1x%2 cell%3,%4 span%5x%6")
                  .arg(T->rows())
                  .arg(T->columns())
                  .arg(C.row())
                  .arg(C.column())
                  .arg(C.rowSpan())
                  .arg(C.columnSpan());
    }
    for (auto It = B.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat F = It.fragment().charFormat();
      Line += QStringLiteral(" {%1|%2 %3 w%4 i%5 u%6 s%7 c%8 v%9}")
                  .arg(It.fragment().text(), F.fontFamilies().toStringList().join(QLatin1Char(',')))
                  .arg(F.fontPointSize())
                  .arg(F.fontWeight())
                  .arg(F.fontItalic())
                  .arg(F.fontUnderline())
                  .arg(F.fontStrikeOut())
                  .arg(F.foreground().color().name())
                  .arg(int(F.verticalAlignment()));
    }
    Lines << Line;
  }
  return Lines;
}

// A document as the editor makes it, with what HTML can say of it.
void BuildFormatted(QTextDocument &ADoc)
{
  QTextCursor C(&ADoc);
  QTextCharFormat Plain, Bold, Red, Big;
  Bold.setFontWeight(QFont::Bold);
  Bold.setFontItalic(true);
  Red.setForeground(QColor(200, 0, 0));
  Red.setFontUnderline(true);
  Big.setFontPointSize(18);
  Big.setFontFamilies({QStringLiteral("DejaVu Serif")});
  QTextBlockFormat Centre;
  Centre.setAlignment(Qt::AlignHCenter);
  C.setBlockFormat(Centre);
  C.insertText(QStringLiteral("Offerte  für   die Reinigung"), Big);
  QTextBlockFormat Indented;
  Indented.setLeftMargin(40);
  Indented.setTextIndent(-10);
  Indented.setTopMargin(6);
  C.insertBlock(Indented);
  C.insertText(QStringLiteral("Wöchentlich "), Plain);
  C.insertText(QStringLiteral("fett & kursiv"), Bold);
  C.insertText(QStringLiteral(" und <rot>"), Red);
  C.insertText(QString(QChar(QChar::LineSeparator)) + QStringLiteral("zweite Zeile"), Plain);
  C.insertBlock(QTextBlockFormat());
  C.insertList(QTextListFormat::ListDecimal);
  C.insertText(QStringLiteral("Böden"), Plain);
  C.insertBlock();
  C.insertText(QStringLiteral("Fenster"), Plain);
  C.insertBlock(QTextBlockFormat());
  QTextTableFormat Tf;
  Tf.setBorder(1);
  Tf.setCellPadding(2);
  QTextTable *T = C.insertTable(3, 3, Tf);
  T->mergeCells(0, 0, 1, 2);
  T->mergeCells(1, 2, 2, 1);
  for (int R = 0; R < 3; ++R)
    for (int K = 0; K < 3; ++K) {
      const QTextTableCell Cell = T->cellAt(R, K);
      if (Cell.row() == R && Cell.column() == K)
        Cell.firstCursorPosition().insertText(QStringLiteral("Zelle %1/%2").arg(R).arg(K), K == 1 ? Bold : Plain);
    }
  C = T->lastCursorPosition();
  C.movePosition(QTextCursor::NextBlock);
  QTextCharFormat Sup;
  Sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  C.insertText(QStringLiteral("m"), Plain);
  C.insertText(QStringLiteral("2"), Sup);
}

} // namespace

class RichTextHTML : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { MakeOutsideFiles(); }

  void DocumentsAreShownOrRefusedWithoutReadingOutside_data()
  {
    QTest::addColumn<QString>("kind"); // the probe's mode
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("result"); // the probe's first line
    QTest::addColumn<QString>("detail"); // the cap a refused one passed

    const QString One = QStringLiteral("ok 1 blocks");
    auto Row = [](const QByteArray &ATag, const char *AKind, const QByteArray &AData, const QString &AResult,
                  const QString &ADetail = {}) {
      QTest::newRow(ATag.constData()) << QString::fromLatin1(AKind) << Named(AData) << AResult << ADetail;
    };
    // Everything HTML can name a picture or a style sheet with.
    for (const char *Target : {"/dev/zero", "@dir/rohr", "@dir/bild.png", "file:///dev/zero"}) {
      const QByteArray T(Target);
      const QByteArray Tag = " -> " + T;
      Row(QByteArray("body background") + Tag, "document", "<html><body background=\"" + T + "\">a</body></html>", One);
      Row(QByteArray("table background") + Tag, "document",
          Html("<table background=\"" + T + "\"><tr><td background=\"" + T + "\">a</td></tr></table>"),
          QStringLiteral("ok 3 blocks"));
      Row(QByteArray("css background-image") + Tag, "document",
          Html("<p style=\"background-image: url('" + T + "')\">a</p>"), One);
      Row(QByteArray("style element") + Tag, "document",
          "<html><head><style>@import url(\"" + T + "\"); body { background-image: url(" + T +
              ") }</style><link rel=\"stylesheet\" href=\"" + T + "\"></head><body>a</body></html>",
          One);
      Row(QByteArray("img") + Tag, "document", Html("<p><img src=\"" + T + "\" width=\"20\" height=\"10\"></p>"), One);
      Row(QByteArray("base and img") + Tag, "document",
          "<html><head><base href=\"" + T + "/\"></head><body><img src=\"x.png\"></body></html>", One);
    }
    Row("stored form: picture by name", "document", Stored("<p><img src=\"@dir/bild.png\" type=\"png\"/></p>"), One);
    Row("stored form: DTD naming the pipe", "document",
        "<?xml version=\"1.0\"?><!DOCTYPE richtext SYSTEM \"@dir/rohr\"><richtext version=\"1\"/>",
        QStringLiteral("refused Das Dokument enthält eine Dokumenttyp-Definition (DTD) und wird nicht gelesen."));
    Row("RTF: INCLUDEPICTURE of the pipe", "rtf",
        Rtf("{\\field{\\*\\fldinst INCLUDEPICTURE \"@dir/rohr\" \\\\d}{\\fldrslt a}}"), One);

    // Spans as HTML reads them: leading zeros are the number, a blank Qt
    // would skip is not one, 300 rows of a 100,000-column span are refused.
    const QString Cells = QStringLiteral("Das Dokument hat mehr als 100000 Tabellenzellen.");
    Row("colspan with leading zeros", "document",
        Html("<table>" + QByteArray("<tr><td colspan=\"00000000000100000\">a</td></tr>").repeated(300) + "</table>"),
        QStringLiteral("refused ") + kRefused, Cells);
    Row("colspan after a vertical tab", "document",
        Html("<table>" + QByteArray("<tr><td colspan=\"\v100000\">a</td></tr>").repeated(300) + "</table>"),
        QStringLiteral("ok 302 blocks"));
    Row("no-break space between attributes", "document",
        Html("<table>" + QByteArray("<tr><td x=\"1\"\xC2\xA0" "colspan=\"100000\">a</td></tr>").repeated(300) +
             "</table>"),
        QStringLiteral("ok 302 blocks"));
    Row("stored form: columns with leading zeros", "document",
        Stored("<table rows=\"300\" cols=\"00000000000100000\"/>"), QStringLiteral("refused ") + kRefused, Cells);

    // Qt's frame and paragraph marks: dropped, or line breaks that count.
    // More marks than a document may have paragraphs.
    const QByteArray Fdd0 = QString(QChar(0xFDD0)).toUtf8(), Fdd1 = QString(QChar(0xFDD1)).toUtf8();
    Row("HTML: U+FDD0/U+FDD1", "document", Html("<p>" + QByteArray(Fdd0 + Fdd1).repeated(150'001) + "</p>"), One);
    Row("HTML: U+FDD0 as references", "document", Html("<p>" + QByteArray("&#xFDD0;").repeated(300'000) + "</p>"),
        One);
    Row("stored form: U+FDD0", "document", Stored("<p><r>" + Fdd0.repeated(300'001) + "</r></p>"), One);
    Row("RTF: \\u-560?", "rtf", Rtf(QByteArray("\\u-560?").repeated(300'001)), One);
    Row("RTF: \\u-559? as a stored document", "document", Rtf(QByteArray("\\u-559?").repeated(300'001)), One);
    const QString Runs = QStringLiteral("Das Dokument hat mehr als 250000 Textabschnitte.");
    const QByteArray Para = QString(QChar(QChar::ParagraphSeparator)).toUtf8();
    Row("HTML: 300,000 U+2029", "document", Html("<p>" + Para.repeated(300'000) + "</p>"),
        QStringLiteral("refused ") + kRefused, Runs);
    Row("stored form: 300,000 U+2029", "document", Stored("<p><r>" + Para.repeated(300'000) + "</r></p>"),
        QStringLiteral("refused ") + kRefused, Runs);
    Row("stored form: 300,000 line ends in a run", "document",
        Stored("<p><r>" + QByteArray("&#10;").repeated(300'000) + "</r></p>"), QStringLiteral("refused ") + kRefused,
        Runs);
    Row("RTF: 300,000 \\u8233?", "rtf", Rtf(QByteArray("\\u8233?").repeated(300'000)),
        QStringLiteral("refused ") + kRefused, Runs);
    Row("RTF: 300,000 \\line", "rtf", Rtf(QByteArray("\\line ").repeated(300'000)),
        QStringLiteral("refused ") + kRefused, Runs);

    // Style sheets: capped in bytes and rules before their rules are read.
    Row("one million style rules", "document",
        "<html><head><style>" + QByteArray("p{color:red}").repeated(1'000'000) + "</style></head><body>a</body></html>",
        QStringLiteral("refused ") + kRefused,
        QStringLiteral("Das Dokument hat mehr als 262144 Bytes in Stilvorlagen."));
    Row("20,000 rules of classes", "document",
        "<html><head><style>" + QByteArray(".c{color:red}").repeated(20'000) + "</style></head><body>" +
            QByteArray("<p class=\"c\">a</p>").repeated(20'000) + "</body></html>",
        QStringLiteral("refused ") + kRefused,
        QStringLiteral("Das Dokument hat mehr als 2000 Regeln in Stilvorlagen."));
    Row("5,000 paragraphs with styles of their own", "document",
        Html(QByteArray("<p style=\"" + QByteArray("color: red; margin-left: 2px; ").repeated(5) + "\">a</p>")
                 .repeated(5'000)),
        QStringLiteral("ok 5000 blocks"));
  }

  void DocumentsAreShownOrRefusedWithoutReadingOutside()
  {
    QFETCH(QString, kind);
    QFETCH(QByteArray, data);
    QFETCH(QString, result);
    QFETCH(QString, detail);
    const QString File = TraloTest::NewSandboxFile(QStringLiteral("html"), QStringLiteral("fremd.doc"));
    QVERIFY(TraloTest::WriteFile(File, data));

    // A reader that spins ends at its processor limit, one that waits on
    // the pipe when the watch lets it go.
    TOutsideWatch Watch;
    QVERIFY(Watch.Valid());
    const TraloTest::TChildRun Run =
        TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE), {kind, File, QStringLiteral("cpu")}, 2048, 10);
    const QStringList Opened = Watch.Stop();
    QVERIFY2(Opened.isEmpty(), qPrintable(QStringLiteral("geöffnet: ") + Opened.join(QStringLiteral(", "))));
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    QStringList Out = QString::fromUtf8(Run.Out).trimmed().split(QLatin1Char('\n'));
    QVERIFY2(Out.last().startsWith(QLatin1String("cpu ")), Run.Out.constData());
    const qint64 CpuMs = Out.takeLast().mid(4).toLongLong();
    QCOMPARE(Out.value(0), result);
    if (!detail.isEmpty())
      QCOMPARE(Out.value(1), detail);
    QVERIFY2(CpuMs < 1000, qPrintable(QStringLiteral("%1 ms").arg(CpuMs)));
    QVERIFY2(Run.PeakKB < kMaxPeakKB, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));

    // Here, now that the child came through: a refused document leaves the
    // one on screen as it was.
    if (result.startsWith(QLatin1String("refused"))) {
      TRichTextDocument Doc;
      Doc.setPlainText(QStringLiteral("Vorher"));
      QString Error;
      QVERIFY(!LoadHere(kind, data, Doc, Error));
      QCOMPARE(QStringLiteral("refused ") + Error, result);
      QCOMPARE(Doc.toPlainText(), QStringLiteral("Vorher"));
    }
  }

  // Qt's frame and paragraph marks and the noncharacters never reach a
  // document, in any form; a line break stays one.
  void MarksInTextAreDropped_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("data");
    // (XML cannot carry U+FFFE at all.)
    const QByteArray Marks = QString(QStringLiteral("a") + QChar(0xFDD0) + QStringLiteral("b") + QChar(0xFDD1) +
                                     QChar(0xFDEF) + QChar(0xFFFC) + QStringLiteral("c"))
                                 .toUtf8() +
                             "\xF0\x9F\xBF\xBF" /* U+1FFFF */;
    QTest::newRow("HTML") << "document" << Html("<p>" + Marks + "\xEF\xBF\xBE<br>d</p>");
    QTest::newRow("HTML references")
        << "document" << Html("<p>a&#xFDD0;b&#64977;&#xFDEF;&#xFFFE;&#xFFFC;c&#x1FFFF;<br>d</p>");
    QTest::newRow("stored form") << "document" << Stored("<p><r>" + Marks + "<br/>d</r></p>");
    QTest::newRow("RTF") << "rtf" << Rtf("a\\u-560?b\\u-559?\\u-529?\\u-2?\\u-4?c\\line d");
  }

  void MarksInTextAreDropped()
  {
    QFETCH(QString, kind);
    QFETCH(QByteArray, data);
    TRichTextDocument Doc;
    QString Error;
    QVERIFY2(LoadHere(kind, data, Doc, Error), qPrintable(Error));
    QCOMPARE(Doc.blockCount(), 1);
    QCOMPARE(Doc.rootFrame()->childFrames().size(), 0);
    QCOMPARE(Doc.begin().text(), QStringLiteral("abc") + QChar(QChar::LineSeparator) + QStringLiteral("d"));
  }

  // Spans are numbers as HTML reads them, and the table is the grid that
  // was counted.
  void SpansAreReadAsHtmlReadsThem_data()
  {
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<int>("columns");
    QTest::newRow("3") << QByteArray("colspan=\"3\"") << 3;
    QTest::newRow("leading zeros") << QByteArray("colspan=\"0003\"") << 3;
    QTest::newRow("blanks around") << QByteArray("colspan=\" \t3 \"") << 3;
    QTest::newRow("digits then more") << QByteArray("colspan=\"3x7\"") << 3;
    QTest::newRow("plus sign") << QByteArray("colspan=\"+3\"") << 3;
    QTest::newRow("without quotes") << QByteArray("colspan=3") << 3;
    QTest::newRow("reference") << QByteArray("colspan=\"&#51;\"") << 3;
    QTest::newRow("vertical tab") << QByteArray("colspan=\"\v3\"") << 1;
    QTest::newRow("no-break space") << QByteArray("colspan=\"\xC2\xA0" "3\"") << 1;
    QTest::newRow("negative") << QByteArray("colspan=\"-3\"") << 1;
    QTest::newRow("zero") << QByteArray("colspan=\"0\"") << 1;
    QTest::newRow("empty") << QByteArray("colspan=\"\"") << 1;
  }

  void SpansAreReadAsHtmlReadsThem()
  {
    QFETCH(QByteArray, attribute);
    QFETCH(int, columns);
    TRichTextDocument Doc;
    QString Error;
    QVERIFY2(LoadHere(QStringLiteral("document"),
                      Html("<table><tr><td " + attribute + ">a</td></tr><tr><td rowspan=\"9\">b</td></tr></table>"),
                      Doc, Error),
             qPrintable(Error));
    const QList<QTextFrame *> Frames = Doc.rootFrame()->childFrames();
    QCOMPARE(Frames.size(), 1);
    const auto *T = qobject_cast<QTextTable *>(Frames.first());
    QVERIFY(T);
    QCOMPARE(T->columns(), columns);
    QCOMPARE(T->rows(), 2);
    QCOMPARE(T->cellAt(1, 0).rowSpan(), 1); // a rowspan ends with the table
  }

  // Style elements: the rules of element names are kept, other selectors
  // are left out; at the caps a sheet is read, over them refused.
  void StyleSheets()
  {
    const QByteArray Sheet = "p, li { font-weight: bold; color: #00f } p.x { font-style: italic } "
                             "@media print { p { font-size: 30pt } } h3 { color: rgb(255, 0, 0) !important }";
    TRichTextDocument Doc;
    QString Error;
    QVERIFY2(LoadHere(QStringLiteral("document"),
                      "<html><head><style>" + Sheet + "</style></head><body><p class=\"x\">a</p><h3>b</h3>"
                      "<p style=\"color: green\">c</p></body></html>",
                      Doc, Error),
             qPrintable(Error));
    QTextBlock B = Doc.begin();
    QCOMPARE(B.text(), QStringLiteral("a"));
    QTextCharFormat F = B.begin().fragment().charFormat();
    QCOMPARE(F.fontWeight(), int(QFont::Bold));
    QCOMPARE(F.fontItalic(), false);
    QCOMPARE(F.foreground().color(), QColor(0, 0, 255));
    QVERIFY(F.fontPointSize() < 30);
    B = B.next();
    QCOMPARE(B.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    B = B.next();
    QCOMPARE(B.begin().fragment().charFormat().foreground().color(), QColor(0, 128, 0)); // own style wins

    auto Rules = [](int ACount) -> QByteArray {
      QByteArray Css;
      for (int I = 0; I < ACount; ++I)
        Css += "h" + QByteArray::number(I % 6 + 1) + "{margin-top:" + QByteArray::number(I % 9) + "px}";
      return "<html><head><style>" + Css + "</style></head><body>a</body></html>";
    };
    TRichTextDocumentFormat Format;
    QVERIFY2(Format.Load(Rules(2000), Doc), qPrintable(Format.LastErrorDetail()));
    Doc.setPlainText(QStringLiteral("Vorher"));
    QVERIFY(!Format.Load(Rules(2001), Doc));
    QCOMPARE(Format.LastErrorDetail(), QStringLiteral("Das Dokument hat mehr als 2000 Regeln in Stilvorlagen."));
    QCOMPARE(Doc.toPlainText(), QStringLiteral("Vorher"));
  }

  // HTML the program meets every day looks as it did when Qt read it
  // itself: Qt's own, and every quick-help and template text it ships.
  void OrdinaryHtmlLooksAsBefore_data()
  {
    QTest::addColumn<QByteArray>("html");
    QTextDocument Formatted;
    BuildFormatted(Formatted);
    QTest::newRow("Qt's own HTML") << Formatted.toHtml().toUtf8();
    QTest::newRow("a word processor's HTML")
        << QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Offerte</title>"
                      "<style>p { margin-top: 0px; margin-bottom: 4px } h1 { font-size: 16pt }</style></head>"
                      "<body><h1 align=\"center\">Offerte</h1><p>Sehr <b>geehrte</b> <i>Damen</i> und "
                      "<font color=\"#800000\" face=\"DejaVu Sans\" size=\"4\">Herren</font>,</p>"
                      "<p style=\"text-indent: 20px; text-align: justify\">wir  offerieren&nbsp;Ihnen <u>gern</u> "
                      "<s>nicht</s> <sup>a</sup><sub>b</sub> <span style=\"font-size: 14pt\">gross</span>.</p>"
                      "<ul><li>Böden</li><li>Fenster<ol type=\"a\"><li>innen</li><li>aussen</li></ol></li></ul>"
                      "<table border=\"1\" cellpadding=\"3\" width=\"100%\"><tr><th colspan=\"2\">Kopf</th></tr>"
                      "<tr><td bgcolor=\"#eeeeee\" valign=\"top\">1</td><td align=\"right\">2</td></tr></table>"
                      "<pre>  vor\n    formatiert</pre><hr><p><a href=\"https://example.invalid/\">Verweis</a></p>"
                      "</body></html>");
    QDirIterator It(TraloTest::Path("@source/resources/appresources"), {QStringLiteral("*.html")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int Count = 0;
    while (It.hasNext()) {
      const QString File = It.next();
      QTest::newRow(qPrintable(QFileInfo(File).fileName())) << TraloTest::ReadFile(File);
      ++Count;
    }
    QVERIFY(Count >= 12);
  }

  void OrdinaryHtmlLooksAsBefore()
  {
    QFETCH(QByteArray, html);
    TRichTextDocument Direct;
    Direct.setHtml(QString::fromUtf8(html));
    TRichTextDocument Read;
    TRichTextDocumentFormat Format;
    QVERIFY2(Format.Load(html, Read), qPrintable(Format.LastError() + Format.LastErrorDetail()));
    const QStringList Before = Look(Direct), After = Look(Read);
    if (Before != After)
      for (int I = 0; I < std::max(Before.size(), After.size()); ++I)
        if (Before.value(I) != After.value(I))
          qWarning("%d\n  before %s\n  after  %s", I, qPrintable(Before.value(I)), qPrintable(After.value(I)));
    QCOMPARE(After, Before);
  }
};

TRALO_TEST(RichTextHTML)
#include "tst_RichTextHTML.moc"
