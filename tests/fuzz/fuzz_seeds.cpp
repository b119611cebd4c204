// Writes a few valid inputs per target so that fuzzing starts deep inside
// the formats: fuzz_seeds <folder>.
#include "FuzzSupport.h"
#include "QuoteFuzzSupport.h"
#include "calculation/uImportRaumbuch.h"
#include "database/sqlxCore.h"
#include "database/uAppServerCore.h"
#include "database/uTransferFile.h"
#include "database/ubfwXMLDataset.h"
#include "documents/ubfwReportDatabase.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "documents/ubfwRichViewStyle.h"
#include "documents/ubfwTextStyles.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwClipboard.h"
#include "framework/ubfwCompression.h"
#include "mainwindow/uOfferteClipboard.h"
#include "platform/report/rptTemplate.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/data/dataBCMemData.h"
#include "platform/os/osRegistry.h"
#include "platform/richtext/rtxRTFWriter.h"
#include "tests/buildroots/BuildRoots.h"
#include "tests/database/SchemaSamples.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QMimeData>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <cstring>

#include <archive.h>
#include <archive_entry.h>

// Creates the folder as needed. If the file cannot be opened, the seed is skipped silently.
static void Put(const QString &ADir, const QString &AName, const QByteArray &AData)
{
  QDir().mkpath(ADir);
  QFile F(ADir + "/" + AName);
  if (F.open(QIODevice::WriteOnly))
    F.write(AData);
}

// Small archives from libarchive's writer: stored and deflated, with
// descriptors (it cannot seek back into memory), ZIP64 and a UTF-8 name.
static void ZipSeeds(const QString &ADir)
{
  // Each option gives one archive, s0 to s2; the UTF-8 name charset is set on all three.
  const char *const Options[] = {"zip:compression=store", "zip:compression=deflate", "zip:zip64"};
  int N = 0;
  for (const char *Option : Options) {
    // A fixed 64 KiB buffer that the writer fills, reporting the bytes it wrote in Used. Only
    // those bytes are kept, when the seed is written.
    QByteArray Buf(64 * 1024, '\0');
    size_t Used = 0;
    archive *A = archive_write_new();
    archive_write_set_format_zip(A);
    archive_write_set_options(A, Option);
    archive_write_set_options(A, "zip:hdrcharset=UTF-8");
    archive_write_open_memory(A, Buf.data(), size_t(Buf.size()), &Used);
    // A directory, a repeated text that gives deflate something to compress, an empty file and a
    // script. Directories get 0755 and files 0644.
    const struct { const char *Name; int Type; QByteArray Data; } Entries[] = {
        {"ordner/", AE_IFDIR, {}},
        {"ordner/Gr\xc3\xb6\xc3\x9f" "e.txt", AE_IFREG, QByteArray("Unterhaltsreinigung B\xc3\xbcro ").repeated(40)},
        {"leer.txt", AE_IFREG, {}},
        {"prog", AE_IFREG, "#!/bin/sh\necho ok\n"}};
    for (const auto &E : Entries) {
      archive_entry *Entry = archive_entry_new();
      archive_entry_set_pathname_utf8(Entry, E.Name);
      archive_entry_set_filetype(Entry, E.Type);
      archive_entry_set_perm(Entry, E.Type == AE_IFDIR ? 0755 : 0644);
      archive_entry_set_size(Entry, E.Data.size());
      // A fixed time keeps the archives the same from one run to the next.
      archive_entry_set_mtime(Entry, 1700000000, 0);
      archive_write_header(A, Entry);
      archive_write_data(A, E.Data.constData(), size_t(E.Data.size()));
      archive_entry_free(Entry);
    }
    archive_write_close(A);
    archive_write_free(A);
    Put(ADir, QString("s%1").arg(N++), Buf.left(qsizetype(Used)));
  }
}

// Messages of each payload kind, as a stream (first byte odd) and as one
// header with its plain payload (first byte even); the key is the target's.
static void AppServerSeeds(const QString &ADir)
{
  // The same key the appserver target decodes with.
  const QByteArray Key("fuzz-key-0123456789x");
  QByteArray Stream;
  int N = 0;
  for (int Kind = 0; Kind < 4; ++Kind) {
    TTraloApplicationServerMessage M;
    // Kinds 0 to 3 give commands 1005 to 1008, each with its Kind as the result. Kind 0 sends no
    // payload, kind 1 text, kind 2 XML and kind 3 a 300-byte stream.
    M.Command = 1005 + Kind;
    M.Result = Kind;
    if (Kind == 1)
      M.SetStreamAsText(QString::fromUtf8("Zürich €"));
    else if (Kind == 2)
      M.StreamAsXML().SetPathText("database/connectionstring", "provider=ACRFILE,filename=/srv/Kalk.qldb");
    else if (Kind == 3) {
      M.ParamDataType = mdtStream;
      M.SetStream(QByteArray(300, '\x5a'));
    }
    const QByteArray Wire = M.Encode(Key);
    Stream += Wire;
    // The first 88 bytes of each encoded message are taken as its header, followed by the plain
    // payload, with first byte 2. This gives s0 to s3; s4 is all four messages in a row after
    // first byte 7.
    QByteArray Header = Wire.left(88);
    Put(ADir, QString("s%1").arg(N++), QByteArray(1, '\x02') + Header + M.PlainPayload());
  }
  Put(ADir, QString("s%1").arg(N++), QByteArray(1, '\x07') + Stream);
}


// Clipboard data as the program writes it, in both forms, with a nested
// component of the class fuzz_clipboard registers.
class TSeedPart : public TComponent
{
public:
  // Reports the class name that fuzz_clipboard registers, so the nested component can be rebuilt
  // there.
  QString ClassName() const override { return QStringLiteral("TFuzzPart"); }
  QString Caption;

protected:
  // Writes only Caption; the component's name and its children are left to the base class.
  void WriteProperties(TWriter &W) const override { W.WriteStringProperty(QStringLiteral("Caption"), Caption); }
};

// s0 holds only a text. s1 adds a name, an id, a non-ASCII mandant, an item with text, binary data
// and a named part with an unnamed child, and then an empty item. s2 is the same data with
// SetBinary(false).
static void ClipboardSeeds(const QString &ADir)
{
  TbfwCustomClipboardData D;
  D.SetTextData("Hallo");
  Put(ADir, "s0", D.SaveToBytes());
  D.SetName(QString::fromUtf8("B\xc3\xbcro"));
  D.SetDataIDStr("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  D.SetMandant(QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"));
  TbfwCustomClipboardDataItem *I = D.Add();
  I->SetTextData(QString(300, QLatin1Char('t')));
  I->SetBinaryData(QByteArray("\x01\x02\x03", 3));
  auto Part = std::make_unique<TSeedPart>();
  Part->Name = "Gruppe";
  Part->Caption = "Unterhalt";
  Part->InsertComponent(std::make_unique<TSeedPart>());
  I->SetComponent(std::move(Part));
  D.Add();
  Put(ADir, "s1", D.SaveToBytes());
  D.SetBinary(false);
  Put(ADir, "s2", D.SaveToBytes());
}

// The path is taken relative to the source tree. A missing file only warns and gives empty bytes,
// so its seed becomes an empty file.
static QByteArray ReadSource(const QString &APath)
{
  QFile F(TraloBuild::Path(TRALO_SOURCE_DIR "/") + APath);
  if (!F.open(QIODevice::ReadOnly)) {
    qWarning("seed source %s missing", qPrintable(APath));
    return {};
  }
  return F.readAll();
}

// Names the items s0, s1, … in list order.
static void PutAll(const QString &ADir, const QList<QByteArray> &AItems)
{
  int N = 0;
  for (const QByteArray &Item : AItems)
    Put(ADir, QString("s%1").arg(N++), Item);
}

// The literal's bytes as they are, with no conversion.
static QByteArray Utf8(const char *AText) { return QByteArray(AText); }
// A mode byte in front of a text.
static QByteArray Mode(int AMode, const char *AText) { return QByteArray(1, char(AMode)) + AText; }

// Tables as the memory-data tests write them: plain (0), enciphered under
// the target's password (1), enciphered by the target (2), field
// descriptors only (3).
static void MemDataSeeds(const QString &ADir)
{
  // For 0, 1 and 5 rows, four seeds each: s0 to s11.
  int N = 0;
  for (int Rows : {0, 1, 5}) {
    TBCMemData T;
    T.LoadFromDataSet(*Fuzz::SampleTable(true), true);
    // Deletes from the end until at most Rows records remain; a table already that small is left
    // whole.
    while (T.RecordCount() > Rows) {
      T.Last();
      T.Delete();
    }
    const QByteArray Stream = T.SaveToStream();
    for (char Mode : {0, 2, 3})
      Put(ADir, QString("s%1").arg(N++), QByteArray(1, Mode) + Stream);
    // Mode 1 is enciphered here, under the same password the target uses.
    Put(ADir, QString("s%1").arg(N++),
        QByteArray(1, 1) + TBCMemData::EncryptStream(Stream, QStringLiteral("Kennwort")));
  }
}

// Transfer containers: empty, with an index, with an entry; as stream and file.
static void TransferFileSeeds(const QString &ADir)
{
  // Kind 0 is empty, kind 1 has info and a saved index, and kind 2 also has a nine-byte content
  // entry. Each is written as a plain stream (0) and enciphered under TransferFilePassword (1),
  // giving six seeds.
  int N = 0;
  for (int Kind = 0; Kind < 3; ++Kind) {
    TTransferFile T;
    if (Kind > 0) {
      T.SetInfo(QStringLiteral("data-type"), QStringLiteral("tralo-calculation-transfer-object"));
      T.SetInfo(QStringLiteral("data-version"), QStringLiteral("4.0"));
      QBuffer Index;
      Index.open(QIODevice::WriteOnly);
      T.Index().SaveToStream(&Index);
      T.SetContent(QStringLiteral("_index"), Index.data());
    }
    if (Kind > 1)
      T.SetContent(QStringLiteral("qldbx"), QByteArray("\x1f\x8b\x08\x00 gzip", 9));
    const QByteArray Stream = T.Table().SaveToStream();
    Put(ADir, QString("s%1").arg(N++), QByteArray(1, 0) + Stream);
    Put(ADir, QString("s%1").arg(N++), QByteArray(1, 1) + TBCMemData::EncryptStream(Stream, TransferFilePassword()));
  }
}

// The sample table as XML, and the initial data of the built-in schema.
static void XMLDatasetSeeds(const QString &ADir)
{
  QList<QByteArray> Items;
  TbfwXMLDataset Doc;
  Doc.SetName(QStringLiteral("Beispiel"));
  Doc.AddDataset(*Fuzz::SampleTable(true));
  Items << Doc.XML().toUtf8();
  // The same XML in Latin-1, with its declared encoding rewritten so the reader has to honour it.
  // If the declaration is not exactly that text, replace changes nothing.
  QByteArray Latin = Doc.XML().toLatin1();
  Latin.replace("encoding=\"UTF-8\"", "encoding=\"windows-1252\"");
  Items << Latin;
  TsqlxFile Schema;
  // Each initial-data node of the built-in schema becomes its own document, with a declaration put
  // in front. If the schema does not load, only the two sample seeds are written.
  if (Schema.LoadFromBytes(ReadSource(QStringLiteral("resources/schema/calculation.xml"))))
    for (const TXMLNode &Set : Schema.InitialDataNodes())
      Items << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Set.XML().toUtf8();
  PutAll(ADir, Items);
}

// The small schema of the writer tests and the built-in one, as XML and in
// the compressed form; bit 0 has the target compress, bit 1 create.
static void SchemaSeeds(const QString &ADir)
{
  // The small schema goes with all four mode bytes. The full one is packed here and sent only with
  // modes 0 and 2, since the target packs again on bit 0.
  const QByteArray Small = SchemaSamples::SmallSchemaXML().toUtf8();
  const QByteArray Full = ReadSource(QStringLiteral("resources/schema/calculation.xml"));
  PutAll(ADir, {QByteArray(1, 0) + Small, QByteArray(1, 1) + Small, QByteArray(1, 2) + Small,
                QByteArray(1, 3) + Small, QByteArray(1, 0) + TbfwCompressionStream::Compress(Full),
                QByteArray(1, 2) + TbfwCompressionStream::Compress(Full)});
}

static void FilterSeeds(const QString &ADir)
{
  // Filters over the sample table's fields, with quoted and doubled quotes, wildcards, NULL tests,
  // a constant on the left, dates, GUIDs and nested AND/OR/NOT. The first byte carries the
  // target's mode.
  PutAll(ADir, {Mode(0, "ID = 3"), Mode(0, "(Flaeche > 20 AND Aktiv = True) OR Name = 'WC'"),
                Mode(1, "Name = 'b*'"), Mode(2, "Name = 'b*'"), Mode(0, "NOT Name <> 'Gang'"),
                Mode(0, "Datum IS NULL AND Flaeche <= 21"), Mode(0, "30 < Flaeche"),
                Mode(0, "Name <> 'it''s'"), Mode(1, "Name >= 'buro' AND Name < 'H'"),
                Mode(0, "Betrag >= 19.95 AND Zeit < '03.12.2023 10:00'"),
                Mode(0, "Schluessel = '{6F9619FF-8B86-D011-B42D-00C04FC964F1}' OR Gross > 1000"),
                Mode(0, "(ID > 1 AND Aktiv = True AND NOT Name = 'Lager') OR (ID = 2 AND ID = 2)")});
}

// A hive written by the registry itself, with a value of each type.
static void RegistrySeeds(const QString &ADir)
{
  // XDG_CONFIG_HOME points at a scratch folder beside ADir while the hive is written, and is set
  // back to its old value afterwards.
  const QString Home = ADir + QStringLiteral("-home");
  const QByteArray OldHome = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", Home.toLocal8Bit());
  {
    // The registry object ends with this block, before its file is read.
    TRegistry Reg;
    Reg.OpenKey(QStringLiteral("\\Software\\Tralo\\Kalkulation\\Optionen"), true);
    Reg.WriteString(QStringLiteral("Pfad"), QStringLiteral("/srv/Kalk ä.qldb"));
    Reg.WriteExpandString(QStringLiteral("Vorlagen"), QStringLiteral("%HOME%/Vorlagen"));
    Reg.WriteInteger(QStringLiteral("Fenster"), -3);
    Reg.WriteBool(QStringLiteral("Aktiv"), true);
    Reg.WriteBinaryData(QStringLiteral("Daten"), QByteArray("\x01\x02\xff", 3));
    Reg.WriteFloat(QStringLiteral("Faktor"), 1.25);
    // An empty key is added as well.
    Reg.OpenKey(QStringLiteral("\\Software\\Tralo\\Leer"), true);
  }
  // Read while the scratch home is still set, so this names the file just written. The seeds are
  // that hive and an empty file; if the file cannot be opened, none are written.
  QFile F(TRegistry::RootFileName(HKEY_CURRENT_USER));
  if (F.open(QIODevice::ReadOnly))
    PutAll(ADir, {F.readAll(), QByteArray()});
  QDir(Home).removeRecursively();
  qputenv("XDG_CONFIG_HOME", OldHome);
}

static void IniSeeds(const QString &ADir)
{
  // The program's manifest; a CRLF file with BOM, quotes, a comment, a hex number and an empty
  // section; and an LF file with a key before any section, raw high bytes in a section name, a
  // duplicate key, trailing text after a section, an empty name and a $ number.
  PutAll(ADir, {ReadSource(QStringLiteral("resources/appresources/manifest.ini")),
                Utf8("\xef\xbb\xbf[Allgemein]\r\nName = \"Tralo\"\r\n; Kommentar\r\nZahl=0x1F\r\nJa=1\r\n\r\n[Leer]\r\n"),
                Utf8("vorher=1\n[Gr\xfc\xdf" "e]\nWert='x'\nWert=doppelt\n  [ Zweite ] Rest\n=ohne Namen\nZahl=$10\n")});
}

static void CommaTextSeeds(const QString &ADir)
{
  // Empty, quoted and doubled-quote fields, name=value pairs, single quotes, tabs and line breaks.
  // Each comes under a different mode byte of the target.
  PutAll(ADir, {Mode(0, "a,b c,\"d,e\",\"f\"\"g\",,"), Mode(0x81, "Name=Wert;\"mit;Strich\";leer="),
                Mode(6, "'a b' 'c''d' e"), Mode(3, "eins zwei\tdrei \"vier f\xc3\xbcnf\""),
                Mode(0x80, "\"\""), Mode(2, "x|y\r\nz|\"|\"")});
}

// The value (8 bytes) and the pattern.
static void FormatSeeds(const QString &ADir)
{
  // Number patterns with sections, quoted text, exponents and an empty pattern against 1e300, then
  // date patterns over day numbers, including negative and very large ones.
  const struct { const char *Pattern; double Value; } Cases[] = {
      {"#,0.00", 1234567.891}, {"0.00;-0.00;\"\"", -5.5}, {"0.0;(0.0)", -1.25}, {"'#,0'0.0", 5},
      {"#,0.0\"m\xc2\xb2/h\"", 1234.56}, {"0.###E+00", 0.000123}, {"0.00E-0", -98765.4}, {"", 1e300},
      {"dd/mm/yyyy hh:nn:ss zzz", 45322.5}, {"dddd, d. mmmm yyyy", 45477}, {"h:nn am/pm", 45322},
      {"c", 45322.25}, {"\"d/m\" dd/mm 'hh' tt", -1.25}, {"yyyy-mm-dd ampm a/p", 2958465.99}};
  QList<QByteArray> Items;
  for (const auto &C : Cases) {
    // Each seed is the double's 8 bytes in host byte order, followed by the pattern. For example,
    // {"#,0.00", 1234567.891} becomes 8 value bytes and then "#,0.00".
    QByteArray Item(8, '\0');
    std::memcpy(Item.data(), &C.Value, 8);
    Items << Item + C.Pattern;
  }
  PutAll(ADir, Items);
}

static void NumberTextSeeds(const QString &ADir)
{
  // An exponent, a leading and a trailing dot, an apostrophe thousands mark, $ and 0x hex, a long
  // decimal, an exponent below the double range, and dates and times in dotted, slashed, ISO,
  // truncated and time-only forms.
  PutAll(ADir, {Utf8("-12.50E3"), Utf8(" .5 "), Utf8("5."), Utf8("1'234.50"), Utf8("$7FFFFFFF"), Utf8("0x10"),
                Utf8("922337203685477.5807"), Utf8("1e-400"), Utf8("31.12.2024 08:30"), Utf8("1/2/2024 8:05:59"),
                Utf8("2024-01-31T13:05:09"), Utf8("2024-01-31T"), Utf8("2024-01-31T00:00:00.123"), Utf8("8:30")});
}

static void PerformanceSeeds(const QString &ADir)
{
  // A count times a time, times alone and padded, a time with too many digits, one past 24 hours,
  // a count that is no number, plain numbers, a word, zero and blanks.
  PutAll(ADir, {Utf8("2 * 0:01:30"), Utf8("1:30"), Utf8(" 0:01:30 "), Utf8("1:305"), Utf8("25:00:00"),
                Utf8("x * 0:02:00"), Utf8("12.5"), Utf8("1234.5"), Utf8("abc"), Utf8("0"), Utf8("  ")});
}

// The reader tests' texts, and a document with runs, a table and a picture
// as our writer puts it.
static void RTFSeeds(const QString &ADir)
{
  QList<QByteArray> Items = {
      Utf8("{\\rtf1{\\*\\unknown {nested} text}Hallo{\\*\\generator x;}}"),
      Utf8("{\\rtf1{\\info{\\title T}}{\\header Kopf\\par}Hallo}"), Utf8("{\\rtf1\\uc2 a\\u337\\'3f\\'3fb}"),
      Utf8("{\\rtf1\\uc0 \\u8364 x}"), Utf8("{\\rtf1\\uc1{\\u-1279?}z}"),
      Utf8("{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} Seiten}"), Utf8("{\\rtf1{\\*\\blob\\bin3 }}}}x}"),
      Utf8("{\\rtf1 a{\\pict\\bin99999 xy"), Utf8("{\\rtf1 a\\~b\\emdash c\\ldblquote d\\rdblquote\\{\\}\\\\}"),
      Utf8("{\\rtf1\\ansi Gr\\'fc\\'dfe \\'80 \xe4}"),
      Utf8("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s1 Titel;}}"
           "\\trowd\\cellx2000\\clvmgf\\cellx4000 A\\cell B\\cell\\row\\trowd\\cellx2000\\clvmrg\\cellx4000 C\\cell\\cell\\row"
           "\\pard\\s1\\qc\\li720\\sb120\\sl360\\slmult1 {\\b\\i\\ul\\cf1\\fs28 Titel}\\line\\tab x\\page\\par}")};
  QTextDocument Doc;
  QTextCursor C(&Doc);
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  C.insertText(QStringLiteral("Unterhaltsreinigung "), Bold);
  C.insertText(QStringLiteral("Büro € Ωmega\tTab"));
  C.insertBlock();
  QTextTable *Table = C.insertTable(2, 3);
  // Merges the first column of both rows, so the writer has a vertical merge to write.
  Table->mergeCells(0, 0, 2, 1);
  Table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("Zelle"));
  C.movePosition(QTextCursor::End);
  // A 4x3 red image registered as a document resource and inserted, so the output carries a
  // picture.
  QImage Image(4, 3, QImage::Format_RGB32);
  Image.fill(Qt::red);
  Doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bild.png")), Image);
  C.insertImage(QStringLiteral("bild.png"));
  Items << TbfwRTFWriter().Write(Doc);
  PutAll(ADir, Items);
}

// A small room list as .xls and .xlsx, written by LibreOffice from a CSV;
// the target's first byte says which kind the rest is.
static void WorkbookSeeds(const QString &ADir)
{
  // Writes a CSV and has soffice convert it to each format in a temporary folder. A private
  // profile there keeps the user's own settings out of it.
  QTemporaryDir Tmp;
  const QString Csv = Tmp.path() + QStringLiteral("/Tabelle1.csv");
  QFile F(Csv);
  if (!F.open(QIODevice::WriteOnly))
    return;
  F.write("Raum,Fläche,Ja,Formel\nBüro,12.5,TRUE,=B2*2\nWC,30,FALSE,=A3&\"x\"\n");
  F.close();
  int N = 0;
  for (const char *Format : {"xls", "xlsx"}) {
    QProcess P;
    const QString Profile = QStringLiteral("-env:UserInstallation=file://") + Tmp.path() + QStringLiteral("/profile");
    P.start(QStringLiteral("soffice"), QStringList{Profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                   QString::fromLatin1(Format), QStringLiteral("--outdir"), Tmp.path(), Csv});
    // Waits at most 180 s. When no output appears, the seed is skipped but N still advances, so
    // xlsx stays s1 and its first byte 0.
    P.waitForFinished(180000);
    QFile Out(Tmp.path() + QStringLiteral("/Tabelle1.") + QString::fromLatin1(Format));
    if (Out.open(QIODevice::ReadOnly))
      Put(ADir, QString("s%1").arg(N), QByteArray(1, char(QByteArray(Format) == "xls" ? 1 : 0)) + Out.readAll());
    ++N;
  }
}

// Every file of a source folder whose name matches APattern.
static QList<QByteArray> SourceFiles(const QString &AFolder, const QString &APattern)
{
  // Files are taken in name order, so the seed numbers stay stable.
  QList<QByteArray> Items;
  const QDir Dir(TraloBuild::Path(TRALO_SOURCE_DIR "/") + AFolder);
  for (const QString &Name : Dir.entryList({APattern}, QDir::Files, QDir::Name))
    Items << ReadSource(AFolder + QLatin1Char('/') + Name);
  return Items;
}

// Joins with the marker that Fuzz::Parts splits on, one part for each item.
static QByteArray Joined(const QList<QByteArray> &AParts) { return AParts.join(Fuzz::PartMarker); }

static void SkinSeeds(const QString &ADir)
{
  // The program's skins, plus one written by hand with two sections, a multi-line StyleSheet block
  // and a comment.
  PutAll(ADir, SourceFiles(QStringLiteral("resources/skins"), QStringLiteral("*.skr")) +
                   QList<QByteArray>{Utf8("TraloSkin 1\r\n[Eins]\r\nWindow = #AABBCC\r\nStyleSheet <<\r\nQWidget { }\r\n>>\r\n"
                                          "; Kommentar\r\n[Zwei]\r\n")});
}

static void TranslationMemorySeeds(const QString &ADir)
{
  PutAll(ADir, SourceFiles(QStringLiteral("tests/fixtures/translations"), QStringLiteral("*.qtmx")));
}

// Answers as the service gives them, and what an error page looks like.
static void VersionCheckSeeds(const QString &ADir)
{
  // An answer declared ISO-8859-1, one whose build number is past 32 bits and padded with blanks,
  // and an HTML error page.
  PutAll(ADir, {Utf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<checkversion><build>10123</build></checkversion>\n"),
                Utf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><checkversion><build> 4294967296 </build>"
                     "<hinweis>\xc3\xa4</hinweis></checkversion>"),
                Utf8("<html><body><h1>404</h1></body></html>")});
}

// A list as the service sends it (first byte even), and a cached document
// as the service delivers it, compressed (odd).
static void WebDocsSeeds(const QString &ADir)
{
  // Mode 0 is a list of two documents; the second has a path-like gid, no date and a non-numeric
  // version. Mode 1 is a packed document, one with text and one empty.
  PutAll(ADir, {Mode(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<answer><docs><doc>"
                        "<gid>{6F9619FF-8B86-D011-B42D-00C04FC964FF}</gid><title>B\xc3\xbcro</title><autor>Tralo</autor>"
                        "<lcid>2055</lcid><ver>3</ver><edited>2026-11-02 08:15</edited><filetype>qlte</filetype>"
                        "<size>4711</size><options>Seite=A4\nFarbe=rot</options></doc>"
                        "<doc><gid>../x2</gid><title>Zweite</title><ver>keine</ver></doc></docs></answer>\n"),
                QByteArray(1, 1) + TbfwCompressionStream::Compress("Vorlage mit Text \xc3\xa4 " + QByteArray(300, 'v')),
                QByteArray(1, 1) + TbfwCompressionStream::Compress(QByteArray())});
}

// Room lists with the destinations' names as column names (so they are
// assigned), in each delimiter; the first byte as the target reads it.
static void RoomImportSeeds(const QString &ADir)
{
  // The destinations' names, used as the header line so the import assigns each column by name.
  QStringList Names;
  for (const auto &D : TImportRaumbuch::Destinations())
    Names << D.second;
  const QStringList Rows = {
      QStringLiteral("Hauptsitz|S1|Haus A|A|EG|0|B\u00fcro 1|101|25.5|Teppich|T\u00e4glich|B\u00fcro"),
      QStringLiteral("Hauptsitz|S1|Haus A|A|EG|0|Gang|102|1'234.5|Parkett|W\u00f6chentlich|1"),
      QStringLiteral("Hauptsitz|S1|Haus B|B|1. OG|1|\"WC; Damen\"|201|8|Stein|Neu|Nasszellen")};
  // Bits 0 and 1 pick the extension and bit 2 a header line. For example, 4 | 1 with ';' gives a
  // txt file with header, and 0 | 1 with a tab gives a txt file without one.
  const struct { int Mode; QChar Delimiter; } Forms[] = {
      {4 | 0, QLatin1Char(',')}, {4 | 1, QLatin1Char(';')}, {4 | 2, QLatin1Char('\t')}, {0 | 1, QLatin1Char('\t')}};
  QList<QByteArray> Items;
  for (const auto &F : Forms) {
    QStringList Lines;
    if (F.Mode & 4)
      Lines << Names.join(F.Delimiter);
    for (const QString &R : Rows)
      Lines << QString(R).replace(QLatin1Char('|'), F.Delimiter);
    Items << QByteArray(1, char(F.Mode)) + Lines.join(QStringLiteral("\r\n")).toUtf8();
  }
  // A first line wider than the preview takes.
  Items << QByteArray(1, 0) + QByteArray(1100, ',') + "\nB\xc3\xbcro\n";
  // UTF-16 with its byte-order mark, as spreadsheet programs save text.
  const QString Wide = QStringLiteral("Raum\tFl\u00e4che\r\nB\u00fcro\t12\r\n");
  // The BOM bytes, then Wide's UTF-16 code units, 2 bytes each; mode 5 means txt with a header.
  Items << QByteArray(1, 4 | 1) + QByteArray("\xff\xfe") +
               QByteArray(reinterpret_cast<const char *>(Wide.utf16()), 2 * Wide.size());
  PutAll(ADir, Items);
}

// The program's templates, each with the parents it names after it, and
// the style sheet (first byte odd).
static void ReportTemplateSeeds(const QString &ADir)
{
  // Captures the parent attribute of the report element.
  static const QRegularExpression Parent(QStringLiteral("<report[^>]*\\sparent=\"([^\"]+)\""));
  QList<QByteArray> Items;
  for (const QString &Folder : {QStringLiteral("resources/reports"), QStringLiteral("tests/fixtures/reports")}) {
    const QDir Dir(TraloBuild::Path(TRALO_SOURCE_DIR "/") + Folder);
    for (const QString &Name : Dir.entryList({QStringLiteral("*.qrept")}, QDir::Files, QDir::Name)) {
      QList<QByteArray> Chain{ReadSource(Folder + QLatin1Char('/') + Name)};
      // Follows at most four parents, each read from resources/reports, and stops at the first
      // template that names none. The chain is joined in the order the target's loader hands parts
      // out.
      for (int Depth = 0; Depth < 4; ++Depth) {
        const QRegularExpressionMatch M = Parent.match(QString::fromUtf8(Chain.last()));
        if (!M.hasMatch())
          break;
        Chain << ReadSource(QStringLiteral("resources/reports/") + M.captured(1) + QStringLiteral(".qrept"));
      }
      Items << QByteArray(1, 0) + Joined(Chain);
    }
  }
  // Numbers no page can have.
  Items << Mode(0, "<report><page paper=\"custom\" width=\"nan\" height=\"inf\"/></report>");
  Items << QByteArray(1, 1) + ReadSource(QStringLiteral("resources/reports/reports.fs3"));
  PutAll(ADir, Items);
}

// Every memo text and expression of the program's templates, and a few
// of the forms the engine knows.
static void ReportExpressionSeeds(const QString &ADir)
{
  // Handwritten memo texts (0) and expressions (1): operators, quotes, functions, variables and
  // aggregates.
  QList<QByteArray> Items = {Mode(0, "Seite [<Page#>] / [TotalPages#]"), Mode(0, "[ds.\"Betrag\" #n#,0.00]"),
                             Mode(0, "[Date #ddd/mm/yyyy]"), Mode(1, "SUM(ds.\"Betrag\") div 3 mod 7 + -2 * 1.5"),
                             Mode(1, "IIF(ds.Aktiv and not (ds.Anzahl <> 2), 'it''s', FormatFloat('0.00', 12.5))"),
                             Mode(1, "COUNT(bndData) >= 1 or <repTitle> = 'x'")};
  // One template is reused for every file. A file that is refused is skipped.
  TReportTemplate T;
  const QDir Dir(TraloBuild::Path(TRALO_SOURCE_DIR "/resources/reports"));
  for (const QString &Name : Dir.entryList({QStringLiteral("*.qrept")}, QDir::Files, QDir::Name)) {
    try {
      T.LoadFromXML(ReadSource(QStringLiteral("resources/reports/") + Name), [](const QString &AName) {
        return ReadSource(QStringLiteral("resources/reports/") + AName + QStringLiteral(".qrept"));
      });
    } catch (const EReportTemplate &) {
      continue;
    }
    // Variable values and band conditions become expression seeds; object texts that contain '['
    // become memo seeds.
    for (const TReportVariable &V : T.Variables)
      Items << QByteArray(1, 1) + V.Value.toUtf8();
    for (const TReportPage &P : T.Pages)
      for (const TReportBand &B : P.Bands) {
        if (!B.Condition.isEmpty())
          Items << QByteArray(1, 1) + B.Condition.toUtf8();
        for (const TReportObject &O : B.Objects)
          if (O.Text.contains(QLatin1Char('[')))
            Items << QByteArray(1, 0) + O.Text.toUtf8();
      }
  }
  // Drops repeats and keeps first-seen order, so the same text is not written twice.
  QList<QByteArray> Distinct;
  for (const QByteArray &Item : Items)
    if (!Distinct.contains(Item))
      Distinct << Item;
  PutAll(ADir, Distinct);
}

// The program's store as the build makes it, and an empty one.
static void ReportStoreSeeds(const QString &ADir)
{
  QTemporaryDir Tmp;
  const QString Store = Tmp.path() + QStringLiteral("/TraloCalculation.qrep");
  TbfwReportStoreBuilder B;
  if (!B.Build(TraloBuild::Path(TRALO_SOURCE_DIR "/resources/reports/store.xml"), Store))
    qWarning("report store: %s", qPrintable(B.LastError()));
  const QString Empty = Tmp.path() + QStringLiteral("/Leer.qrep");
  { TbfwReportDatabase Made(Empty, true, false); }
  QList<QByteArray> Items;
  // A build that fails only warns; if its file is missing, just the empty store is written.
  for (const QString &F : {Store, Empty}) {
    QFile In(F);
    if (In.open(QIODevice::ReadOnly))
      Items << In.readAll();
  }
  PutAll(ADir, Items);
}

// A resource file with a row of each category, made by the class itself.
static void AppResourceSeeds(const QString &ADir)
{
  QTemporaryDir Tmp;
  const QString File = Tmp.path() + QStringLiteral("/TraloCalculation.qres");
  {
    // Five rows, one per category. Row 1 carries the same fixed GID the report-store target looks
    // up; the others get new GIDs, so this seed changes between runs. Data files are 40 * C bytes,
    // for example 120 bytes for category 3.
    TbfwAppResourceFile Res(File, true, false);
    for (int C = 1; C <= 5; ++C)
      Res.DB().Execute(QStringLiteral("INSERT INTO tResource (resGID, resInternalName, resCategory, resGroup, "
                                      "resDataFile, resDataText, resDataRichText) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {C == 1 ? QStringLiteral("{C97F7FA8-B857-4BC0-B557-6884DE418814}")
                               : QUuid::createUuid().toString().toUpper(),
                        QStringLiteral("Eintrag %1").arg(C), C, QStringLiteral("Gruppe"), QByteArray(40 * C, 'b'),
                        QStringLiteral("Text \u00e4 %1").arg(C), QByteArray("<p>Hilfe</p>")});
  }
  QFile In(File);
  if (In.open(QIODevice::ReadOnly))
    PutAll(ADir, {In.readAll()});
}

// Registers and catalogues as the updater tests write them.
static void UpdateCatalogueSeeds(const QString &ADir)
{
  const QByteArray Own = "{DD8CBBA9-28F5-4D77-A5B1-FB353B7FF9A3}", OwnModule = "{25A2B6B0-9DC7-40C2-980A-1A7C9BC3769D}";
  const QByteArray Product = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", Module = "{0F0E0D0C-0B0A-4908-8706-050403020100}";
  // The register lists the product in lower case, while the catalogue writes the own module in
  // lower case, so matching has to ignore case.
  const QByteArray Register = "[products]\n" + Own + "=1\n" + Product.toLower() + "=1\n[modules]\n" + OwnModule +
                              "=100\n" + Module + "=7\n";
  const QByteArray Catalogue =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<traloupdates><products>"
      "<category><title>Programme</title><product id=\"" + Product + "\" state=\"0\"><title>Kalkulation</title>"
      "<modules><module id=\"" + Module + "\"/><module id=\"" + OwnModule + "\" optional=\"1\"/></modules></product>"
      "<category><title>Leer</title></category></category>"
      "<product id=\"" + Own + "\" state=\"0\"><title>Updates</title><modules><module id=\"" + OwnModule +
      "\"/></modules></product></products><modules>"
      "<module id=\"" + Module + "\"><build>9</build><title>Programm</title></module>"
      "<module id=\"" + OwnModule.toLower() + "\"><build>101</build><title>Updater</title></module>"
      "</modules></traloupdates>\n";
  // Both parts; an empty register with the catalogue; and the register with an empty catalogue.
  PutAll(ADir, {Joined({Register, Catalogue}), Joined({QByteArray(), Catalogue}), Joined({Register, QByteArray()})});
}

// Documents in the stored form (a fixture and one our writer saves), HTML
// and RTF (first byte even); the program's repositories (odd).
static void RichTextSeeds(const QString &ADir)
{
  TbfwTextStylesRepository Repository;
  Repository.LoadFromXML(bfwTextStylesPrintDefault());
  TbfwRichViewStyle Sheet;
  Sheet.LoadFromRepository(Repository);
  QTextDocument Doc;
  TRichTextDocumentFormat Format;
  // An RTF text loaded under the print style sheet, so that the second seed is the same document
  // in the stored form.
  Format.Load(Utf8("{\\rtf1\\ansi{\\b Unterhalt} B\\'fcro\\par\\trowd\\cellx2000\\cellx4000 A\\cell B\\cell\\row}"), Doc,
              &Sheet);
  // The stored-form fixture, the saved document, HTML with spans and a data image, malformed HTML,
  // HTML with styles and odd attributes, and a short RTF, all with first byte 0.
  QList<QByteArray> Items = {QByteArray(1, 0) + ReadSource(QStringLiteral("tests/fixtures/richtext/quote-fields.xml")),
                             QByteArray(1, 0) + TRichTextDocumentFormat::Save(Doc, &Sheet),
                             Mode(0, "<html><body><p style=\"font-weight:bold\">Offerte</p><table><tr><td>A</td>"
                                     "<td colspan=\"2\">B</td></tr></table><img src=\"data:image/png;base64,iVBORw0KGgo=\"/>"
                                     "</body></html>"),
                             Mode(0, "<!DOCTYPE html><HTML><body><!-- Liste --><ul><li>Boden<li>Fenster</ul>"
                                     "<table border=1><tr><td rowspan='2'>A<td colspan=&#50;>B</tr><tr><td>C</td>"
                                     "<td><table><td>innen</table></td></tr></table><pre>Zeile 1\nZeile 2</pre>"
                                     "<p>a<br>b&#8233;c<p/>d<div><b>fett</div></body></html>"),
                             Mode(0, "<html><head><meta name=\"qrichtext\" content=\"1\" /><style>p, li { "
                                     "white-space: pre-wrap; } h1 { color: rgb(255,0,0) } @media x { p {} }</style>"
                                     "</head><body background=\"/dev/zero\" style=\"font-family:'Sans'; "
                                     "font-size:9pt\"><h1 align=center>Titel</h1><p style=\"margin-left:20px; "
                                     "background-image:url(x.png)\">a\xEF\xB7\x90" "b&#xFDD1;c</p><font color=red "
                                     "face=Arial size=+2>f</font><a href=\"x\">Verweis</a><ol type=a start=3>"
                                     "<li>x</ol></body></html>"),
                             Mode(0, "{\\rtf1 Hallo {\\i Welt}\\par}")};
  for (const QByteArray &Styles : SourceFiles(QStringLiteral("resources/styles"), QStringLiteral("*.xml")))
    Items << QByteArray(1, 1) + Styles;
  PutAll(ADir, Items);
}

// What the program puts on the clipboard when a group and a document
// position of the fixture quote are copied: their items' rows, and the
// whole format's bytes.
static void QuoteClipboardSeeds(const QString &ADir)
{
  // Opens the fixture quote in a temporary folder. If it does not open, no seeds are written.
  QTemporaryDir Tmp;
  Fuzz::TOpenQuote Q;
  if (!Q.Open(Tmp.path(), TraloBuild::Path(TRALO_SOURCE_DIR))) {
    qWarning("quote clipboard: the fixture quote did not open");
    return;
  }
  QList<QByteArray> Items;
  // Takes the items' texts as parts and writes three seeds for each copy: from another quote, from
  // this quote (bit 1), and the whole clipboard format (bits 1 and 2).
  auto Take = [&](bool APosition) {
    const TbfwCustomClipboardData &D = bfwClipboard().Data();
    QList<QByteArray> Parts;
    for (int I = 0; I < D.Count(); ++I)
      Parts << D.Items(I)->TextData().toUtf8();
    const char Kind = APosition ? 1 : 0;
    Items << QByteArray(1, Kind) + Joined(Parts) << QByteArray(1, Kind | 2) + Joined(Parts)
          << QByteArray(1, Kind | 2 | 4) + QGuiApplication::clipboard()->mimeData()->data(TbfwClipboard::FormatName);
  };
  // A group is copied only if the row with orgID 41 is found; a document position only if the
  // document has rows.
  if (Q.S.qReinigungsgruppe()->Locate(QStringLiteral("orgID"), 41) && TOfferteClipboard::CopyReinigungsgruppe(Q.S))
    Take(false);
  if (!Q.S.qDoc()->IsEmpty() && TOfferteClipboard::CopyDocumentPosition(Q.S))
    Take(true);
  if (Items.isEmpty())
    qWarning("quote clipboard: nothing was copied");
  PutAll(ADir, Items);
}

int main(int argc, char **argv)
{
  // Takes exactly one argument, the root folder; anything else returns 2.
  if (argc != 2)
    return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The quote's database and the registry stay out of the user's folders.
  Fuzz::PrivateHome("seeds");
  // The clipboard used by the quote seeds needs a GUI application, here on the offscreen platform.
  QGuiApplication App(argc, argv);
  const QString Root = QString::fromLocal8Bit(argv[1]);
  QByteArray Text;
  // Repetitive text whose numbers vary, for example I = 3 gives 111 % 101 = 10.
  for (int I = 0; I < 300; ++I)
    Text += "Unterhaltsreinigung Büro " + QByteArray::number(I * 37 % 101) + " m2; ";
  QByteArray Bytes;
  // Bytes I * I % 251, for example I = 20 gives 400 % 251 = 149.
  for (int I = 0; I < 3000; ++I)
    Bytes += char(I * I % 251);
  // Empty, one byte, a run, text, mixed bytes and a long run of one byte, each written for three
  // targets as s0 to s5.
  const QList<QByteArray> Plain = {QByteArray(), "a", "QQQQQQQQQQ", Text, Bytes, QByteArray(20000, 'x')};
  int N = 0;
  for (const QByteArray &P : Plain) {
    Put(Root + "/fuzz_lh5", QString("s%1").arg(N), TbfwCompressionStream::Compress(P));
    // Up to 200 bytes are enciphered in place. The leading 10 is the key's length, ten characters,
    // which the blowfish seed puts before the key.
    QByteArray E = P.left(200);
    TbfwCompressionStream::EncryptStream(E, "Schluessel");
    Put(Root + "/fuzz_blowfish", QString("s%1").arg(N), QByteArray(1, char(10)) + "Schluessel" + E);
    // The packed form in Base64.
    Put(Root + "/fuzz_dataconverter", QString("s%1").arg(N),
        TbfwCompressionStream::Compress(P).toBase64());
    ++N;
  }
  // A quoted, space-separated connection string, then a server URL and a file URL.
  Put(Root + "/fuzz_connection", "s0",
      "provider=SQLOLEDB server=\"srv,1433\" database=Kalk user=sa \"#App Name=Tralo\"");
  Put(Root + "/fuzz_connection", "s1", "server://host:8080/doc");
  Put(Root + "/fuzz_connection", "s2", "file:///home/u/Objekt.qlte");
  // One folder per target under the root. The workbook seeds start soffice and can take minutes.
  ZipSeeds(Root + "/fuzz_zip");
  WorkbookSeeds(Root + "/fuzz_workbook");
  AppServerSeeds(Root + "/fuzz_appserver");
  ClipboardSeeds(Root + "/fuzz_clipboard");
  MemDataSeeds(Root + "/fuzz_memdata");
  XMLDatasetSeeds(Root + "/fuzz_xmldataset");
  TransferFileSeeds(Root + "/fuzz_transferfile");
  SchemaSeeds(Root + "/fuzz_schema");
  FilterSeeds(Root + "/fuzz_filter");
  RegistrySeeds(Root + "/fuzz_registry");
  IniSeeds(Root + "/fuzz_inifile");
  CommaTextSeeds(Root + "/fuzz_commatext");
  FormatSeeds(Root + "/fuzz_format");
  NumberTextSeeds(Root + "/fuzz_numbertext");
  PerformanceSeeds(Root + "/fuzz_performance");
  RTFSeeds(Root + "/fuzz_rtf");
  SkinSeeds(Root + "/fuzz_skin");
  TranslationMemorySeeds(Root + "/fuzz_translationmemory");
  VersionCheckSeeds(Root + "/fuzz_versioncheck");
  WebDocsSeeds(Root + "/fuzz_webdocs");
  RoomImportSeeds(Root + "/fuzz_roomimport");
  ReportTemplateSeeds(Root + "/fuzz_reporttemplate");
  ReportExpressionSeeds(Root + "/fuzz_reportexpression");
  ReportStoreSeeds(Root + "/fuzz_reportstore");
  AppResourceSeeds(Root + "/fuzz_appresource");
  UpdateCatalogueSeeds(Root + "/fuzz_updatecatalogue");
  RichTextSeeds(Root + "/fuzz_richtext");
  QuoteClipboardSeeds(Root + "/fuzz_quoteclipboard");
  return 0;
}
