// The room-data import without a window: text files and workbooks into the
// preview and the column list, the analysis with its conversion tables and
// errors, the page steps, the summary and the rebuilt room book over memory
// tables.
#include "TraloTest.h"

#include "calculation/uImportRaumbuch.h"
#include "framework/ubfwMessages.h"
#include "tests/calculation/ImportTestSupport.h"

namespace {

const QString kFolder = QStringLiteral("importraumbuch");

using ImportTest::Conversions;
using ImportTest::Tree;

using TRows = QList<QStringList>;

TRows PreviewRows(TImportRaumbuch &I)
{
  TRows Rows;
  for (TBookmark B : I.qVorschau.AllRecords()) {
    QStringList Row;
    for (int C = 1; C < I.qVorschau.FieldCount(); ++C)
      Row << I.qVorschau.RecordString(B, C);
    Rows << Row;
  }
  return Rows;
}

const QString kRefused = QStringLiteral("refused Beim Öffnen der Datei ist ein Fehler aufgetreten\n");
const QString kCells = kRefused + QStringLiteral("Das Tabellenblatt ist zu gross: es hat mehr als 200000 Zellen.");
const QString kText = kRefused + QStringLiteral("Das Tabellenblatt ist zu gross: es hat mehr als 5000000 Zeichen Text.");

// Reads AFile into the preview in a process of its own, under low caps
// when ALowCaps: AResult is what it says, and it stays below what the caps
// let it keep and 100 MB for the program around it.
void ReadCounted(const QString &AFile, bool ALowCaps, const QString &AResult)
{
  ImportTest::TImportCaps Caps;
  if (ALowCaps) {
    Caps.Set(QStringLiteral("import-maxcells"), 200'000);
    Caps.Set(QStringLiteral("import-maxsharedtexts"), 200'000);
    Caps.Set(QStringLiteral("import-maxtext"), 5'000'000);
  }
  const TraloTest::TChildRun Run =
      TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE), {QStringLiteral("roomimport"), AFile});
  QFile::remove(AFile);
  QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
  QCOMPARE(QString::fromUtf8(Run.Out).trimmed(), AResult);
  // What the low caps let the reader and the preview keep: 200,000 cells of
  // about a hundred bytes each, twice 5,000,000 characters of two bytes (the
  // text read and the text kept), 200,000 shared texts of about thirty
  // bytes: some 46 MB. Blank lines are counted, never kept, under any caps.
  constexpr qint64 kCapsKB = 46 * 1024;
  QVERIFY2(Run.PeakKB < kCapsKB + 100 * 1024, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));
}

QStringList Column(TImportRaumbuch &I, const char *AField)
{
  QStringList L;
  const int F = I.qFelder.FieldByName(QLatin1String(AField)).Index();
  for (TBookmark B : I.qFelder.AllRecords())
    L << (I.qFelder.RecordIsNull(B, F) ? QStringLiteral("-") : I.qFelder.RecordValue(B, F).toString());
  return L;
}

} // namespace

class ImportRaumbuch : public QObject
{
  Q_OBJECT

  ImportTest::TWorkbooks FBooks;

  QString Csv(const QString &AName, const QByteArray &AText)
  {
    return ImportTest::TextFile(kFolder, AName, AText);
  }

private Q_SLOTS:
  void initTestCase()
  {
    FBooks = ImportTest::MakeWorkbooks(kFolder);
    QVERIFY2(!FBooks.OfficeXlsx.isEmpty(), qPrintable(FBooks.Error));
  }

  void textFiles_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text"); // UTF-8
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<QStringList>("examples");
    QTest::addColumn<QStringList>("destinations");

    QTest::newRow("csv quoted, short and blank lines")
        << "a.csv" << QByteArray("Raum,FLÄCHE,Bemerkung\r\n\"Büro, gross\", 12.5 ,\"sagt \"\"hallo\"\"\"\r\n\r\n"
                                 "WC,30\r\n   \r\n")
        << QString() << true << QStringList{"Raum", "FLÄCHE", "Bemerkung"}
        << TRows{{"Büro, gross", "12.5", "sagt \"hallo\""}, {"WC", "30", ""}} << QStringList{"WC", "30", "-"}
        << QStringList{"60", "100", "-"};
    QTest::newRow("csv splits at commas only")
        << "b.csv" << QByteArray("Raum;Fläche\nBüro;12\n") << QString() << true << QStringList{"Raum;Fläche"}
        << TRows{{"Büro;12"}} << QStringList{"Büro;12"} << QStringList{"-"};
    QTest::newRow("txt with tabs and semicolons")
        << "c.txt" << QByteArray("Raum\tFläche;x\nBüro\t12;5\n") << QString() << true
        << QStringList{"Raum", "Fläche;x"} << TRows{{"Büro", "12;5"}} << QStringList{"Büro", "12;5"}
        << QStringList{"60", "-"};
    QTest::newRow("txt with semicolons, no header")
        << "d.txt" << QByteArray("Raum;Fläche\nBüro;12\n") << QString() << false
        << QStringList{"Spalte 1", "Spalte 2"} << TRows{{"Raum", "Fläche"}, {"Büro", "12"}}
        << QStringList{"Büro", "12"} << QStringList{"-", "-"};
    QTest::newRow("txt with commas, empty header cell")
        << "e.txt" << QByteArray("Raum,,Gebäude\nBüro,1,Haus A\n") << QString() << true
        << QStringList{"Raum", "Spalte 2", "Gebäude"} << TRows{{"Büro", "1", "Haus A"}}
        << QStringList{"Büro", "1", "Haus A"} << QStringList{"60", "-", "20"};
    QTest::newRow("tab file") << "f.tab" << QByteArray("Raum (Nummer)\tRaum\n1.01\tBüro\n") << QString() << true
                              << QStringList{"Raum (Nummer)", "Raum"} << TRows{{"1.01", "Büro"}}
                              << QStringList{"1.01", "Büro"} << QStringList{"61", "60"};
    QTest::newRow("Windows-1252") << "g.txt" << QByteArray("Gebäude;Fläche\nHaus Ä;12.5\n") << "WINDOWS-1252"
                                  << true << QStringList{"Gebäude", "Fläche"} << TRows{{"Haus Ä", "12.5"}}
                                  << QStringList{"Haus Ä", "12.5"} << QStringList{"20", "100"};
    QTest::newRow("UTF-8 BOM") << "h.csv" << QByteArray("\xEF\xBB\xBFGebäude,Fläche\nHaus Ä,3\n") << QString()
                               << true << QStringList{"Gebäude", "Fläche"} << TRows{{"Haus Ä", "3"}}
                               << QStringList{"Haus Ä", "3"} << QStringList{"20", "100"};
    QTest::newRow("UTF-16 LE") << "i.csv" << QByteArray("\xEF\xBB\xBFGebäude,Fläche\nHaus Ä,3\n") << "UTF-16LE"
                               << true << QStringList{"Gebäude", "Fläche"} << TRows{{"Haus Ä", "3"}}
                               << QStringList{"Haus Ä", "3"} << QStringList{"20", "100"};
    QTest::newRow("UTF-16 BE") << "j.csv" << QByteArray("\xEF\xBB\xBFGebäude,Fläche\nHaus Ä,3\n") << "UTF-16BE"
                               << true << QStringList{"Gebäude", "Fläche"} << TRows{{"Haus Ä", "3"}}
                               << QStringList{"Haus Ä", "3"} << QStringList{"20", "100"};
  }
  void textFiles()
  {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QString, encoding);
    QFETCH(bool, header);
    const QString File = ImportTest::TextFile(kFolder, name, text, encoding);
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    I.ErsteZeileSpaltennamen = header;
    QCOMPARE(I.ReadFile(File), irOK);
    QVERIFY(Messages.Questions.isEmpty());
    QVERIFY(!I.IsWorkbook());
    QTEST(I.SourceColumns(), "sources");
    QTEST(PreviewRows(I), "rows");
    QTEST(Column(I, "SourceBeispiel"), "examples");
    QTEST(Column(I, "FkDestinationIndex"), "destinations");
    QCOMPARE(Column(I, "Herkunftsfeld"), I.SourceColumns());
    QCOMPARE(I.qVorschau.FieldByName(QStringLiteral("Spalte1")).Index(), 1);
  }

  // Text files are read and decoded piece by piece: a character whose
  // bytes straddle two pieces stays one character, and a Windows-1252 byte
  // that only comes after the first piece makes the whole file
  // Windows-1252, each of its lines read once.
  void longTextFiles_data()
  {
    QTest::addColumn<QString>("encoding"); // iconv's name; empty: UTF-8
    QTest::addColumn<int>("at");           // byte offset of the "ä" of the last line
    QTest::newRow("UTF-8, ä across 64 KB") << QString() << 65535;
    QTest::newRow("Windows-1252, ä after 64 KB") << "WINDOWS-1252" << 70000;
  }
  void longTextFiles()
  {
    QFETCH(QString, encoding);
    QFETCH(int, at);
    // Header, rooms of nine bytes, one room that fills up to the last line.
    QByteArray Text("Raum,Fläche\n");
    auto Length = [&] { return int(Text.size()) - (encoding.isEmpty() ? 0 : 1); }; // as written
    int Rooms = 0;
    for (; Length() + 9 + 4 <= at - 1; ++Rooms)
      Text += "Zimmer,1\n";
    Text += "Z" + QByteArray(at - 1 - Length() - 4, 'z') + ",1\n";
    Text += "Hä,2\n";
    const QString File = ImportTest::TextFile(kFolder, QStringLiteral("lang.csv"), Text, encoding);
    QVERIFY(!File.isEmpty());
    const QByteArray Written = TraloTest::ReadFile(File);
    QCOMPARE(Written.indexOf(encoding.isEmpty() ? QByteArray("H\xC3\xA4") : QByteArray("H\xE4")), at - 1);
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    QCOMPARE(I.ReadFile(File), irOK);
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(I.SourceColumns(), (QStringList{"Raum", "Fläche"}));
    const TRows Rows = PreviewRows(I);
    QCOMPARE(Rows.size(), Rooms + 2);
    QCOMPARE(Rows.first(), (QStringList{"Zimmer", "1"}));
    QCOMPARE(Rows.last(), (QStringList{"Hä", "2"}));
  }

  void filesWithoutData_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << "leer.csv" << QByteArray();
    QTest::newRow("blank lines") << "leer.txt" << QByteArray("\r\n  \r\n\t\n");
    // Lines end at a NUL character, so this first line has no column.
    QTest::newRow("first line starts with NUL") << "nul.csv"
                                                 << QByteArray(1, '\0') + "Raum,Fl\xc3\xa4" "che\nB\xc3\xbcro,12\n";
  }
  void filesWithoutData()
  {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    const QString File = Csv(name, text);
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    int Next = stepVorschau;
    bool Cancel = false;
    I.PageChanging(stepWelcome, Next, true, Cancel, File);
    QVERIFY(Cancel);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Die angegebene Datei enthält keine Daten."));
    QCOMPARE(Messages.Questions[0].DlgType, mtWarning);
  }

  // The preview keeps a cell per column of the first line for every line:
  // a text file is held to the same range as a sheet.
  void textFilesTooLarge_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("1025 columns") << QByteArray(1024, ',') + "\na\n"
                                  << "Das Tabellenblatt ist zu gross: es hat mehr als 1024 Spalten.";
    QTest::newRow("2,001,000 cells") << QByteArray(999, ',') + QByteArray("\na").repeated(2000)
                                     << "Das Tabellenblatt ist zu gross: es hat mehr als 2000000 Zellen.";
  }
  void textFilesTooLarge()
  {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    const QString File = Csv(QStringLiteral("breit.csv"), text);
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    QCOMPARE(I.ReadFile(File), irError);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content,
             QStringLiteral("Beim Öffnen der Datei ist ein Fehler aufgetreten") + QLatin1Char('\n') + reason);
  }

  // A text file too large for the text cap is refused by its size, before
  // it is read (here a sparse file of 101 MB that takes no disk).
  void textFileAboveTheTextCap()
  {
    const QString File = Csv(QStringLiteral("riesig.csv"), "Raum,Fläche\n");
    QFile F(File);
    QVERIFY(F.resize(qint64(101) * 1000 * 1000));
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    QCOMPARE(I.ReadFile(File), irError);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content,
             QStringLiteral("Beim Öffnen der Datei ist ein Fehler aufgetreten\n"
                            "Das Tabellenblatt ist zu gross: es hat mehr als 50000000 Zeichen Text."));
    QCOMPARE(I.qVorschau.RecordCount(), 0);
  }

  void welcomePageFiles()
  {
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    int Next = stepVorschau;
    bool Cancel = false;
    // No file, or a missing one.
    for (const QString &Name : QStringList{QString(), TraloTest::SandboxFolder(kFolder) + QStringLiteral("/fehlt.csv")}) {
      Messages.Questions.clear();
      Cancel = false;
      I.PageChanging(stepWelcome, Next, true, Cancel, Name);
      QVERIFY(Cancel);
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Bitte geben Sie einen gültigen Dateinamen an."));
    }
    // A format that is not read here.
    const QString Ods = Csv(QStringLiteral("raeume.ods"), "Raum\n");
    Messages.Questions.clear();
    Cancel = false;
    I.PageChanging(stepWelcome, Next, true, Cancel, Ods);
    QVERIFY(Cancel);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Diese Format wird nicht unterstützt."));
    // Back from any page and forward from the preview: nothing happens.
    Messages.Questions.clear();
    Cancel = false;
    Next = stepWelcome;
    I.PageChanging(stepVorschau, Next, false, Cancel, Ods);
    Next = stepFelder;
    I.PageChanging(stepVorschau, Next, true, Cancel, Ods);
    QVERIFY(!Cancel);
    QCOMPARE(Next, int(stepFelder));
    QVERIFY(Messages.Questions.isEmpty());
  }

  void workbooks()
  {
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    QCOMPARE(I.ReadFile(FBooks.OfficeXlsx), irOK);
    QVERIFY(I.IsWorkbook());
    QCOMPARE(I.Sheets(), (QStringList{"Übersicht", "Räume 2", "Leer"}));
    QCOMPARE(I.Sheet(), QStringLiteral("Übersicht"));
    QCOMPARE(PreviewRows(I), TRows{});
    QCOMPARE(I.SourceColumns(), QStringList{"Raumliste"});

    // The sheet chosen stays chosen when the check box changes.
    I.SetSheet(QStringLiteral("Räume 2"));
    QCOMPARE(I.ReadFile(), irOK);
    QCOMPARE(I.SourceColumns(), (QStringList{"Gebäude", "Stockwerk", "Raum", "Spalte 4", "Fläche", "Bodenbelag",
                                             "Reinigungsgruppe", "Datum", "Ja", "Formel"}));
    QCOMPARE(Column(I, "FkDestinationIndex"),
             (QStringList{"20", "30", "60", "-", "100", "101", "104", "-", "-", "-"}));
    // The example is the first record's value; the empty row is no row.
    QCOMPARE(Column(I, "SourceBeispiel"),
             (QStringList{"Haus A", "EG", "Büro 1", "x", "12.5", "Teppich", "Büro", "05.03.2024", "1", "25"}));
    QCOMPARE(I.qVorschau.RecordCount(), 4);
    QCOMPARE(PreviewRows(I)[2][2], QStringLiteral("Halle")); // trimmed
    I.ErsteZeileSpaltennamen = false;
    QCOMPARE(I.ReadFile(), irOK);
    QCOMPARE(I.Sheet(), QStringLiteral("Räume 2"));
    QCOMPARE(I.qVorschau.RecordCount(), 5);
    QCOMPARE(I.SourceColumns().first(), QStringLiteral("Spalte 1"));
    QCOMPARE(Column(I, "FkDestinationIndex"), QStringList(10, QStringLiteral("-")));
    QCOMPARE(Column(I, "SourceBeispiel").first(), QStringLiteral("Gebäude"));
    QVERIFY(Messages.Questions.isEmpty());

    // The .xls of it.
    I.ErsteZeileSpaltennamen = true;
    QCOMPARE(I.ReadFile(FBooks.Xls), irOK);
    QCOMPARE(I.Sheet(), QStringLiteral("Räume 2"));
    QCOMPARE(I.qVorschau.RecordCount(), 4);

    // A sheet without cells.
    I.SetSheet(QStringLiteral("Leer"));
    QCOMPARE(I.ReadFile(), irNoData);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Die angegebene Datei enthält keine Daten."));
  }

  // A workbook of a few kilobytes whose cells all name one shared text that
  // ends in a blank, read into the preview in a process of its own: below
  // the text cap it is imported with the text trimmed once (the cells do
  // not each get a copy), above it it is refused as it is read; both stay
  // small. A small one of the same kind imports like any other.
  void sharedTextWorkbooks_data()
  {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("result");
    QTest::addColumn<qint64>("maxPeakKB");
    QTest::newRow("3 x 2 cells of 12 characters") << 3 << 2 << 12 << "ok 3 rows" << qint64(100 * 1024);
    // 98 MB of copies if every cell were trimmed by itself.
    QTest::newRow("10,000 cells of 4,900 characters, below the cap")
        << 1000 << 10 << 4900 << "ok 1000 rows" << qint64(60 * 1024);
    // 800,000,000 characters named from a file of about ten kilobytes.
    QTest::newRow("100,000 cells of 8,000 characters")
        << 10000 << 10 << 8000
        << "refused Beim Öffnen der Datei ist ein Fehler aufgetreten\n"
           "Das Tabellenblatt ist zu gross: es hat mehr als 50000000 Zeichen Text."
        << qint64(60 * 1024);
  }
  void sharedTextWorkbooks()
  {
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, length);
    QFETCH(QString, result);
    QFETCH(qint64, maxPeakKB);
    const QString File = ImportTest::RoomWorkbook(
        kFolder, QStringLiteral("geteilt.xlsx"),
        {QStringLiteral("shared"), QString::number(rows), QString::number(columns), QString::number(length)});
    QVERIFY(!File.isEmpty());
    QVERIFY2(QFileInfo(File).size() < 16 * 1024, qPrintable(QString::number(QFileInfo(File).size())));
    const TraloTest::TChildRun Run =
        TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE), {QStringLiteral("roomimport"), File});
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    QCOMPARE(QString::fromUtf8(Run.Out).trimmed(), result);
    QVERIFY2(Run.PeakKB < maxPeakKB, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));
    if (rows > 3)
      return;
    // The small one here: header, rows and the trimmed text.
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    QCOMPARE(I.ReadFile(File), irOK);
    QCOMPARE(I.SourceColumns(), (QStringList{"Raum", "Spalte 2"}));
    QCOMPARE(Column(I, "FkDestinationIndex"), (QStringList{"60", "-"}));
    QCOMPARE(PreviewRows(I), TRows(3, QStringList(2, QStringLiteral("Büro xxxxxx"))));
    QVERIFY(Messages.Questions.isEmpty());
  }

  // Workbooks of a few hundred kilobytes that unpack into millions of
  // shared texts or cells, read into the preview in a process of their own
  // under caps set low in the settings: each is refused as its count passes
  // the cap, before it is held, so the process stays small. Ordinary
  // workbooks still import under the same caps.
  void workbooksCountedAsRead_data()
  {
    QTest::addColumn<QStringList>("workbook"); // room_workbook.py's arguments
    QTest::addColumn<QString>("result");
    QTest::newRow("30,000,000 empty shared texts")
        << QStringList{"emptytexts", "30000000"}
        << kRefused + QStringLiteral("Das Tabellenblatt ist zu gross: seine Arbeitsmappe hat mehr als 200000 "
                                     "gemeinsam genutzte Texte.");
    QTest::newRow("one shared text of 6,000,000 characters") << QStringList{"shared", "3", "2", "6000000"} << kText;
    QTest::newRow("2,000,000 number cells") << QStringList{"cells", "200000", "10", "<c><v>12.5</v></c>"} << kCells;
    // Dropped at once, but read all the same.
    QTest::newRow("2,000,000 empty cells") << QStringList{"cells", "200000", "10", "<c/>"} << kCells;
    // One cell written over and over: only the last is kept, each is read.
    QTest::newRow("one cell 2,000,000 times")
        << QStringList{"cells", "2000000", "1", "<c r=\"B2\"><v>1</v></c>"} << kCells;
    QTest::newRow("ordinary workbook") << QStringList{"spread", "1000", "3"} << QStringLiteral("ok 999 rows");
    QTest::newRow("tool-written workbook, 10,000 cells")
        << QStringList{"shared", "1000", "10", "12"} << QStringLiteral("ok 1000 rows");
  }
  void workbooksCountedAsRead()
  {
    QFETCH(QStringList, workbook);
    QFETCH(QString, result);
    const QString File = ImportTest::RoomWorkbook(kFolder, QStringLiteral("gezaehlt.xlsx"), workbook);
    QVERIFY(!File.isEmpty());
    QVERIFY2(QFileInfo(File).size() < 1024 * 1024, qPrintable(QString::number(QFileInfo(File).size())));
    ReadCounted(File, true, result);
  }

  // The same for text files of millions of lines: each line counts as it
  // is read, a blank one too, and a line without an end as it grows.
  void textFilesCountedAsRead_data()
  {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("lowCaps");
    QTest::addColumn<QString>("result");
    // Below the size that the text cap refuses unread.
    QTest::newRow("9,000,000 blank lines") << QByteArray("\n") << 9'000'000 << true << kCells;
    QTest::newRow("10,000,000 blank lines, caps as delivered")
        << QByteArray("\r\n") << 10'000'000 << false
        << kRefused + QStringLiteral("Das Tabellenblatt ist zu gross: es hat mehr als 2000000 Zellen.");
    QTest::newRow("8,000,000 characters, no line end") << QByteArray("xxxxxxxx") << 1'000'000 << true << kText;
    QTest::newRow("ordinary text file") << QByteArray("Büro 1;12.5\r\n") << 1000 << true
                                        << QStringLiteral("ok 999 rows");
  }
  void textFilesCountedAsRead()
  {
    QFETCH(QByteArray, line);
    QFETCH(int, lines);
    QFETCH(bool, lowCaps);
    QFETCH(QString, result);
    const QString File = ImportTest::TextFile(kFolder, QStringLiteral("gezaehlt.txt"), line.repeated(lines));
    QVERIFY(!File.isEmpty());
    ReadCounted(File, lowCaps, result);
  }

  // Formula cells of an .xls whose result shows a date (LibreOffice wrote
  // the file from xls/formula-dates.fods): the dates by the cells' number
  // formats, custom and built-in; a formula number stays a number.
  void xlsFormulaDates()
  {
    TbfwRecordingMessageHandler Messages;
    TImportRaumbuch I;
    QCOMPARE(I.ReadFile(TraloTest::Fixture(QStringLiteral("xls/formula-dates.xls"))), irOK);
    QCOMPARE(I.SourceColumns(),
             (QStringList{"Raum", "Fläche", "Bezug", "Abnahme", "Reinigung ab", "Fläche doppelt"}));
    QCOMPARE(PreviewRows(I), (TRows{{"Büro 1", "12.5", "15.03.2024", "16.03.2024", "01.04.2024", "25"},
                                    {"Halle", "30", "31.12.1999", "01.01.2000", "01.12.1999", "60"}}));
    QCOMPARE(Column(I, "SourceBeispiel"),
             (QStringList{"Büro 1", "12.5", "15.03.2024", "16.03.2024", "01.04.2024", "25"}));
    QVERIFY(Messages.Questions.isEmpty());
  }

  void damagedWorkbooks()
  {
    const QByteArray Whole = TraloTest::ReadFile(FBooks.Xlsx);
    const QString Cut = TraloTest::NewSandboxFile(kFolder, QStringLiteral("cut.xlsx"));
    QVERIFY(TraloTest::WriteFile(Cut, Whole.left(Whole.size() / 2)));
    const QString Entity = ImportTest::OpenpyxlWorkbook(kFolder, QStringLiteral("entity.xlsx"), FBooks.OfficeXlsx);
    QVERIFY(!Entity.isEmpty());
    // 1,220 rows in columns A and XFD: a few cells, a range too large.
    const QString Wide = ImportTest::SpreadWorkbook(kFolder, QStringLiteral("wide.xlsx"), 1220, 16384);
    QVERIFY(!Wide.isEmpty());
    for (const QString &File : {Cut, Entity, Wide}) {
      TbfwRecordingMessageHandler Messages;
      TImportRaumbuch I;
      int Next = stepVorschau;
      bool Cancel = false;
      // The error is shown and the page may still change.
      I.PageChanging(stepWelcome, Next, true, Cancel, File);
      QVERIFY(!Cancel);
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions[0].DlgType, mtError);
      QVERIFY(Messages.Questions[0].Content.startsWith(QStringLiteral("Beim Öffnen der Datei ist ein Fehler aufgetreten\n")));
      QVERIFY(Messages.Questions[0].Content.size() > 60);
      QCOMPARE(I.qVorschau.RecordCount(), 0);
    }
  }

  void valueKinds_data()
  {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::newRow("integer") << "30" << int(idtInteger);
    QTest::newRow("signed") << "-7" << int(idtInteger);
    QTest::newRow("plus") << "+3" << int(idtInteger);
    QTest::newRow("beyond 32 bits") << "2147483648" << int(idtDecimal);
    QTest::newRow("decimal") << "12.5" << int(idtDecimal);
    QTest::newRow("leading point") << ".5" << int(idtDecimal);
    QTest::newRow("exponent") << "1.5e3" << int(idtDecimal);
    QTest::newRow("decimal comma") << "12,5" << int(idtText);
    QTest::newRow("thousands") << "1'250" << int(idtText);
    QTest::newRow("hex") << "$1F" << int(idtText);
    QTest::newRow("two points") << "1.2.3" << int(idtText);
    QTest::newRow("bare exponent") << "1e" << int(idtText);
    QTest::newRow("word") << "Büro" << int(idtText);
  }
  void valueKinds()
  {
    QFETCH(QString, value);
    QFETCH(int, kind);
    QCOMPARE(int(ImportValueKind(value)), kind);
  }

  // One column assigned to one destination: its kind, length and errors.
  void analyseColumn_data()
  {
    QTest::addColumn<int>("destination");
    QTest::addColumn<QByteArray>("values"); // lines after the header
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("error");
    const QString Flaeche =
        QStringLiteral("Die Spalte 'Fläche' enthält ungültige Zeichen und kann nicht als Kommazahl importiert werden.");
    QTest::newRow("areas pass") << int(idFlaeche) << QByteArray("12.5\n30\n\n") << 2 << 4 << QString();
    QTest::newRow("decimal comma") << int(idFlaeche) << QByteArray("12.5\n\"12,5\"\n") << 3 << 4 << Flaeche;
    QTest::newRow("thousands") << int(idFlaeche) << QByteArray("1'250\n") << 3 << 5 << Flaeche;
    QTest::newRow("empty column") << int(idFlaeche) << QByteArray("\"\"\n") << 0 << 0 << QString();
    QTest::newRow("text elsewhere") << int(idRaum) << QByteArray("\"12,5\"\n") << 3 << 4 << QString();
    QTest::newRow("number of 10") << int(idRaumNr) << QByteArray("1234567890\n") << 1 << 10 << QString();
    QTest::newRow("number of 11") << int(idRaumNr) << QByteArray("12345678901\n") << 2 << 11
                                  << QStringLiteral("Die Spalte 'Raum (Nummer)' enthält Werte mit mehr als 10 Zeichen.");
    QTest::newRow("plan of 51") << int(idDispo) << QByteArray(51, 'p') << 3 << 51
                                << QStringLiteral("Die Spalte 'Intervall/Dispositionsplan' enthält Werte mit mehr als "
                                                  "50 Zeichen.");
    QTest::newRow("name of 101") << int(idGebaeude) << QByteArray(101, 'g') << 3 << 101
                                 << QStringLiteral("Die Spalte 'Gebäude' enthält Werte mit mehr als 100 Zeichen.");
  }
  void analyseColumn()
  {
    QFETCH(int, destination);
    QFETCH(QByteArray, values);
    QFETCH(int, dataType);
    QFETCH(int, maxLength);
    QFETCH(QString, error);
    const QString File = Csv(QStringLiteral("analyse.csv"), "Quelle,Raum\n" + values.replace('\n', ",R\n") + ",R\n");
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    QCOMPARE(R.Import.ReadFile(File), irOK);
    R.Import.SetDestination(0, destination);
    int Next = stepUmwandlung;
    bool Cancel = false;
    R.Import.PageChanging(stepFelder, Next, true, Cancel, File);
    QCOMPARE(Column(R.Import, "DataType").first(), QString::number(dataType));
    QCOMPARE(Column(R.Import, "MaxLength").first(), QString::number(maxLength));
    QCOMPARE(Cancel, !error.isEmpty());
    if (error.isEmpty()) {
      QVERIFY(Messages.Questions.isEmpty());
      return;
    }
    QCOMPARE(R.Import.Errors(), QStringList{error});
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content,
             QStringLiteral("Beim Analysieren der Daten sind Fehler aufgetreten: \n\n- ") + error);
  }

  void conversionTables()
  {
    const QString File = Csv(QStringLiteral("conv.csv"),
                             "Raum,Bodenbelag,Intervall/Dispositionsplan,Reinigungsgruppe\n"
                             "A,Teppich,täglich,Büro\n"
                             "B,teppich,Monatlich,2\n"
                             "C,,,büro\n"
                             "D,Plättli,MONATLICH,1\n"
                             "E,PLÄTTLI,,Neu\n"
                             "F,,,NEU\n");
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    QCOMPARE(R.Import.ReadFile(File), irOK);
    QCOMPARE(Column(R.Import, "FkDestinationIndex"), (QStringList{"60", "101", "102", "104"}));
    int Next = stepUmwandlung;
    bool Cancel = false;
    R.Import.PageChanging(stepFelder, Next, true, Cancel, File);
    QVERIFY(!Cancel);
    QCOMPARE(Next, int(stepUmwandlung));
    QVERIFY(R.Import.HasConversions());
    // One row per value without regard to case; empty values make none.
    QCOMPARE(Conversions(R.Import.qBodenbelag), (QStringList{"Teppich=31", "Plättli=-"}));
    QCOMPARE(Conversions(R.Import.qDispo), (QStringList{"täglich=21", "Monatlich=-"}));
    // By name, by number ("2" finds "02"), by name again, then by number.
    QCOMPARE(Conversions(R.Import.qRG), (QStringList{"Büro=41", "2=42", "1=41", "Neu=-"}));
    QVERIFY(R.Import.RGByNumber());
    // Back from the last page comes to the conversions.
    Next = stepUmwandlung;
    R.Import.PageChanging(stepFinish, Next, false, Cancel, File);
    QCOMPARE(Next, int(stepUmwandlung));

    // Without lookup columns the conversions are skipped both ways.
    for (int C = 1; C < 4; ++C)
      R.Import.SetDestination(C, 0);
    Next = stepUmwandlung;
    R.Import.PageChanging(stepFelder, Next, true, Cancel, File);
    QCOMPARE(Next, int(stepFinish));
    QVERIFY(!R.Import.HasConversions());
    Next = stepUmwandlung;
    R.Import.PageChanging(stepFinish, Next, false, Cancel, File);
    QCOMPARE(Next, int(stepFelder));
    QVERIFY(Messages.Questions.isEmpty());
  }

  void summary()
  {
    const QString File = Csv(QStringLiteral("summary.csv"),
                             "Raum,Fläche,Notiz,Bodenbelag,Intervall/Dispositionsplan\n"
                             "A,12.5,x,Teppich,Täglich\n"
                             "B,30,,Plättli,Monatlich\n");
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    QCOMPARE(R.Import.ReadFile(File), irOK);
    QVERIFY(R.Import.AnalyseData());
    const QStringList Expected{
        QStringLiteral("Importieren:"),
        QStringLiteral("Datei: ") + File,
        QStringLiteral("Datensätze: 2"),
        QStringLiteral("Spalten:"),
        QStringLiteral("- Raum > Raum"),
        QStringLiteral("- Fläche > Fläche"),
        QStringLiteral("- Notiz > (Nicht importieren)"),
        QStringLiteral("- Bodenbelag > Bodenbelag"),
        QStringLiteral("- Intervall/Dispositionsplan > Intervall/Dispositionsplan"),
        QStringLiteral("Umwandlung Dispositionsplan/Intervalle:"),
        QStringLiteral("- Täglich > Täglich"),
        QStringLiteral("- Monatlich > (Wird erstellt)"),
        QStringLiteral("Umwandlung Bodenbelag:"),
        QStringLiteral("- Teppich > Teppich"),
        QStringLiteral("- Plättli > (Wird erstellt)"),
    };
    QCOMPARE(R.Import.FillSummary(), Expected);
  }

  void canFinish()
  {
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    // Only the root: no question.
    QVERIFY(R.Import.CanFinish());
    QVERIFY(Messages.Questions.isEmpty());
    R.Book.AppendRecord({QVariant(), 1, 15});
    Messages.AddAnswer(mrNo);
    QVERIFY(!R.Import.CanFinish());
    Messages.AddAnswer(mrYes);
    QVERIFY(R.Import.CanFinish());
    QCOMPARE(Messages.Questions.size(), 2);
    QCOMPARE(Messages.Questions[0].Content,
             QStringLiteral("Das gesamte Raumbuch wird beim Importieren gelöscht. Wollen Sie wirklich fortfahren?"));
    QCOMPARE(Messages.Questions[0].DlgType, mtConfirmation);
    QCOMPARE(Messages.Questions[0].DefaultResult, mrNo); // Return keeps the room book
  }

  void rebuildTree()
  {
    const QString File = Csv(QStringLiteral("tree.csv"),
                             "Gebäude,Stockwerk,Stockwerk (Nummer),Raum,Raum (Nummer),Fläche,Bodenbelag,"
                             "Intervall/Dispositionsplan,Reinigungsgruppe\n"
                             "Haus A,EG,0,Büro,1.01,12.5,Teppich,Täglich,Büro\n"
                             "Haus A,EG,0,WC,1.02,30,Plättli,,Neu\n"
                             "Haus A,OG,1,Gang,2.01,,,Monatlich,neu\n"
                             "Haus B,OG,1,Lager,3.01,7,plättli,monatlich,2\n");
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    // An old book below the root goes.
    R.Book.AppendRecord({QVariant(), 1, 10});
    R.Book.AppendRecord({QVariant(), 2, 15});
    QCOMPARE(R.Import.ReadFile(File), irOK);
    QVERIFY(R.Import.AnalyseData());
    QList<int> Progress;
    R.Import.OnProgress = [&](int APosition, int AMax) {
      QCOMPARE(AMax, 4);
      Progress << APosition;
    };
    QVERIFY(R.Import.DoFinish());
    QCOMPARE(Progress, (QList<int>{0, 1, 2, 3, 4}));
    // The floor is driven by its number; a building break breaks the floor.
    QCOMPARE(Tree(R.Book), (QStringList{">1:0:Raumbuch::", // the root
                                        "1>4:10:Haus A::1", "4>5:12:EG:0:1", "5>6:15:Büro:1.01:1",
                                        "5>7:15:WC:1.02:2", "4>8:12:OG:1:3", "8>9:15:Gang:2.01:3",
                                        "1>10:10:Haus B::4", "10>11:12:OG:1:4", "11>12:15:Lager:3.01:4"}));
    // Lookups: created once per value, with the contract and their keys.
    QCOMPARE(Conversions(R.Import.qBodenbelag), (QStringList{"Teppich=31", "Plättli=32"}));
    QCOMPARE(Conversions(R.Import.qDispo), (QStringList{"Täglich=21", "Monatlich=23"}));
    QCOMPARE(Conversions(R.Import.qRG), (QStringList{"Büro=41", "Neu=44", "2=42"}));
    QVERIFY(R.Belag.Locate(QStringLiteral("obtID"), 32));
    QCOMPARE(R.Belag.FieldByName(QStringLiteral("obtBezeichnung")).AsString(), QStringLiteral("Plättli"));
    QCOMPARE(R.Belag.FieldByName(QStringLiteral("obtFkBelagstyp")).AsInteger(), 1);
    QCOMPARE(R.Belag.FieldByName(QStringLiteral("obtFkObjektVertrag")).AsInteger(), 12);
    QVERIFY(R.Dispo.Locate(QStringLiteral("ObjektDispositionsplanID"), 23));
    QCOMPARE(R.Dispo.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("MONAT"));
    QCOMPARE(R.Dispo.FieldByName(QStringLiteral("FkObjektVertrag")).AsInteger(), 12);
    QVERIFY(R.RG.Locate(QStringLiteral("orgID"), 44));
    QCOMPARE(R.RG.FieldByName(QStringLiteral("orgNr")).AsString(), QStringLiteral("I008")); // after I007
    QCOMPARE(R.RG.FieldByName(QStringLiteral("orgBezeichnung")).AsString(), QStringLiteral("Neu"));
    // The rooms' values.
    QVERIFY(R.Book.Locate(QStringLiteral("treeID"), 6));
    QCOMPARE(R.Book.FieldByName(QStringLiteral("Flaeche")).AsFloat(), 12.5);
    QCOMPARE(R.Book.FieldByName(QStringLiteral("FkAufwandBerechnungsart")).AsInteger(), 2);
    QCOMPARE(R.Book.FieldByName(QStringLiteral("FkObjektVertragBodenbelag")).AsInteger(), 31);
    QCOMPARE(R.Book.FieldByName(QStringLiteral("FkObjektDispositionsplan")).AsInteger(), 21);
    QCOMPARE(R.Book.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).AsInteger(), 41);
    QVERIFY(R.Book.Locate(QStringLiteral("treeID"), 9));
    QVERIFY(R.Book.FieldByName(QStringLiteral("Flaeche")).IsNull());
    QVERIFY(R.Book.FieldByName(QStringLiteral("FkObjektVertragBodenbelag")).IsNull());
    QCOMPARE(R.Book.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).AsInteger(), 44);
    QVERIFY(R.Book.Locate(QStringLiteral("treeID"), 12));
    QCOMPARE(R.Book.FieldByName(QStringLiteral("FkObjektVertragBodenbelag")).AsInteger(), 32);
    QCOMPARE(R.Book.FieldByName(QStringLiteral("FkObjektDispositionsplan")).AsInteger(), 23);
    QCOMPARE(R.Book.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).AsInteger(), 42);
    QVERIFY(Messages.Questions.isEmpty());
  }

  void roomsBelowTheRoot()
  {
    const QString File = Csv(QStringLiteral("rooms.csv"), "Raum,Fläche\nBüro,12\nWC,3.5\n");
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    QCOMPARE(R.Import.ReadFile(File), irOK);
    QVERIFY(R.Import.AnalyseData());
    QVERIFY(R.Import.DoFinish());
    QCOMPARE(Tree(R.Book), (QStringList{">1:0:Raumbuch::", "1>2:15:Büro::1", "1>3:15:WC::2"}));
  }

  void importNumbers_data()
  {
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("next");
    QTest::newRow("none") << QStringList{"1", "A7"} << "I001";
    QTest::newRow("after I999") << QStringList{"I999", "I998"} << "I1000";
    QTest::newRow("after I1000") << QStringList{"I999", "I1000"} << "I1001";
    QTest::newRow("not a number") << QStringList{"Ix"} << "I002";
  }
  void importNumbers()
  {
    QFETCH(QStringList, numbers);
    ImportTest::TRaumbuch R;
    R.RG.EmptyTable();
    for (const QString &N : numbers)
      R.RG.AppendRecord({QVariant(), 12, N, N});
    QTEST(R.Import.NextImportNumber(), "next");
  }
};

TRALO_TEST(ImportRaumbuch)
#include "tst_ImportRaumbuch.moc"
