// The workbook reader of the room-data import against files that openpyxl
// and LibreOffice wrote, judged by xlsx2csv; damaged, hostile and oversized
// workbooks.
#include "TraloTest.h"

#include "calculation/uImportSheetReader.h"
#include "calculation/uXlsCellExtras.h"
#include "tests/calculation/ImportTestSupport.h"

#include <QtEndian>

namespace {

const QString kFolder = QStringLiteral("importsheet");
// Reading a refused workbook, Qt and the process included, stays below this.
constexpr qint64 kMaxPeakKB = 100 * 1024;

// AXls with every sheet's DIMENSIONS record (found in the file's bytes)
// declaring ARows x AColumns.
QString DeclaringXls(const QString &AXls, const QString &AName, quint32 ARows, quint16 AColumns)
{
  QByteArray Bytes = TraloTest::ReadFile(AXls);
  int Patched = 0;
  for (qsizetype At = Bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4)); At >= 0;
       At = Bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4), At + 1)) {
    for (int I = 0; I < 4; ++I)
      Bytes[At + 8 + I] = char(ARows >> (8 * I));
    Bytes[At + 14] = char(AColumns & 0xFF);
    Bytes[At + 15] = char(AColumns >> 8);
    ++Patched;
  }
  const QString File = TraloTest::NewSandboxFile(kFolder, AName);
  return Patched > 0 && TraloTest::WriteFile(File, Bytes) ? File : QString();
}

// AXls with its SST record declaring ACount shared texts. The record is
// found by its shape: type 0x00FC, then totals that fit the small workbook.
QString DeclaringSharedTexts(const QString &AXls, const QString &AName, quint32 ACount)
{
  QByteArray Bytes = TraloTest::ReadFile(AXls);
  auto U32 = [&Bytes](qsizetype AAt) { return qFromLittleEndian<quint32>(Bytes.constData() + AAt); };
  QList<qsizetype> Found;
  for (qsizetype At = Bytes.indexOf(QByteArray("\xFC\x00", 2)); At >= 0 && At + 12 <= Bytes.size();
       At = Bytes.indexOf(QByteArray("\xFC\x00", 2), At + 1))
    if (qFromLittleEndian<quint16>(Bytes.constData() + At + 2) >= 8 && U32(At + 8) > 0 && U32(At + 8) <= U32(At + 4) &&
        U32(At + 4) < 1000)
      Found << At;
  if (Found.size() != 1)
    return QString();
  qToLittleEndian<quint32>(ACount, Bytes.data() + Found.first() + 8);
  const QString File = TraloTest::NewSandboxFile(kFolder, AName);
  return TraloTest::WriteFile(File, Bytes) ? File : QString();
}

// AXlsx written again with its parts stored, not deflated, and the one
// place of AOld in its bytes changed to ANew: the part that holds it fails
// its CRC.
QString ChangedStoredXlsx(const QString &AXlsx, const QString &AName, const QString &AOld, const QString &ANew)
{
  const QString File = TraloTest::NewSandboxFile(kFolder, AName);
  const char *Script = "import sys, zipfile\n"
                       "src, out, old, new = sys.argv[1], sys.argv[2], sys.argv[3].encode(), sys.argv[4].encode()\n"
                       "with zipfile.ZipFile(src) as z:\n"
                       "    parts = [(i.filename, z.read(i)) for i in z.infolist()]\n"
                       "with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as z:\n"
                       "    for name, data in parts:\n"
                       "        z.writestr(name, data)\n"
                       "data = open(out, 'rb').read()\n"
                       "assert data.count(old) == 1\n"
                       "open(out, 'wb').write(data.replace(old, new))\n";
  QByteArray Err;
  if (TraloTest::RunProgram(TraloTest::Python3(),
                            {QStringLiteral("-c"), QString::fromLatin1(Script), AXlsx, File, AOld, ANew}, nullptr,
                            &Err) != 0) {
    qWarning("%s", Err.constData());
    return QString();
  }
  return File;
}

} // namespace

class ImportSheetReader : public QObject
{
  Q_OBJECT

  ImportTest::TWorkbooks FBooks;

private Q_SLOTS:
  void initTestCase()
  {
    FBooks = ImportTest::MakeWorkbooks(kFolder);
    QVERIFY2(!FBooks.OfficeXlsx.isEmpty(), qPrintable(FBooks.Error));
  }

  void sheetsInTabOrder_data()
  {
    QTest::addColumn<QString>("file");
    QTest::newRow("openpyxl xlsx") << FBooks.Xlsx;
    QTest::newRow("LibreOffice xls") << FBooks.Xls;
    QTest::newRow("LibreOffice xlsx") << FBooks.OfficeXlsx;
  }
  void sheetsInTabOrder()
  {
    QFETCH(QString, file);
    TImportSheetReader R;
    QVERIFY2(R.Open(file), qPrintable(R.LastError()));
    QCOMPARE(R.SheetNames(), (QStringList{QStringLiteral("Übersicht"), QStringLiteral("Räume 2"),
                                          QStringLiteral("Leer")}));
    QList<QStringList> Rows;
    // The used range starts at the first cell with a value.
    QVERIFY(R.ReadSheet(0, Rows));
    QCOMPARE(Rows, (QList<QStringList>{{QStringLiteral("Raumliste")}}));
    QVERIFY(R.ReadSheet(2, Rows));
    QVERIFY(Rows.isEmpty());
    QVERIFY(!R.ReadSheet(3, Rows));
  }

  // Every cell as xlsx2csv reads it; the .xls against LibreOffice's .xlsx of it.
  void cellsAsXlsx2csv_data()
  {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("judged");
    QTest::newRow("openpyxl xlsx") << FBooks.Xlsx << FBooks.Xlsx;
    QTest::newRow("LibreOffice xlsx") << FBooks.OfficeXlsx << FBooks.OfficeXlsx;
    QTest::newRow("LibreOffice xls") << FBooks.Xls << FBooks.OfficeXlsx;
  }
  void cellsAsXlsx2csv()
  {
    QFETCH(QString, file);
    QFETCH(QString, judged);
    TImportSheetReader R;
    QVERIFY2(R.Open(file), qPrintable(R.LastError()));
    for (int I = 0; I < R.SheetNames().size(); ++I) {
      QList<QStringList> Rows;
      QVERIFY2(R.ReadSheet(I, Rows), qPrintable(R.LastError()));
      QString Error;
      QList<QStringList> Expected = ImportTest::Xlsx2csvRows(judged, R.SheetNames()[I], Error);
      QVERIFY2(Error.isEmpty(), qPrintable(Error));
      // xlsx2csv starts every row in column A; ours start at the used range.
      if (I == 0)
        for (QStringList &Row : Expected)
          Row.removeFirst();
      QCOMPARE(ImportTest::CutRows(Rows), Expected);
    }
  }

  void knownTexts()
  {
    TImportSheetReader R;
    QVERIFY(R.Open(FBooks.OfficeXlsx));
    QList<QStringList> Rows;
    QVERIFY(R.ReadSheet(1, Rows));
    // Header, four rooms: the empty row is no row; every row as wide as the range.
    QCOMPARE(Rows.size(), 5);
    for (const QStringList &Row : Rows)
      QCOMPARE(Row.size(), 10);
    QCOMPARE(Rows[0][3], QString());
    QCOMPARE(Rows[1], (QStringList{QStringLiteral("Haus A"), QStringLiteral("EG"), QStringLiteral("Büro 1"),
                                   QStringLiteral("x"), QStringLiteral("12.5"), QStringLiteral("Teppich"),
                                   QStringLiteral("Büro"), QStringLiteral("05.03.2024"), QStringLiteral("1"),
                                   QStringLiteral("25")}));
    QCOMPARE(Rows[2][4], QStringLiteral("30"));
    QCOMPARE(Rows[2][7], QStringLiteral("31.12.1999"));
    QCOMPARE(Rows[2][8], QStringLiteral("0"));
    QCOMPARE(Rows[3][2], QStringLiteral("Halle ")); // as stored
    QCOMPARE(Rows[3][4], QStringLiteral("1234.75"));
    QCOMPARE(Rows[4][4], QStringLiteral("-0.125"));
    QCOMPARE(Rows[4][9], QStringLiteral("123456789012"));
  }

  void numberTexts_data()
  {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal") << 12.5 << QStringLiteral("12.5");
    QTest::newRow("integer") << 30.0 << QStringLiteral("30");
    QTest::newRow("15 digits") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("negative") << -1234.75 << QStringLiteral("-1234.75");
    QTest::newRow("zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("large") << 123456789012345.0 << QStringLiteral("123456789012345");
  }
  void numberTexts()
  {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(TImportSheetReader::NumberText(value), text);
  }

  void damagedAndHostileFiles()
  {
    // A truncated workbook.
    const QByteArray Whole = TraloTest::ReadFile(FBooks.Xlsx);
    const QString Cut = TraloTest::NewSandboxFile(kFolder, QStringLiteral("cut.xlsx"));
    QVERIFY(TraloTest::WriteFile(Cut, Whole.left(Whole.size() / 2)));
    TImportSheetReader R;
    QVERIFY(!R.Open(Cut));
    QVERIFY(!R.LastError().isEmpty());
    QVERIFY(R.SheetNames().isEmpty());

    // Shared strings that declare an entity are not read at all.
    const QString Entity = ImportTest::OpenpyxlWorkbook(kFolder, QStringLiteral("entity.xlsx"), FBooks.OfficeXlsx);
    QVERIFY(!Entity.isEmpty());
    QVERIFY(!R.Open(Entity));
    QVERIFY2(R.LastError().contains(QLatin1String("DTD")), qPrintable(R.LastError()));

    // A part above the limit is refused before it is read.
    R.SetMaxPartSize(64);
    QVERIFY(!R.Open(FBooks.Xlsx));
    QVERIFY(!R.LastError().isEmpty());

    // Not a workbook at all.
    const QString Text = TraloTest::NewSandboxFile(kFolder, QStringLiteral("text.xls"));
    QVERIFY(TraloTest::WriteFile(Text, "Raum;Fläche\n"));
    TImportSheetReader X;
    QVERIFY(!X.Open(Text));
    QVERIFY(!X.LastError().isEmpty());
    QVERIFY(!X.Open(TraloTest::SandboxFolder(kFolder) + QStringLiteral("/missing.xlsx")));
  }

  // A few cells far apart, or a sheet of an .xls that declares a huge range:
  // refused with the reason before the range is allocated, here and in a
  // process of its own that stays small.
  void oversizedRangesAreRefused_data()
  {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    const QString Columns = QStringLiteral("Das Tabellenblatt ist zu gross: es hat mehr als 1024 Spalten.");
    const QString Cells = QStringLiteral("Das Tabellenblatt ist zu gross: es hat mehr als 2000000 Zellen.");
    QTest::newRow("xlsx: 1,220 rows in columns A and XFD")
        << ImportTest::SpreadWorkbook(kFolder, QStringLiteral("xfd.xlsx"), 1220, 16384) << Columns;
    QTest::newRow("xlsx: 2,100 rows in columns A and ALL")
        << ImportTest::SpreadWorkbook(kFolder, QStringLiteral("all.xlsx"), 2100, 1000) << Cells;
    QTest::newRow("xls declaring 65,536 x 256")
        << DeclaringXls(FBooks.Xls, QStringLiteral("declares-full.xls"), 65536, 256) << Cells;
    QTest::newRow("xls declaring 4,000,000 x 16")
        << DeclaringXls(FBooks.Xls, QStringLiteral("declares-rows.xls"), 4000000, 16) << Cells;
    QTest::newRow("xls declaring 10 x 5,000")
        << DeclaringXls(FBooks.Xls, QStringLiteral("declares-columns.xls"), 10, 5000) << Columns;
    // FreeXL would make a slot for each as it opens the file.
    QTest::newRow("xls declaring 30,000,000 shared texts")
        << DeclaringSharedTexts(FBooks.Xls, QStringLiteral("declares-texts.xls"), 30'000'000)
        << "Das Tabellenblatt ist zu gross: seine Arbeitsmappe hat mehr als 2000000 gemeinsam genutzte Texte.";
  }
  void oversizedRangesAreRefused()
  {
    QFETCH(QString, file);
    QFETCH(QString, error);
    QVERIFY(!file.isEmpty());
    const TraloTest::TChildRun Run =
        TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE), {QStringLiteral("workbook"), file});
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    QCOMPARE(QString::fromUtf8(Run.Out).trimmed(), QStringLiteral("refused ") + error);
    QVERIFY2(Run.PeakKB < kMaxPeakKB, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));

    // An .xls is refused as it opens, an .xlsx as its sheet is read.
    TImportSheetReader R;
    if (R.Open(file)) {
      QList<QStringList> Rows{{QStringLiteral("alt")}};
      QVERIFY(!R.ReadSheet(0, Rows));
      QVERIFY(Rows.isEmpty());
    }
    QCOMPARE(R.LastError(), error);
  }

  // Parts are parsed as they come out of the archive, and the archive's
  // checks still come last: a part whose bytes were changed is refused
  // with its CRC, the shared texts as the workbook opens, a sheet as it is
  // read; nothing of it is kept.
  void damagedPartsAreRefused()
  {
    const QString Texts = ChangedStoredXlsx(FBooks.OfficeXlsx, QStringLiteral("texts-crc.xlsx"),
                                            QStringLiteral("Raumliste"), QStringLiteral("Raumlistf"));
    QVERIFY(!Texts.isEmpty());
    TImportSheetReader R;
    QVERIFY(!R.Open(Texts));
    QVERIFY2(R.LastError().startsWith(QLatin1String("Fehlerhafter Eintrag xl/sharedStrings.xml: ")) &&
                 R.LastError().contains(QLatin1String("CRC")),
             qPrintable(R.LastError()));
    QVERIFY(R.SheetNames().isEmpty());

    // openpyxl writes the texts into the sheets.
    const QString Sheet = ChangedStoredXlsx(FBooks.Xlsx, QStringLiteral("sheet-crc.xlsx"), QStringLiteral("Raumliste"),
                                            QStringLiteral("Raumlistf"));
    QVERIFY(!Sheet.isEmpty());
    QVERIFY2(R.Open(Sheet), qPrintable(R.LastError()));
    QList<QStringList> Rows{{QStringLiteral("alt")}};
    QVERIFY(!R.ReadSheet(0, Rows));
    QVERIFY2(R.LastError().startsWith(QLatin1String("Fehlerhafter Eintrag xl/worksheets/sheet1.xml: ")) &&
                 R.LastError().contains(QLatin1String("CRC")),
             qPrintable(R.LastError()));
    QVERIFY(Rows.isEmpty());
    // The other sheets are whole.
    QVERIFY2(R.ReadSheet(1, Rows), qPrintable(R.LastError()));
    QCOMPARE(Rows.size(), 5);
  }

  // A changed .xls on which FreeXL 1.0.6 writes outside a buffer (found by
  // fuzzing): it reads in a child process, so this process goes on, with an
  // error or with what could be read.
  void workbookThatUpsetsFreeXL()
  {
    const QByteArray Bytes =
        QByteArray::fromBase64(TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("xls/freexl-upset.xls.b64"))));
    QVERIFY(Bytes.size() > 5000);
    const QString File = TraloTest::NewSandboxFile(kFolder, QStringLiteral("upset.xls"));
    QVERIFY(TraloTest::WriteFile(File, Bytes));
    TImportSheetReader R;
    if (!R.Open(File)) {
      QVERIFY(!R.LastError().isEmpty());
      return;
    }
    for (int I = 0; I < R.SheetNames().size(); ++I) {
      QList<QStringList> Rows;
      if (!R.ReadSheet(I, Rows))
        QVERIFY(!R.LastError().isEmpty());
    }
  }

  // The .xls records FreeXL leaves out come from a compound file read here:
  // damaged ones give an error or fewer cells, never a wild read.
  void damagedXlsRecords()
  {
    QHash<quint32, QString> Cells;
    QString Error;
    QVERIFY(ReadXlsCellExtras(FBooks.Xls, QStringLiteral("Räume 2"), Cells, Error, &TImportSheetReader::NumberText));
    QCOMPARE(Cells.value(1 << 16 | 8), QStringLiteral("1"));  // I2: TRUE
    QCOMPARE(Cells.value(1 << 16 | 9), QStringLiteral("25")); // J2: =E2*2
    QCOMPARE(Cells.value(3 << 16 | 8), QStringLiteral("0"));  // I4: FALSE

    const QByteArray Whole = TraloTest::ReadFile(FBooks.Xls);
    const QString File = TraloTest::NewSandboxFile(kFolder, QStringLiteral("mutated.xls"));
    QVERIFY(TraloTest::WriteFile(File, Whole.left(Whole.size() / 3)));
    QVERIFY(!ReadXlsCellExtras(File, QStringLiteral("Räume 2"), Cells, Error, &TImportSheetReader::NumberText));
    QVERIFY(!Error.isEmpty());
    // Bytes changed all over the file: every run ends.
    quint32 Seed = 12345;
    for (int Run = 0; Run < 300; ++Run) {
      QByteArray Bytes = Whole;
      for (int I = 0; I < 8; ++I) {
        Seed = Seed * 1103515245u + 12345u;
        const int At = int((Seed >> 8) % quint32(Run < 100 ? 512 : Bytes.size()));
        Bytes[At] = char(Seed >> 24);
      }
      QVERIFY(TraloTest::WriteFile(File, Bytes));
      ReadXlsCellExtras(File, QStringLiteral("Räume 2"), Cells, Error, &TImportSheetReader::NumberText);
    }
  }
};

TRALO_TEST(ImportSheetReader)
#include "tst_ImportSheetReader.moc"
