#pragma once
// Files for the room-data import tests, made at test time: text files by
// Python (iconv for Windows-1252 and UTF-16), the room-list workbook by
// openpyxl (tests/fixtures/room_workbook.py), turned into .xls and re-saved
// as .xlsx by LibreOffice headless.
#include "TraloTest.h"

#include "platform/os/osRegistry.h"

#include <QDir>
#include <QFileInfo>

namespace ImportTest {

// Writes ABytes (UTF-8) into AFolder/AName, converted by iconv into
// AEncoding unless that is empty; the path, empty when it failed.
inline QString TextFile(const QString &AFolder, const QString &AName, const QByteArray &AUtf8,
                        const QString &AEncoding = QString())
{
  const QString File = TraloTest::NewSandboxFile(AFolder, AName);
  QByteArray Bytes = AUtf8;
  if (!AEncoding.isEmpty()) {
    QByteArray Out, Err;
    if (TraloTest::RunProgram(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                        QStringLiteral("-t"), AEncoding},
                              &Out, &Err, AUtf8) != 0) {
      qWarning("iconv: %s", Err.constData());
      return QString();
    }
    Bytes = Out;
  }
  return TraloTest::WriteFile(File, Bytes) ? File : QString();
}

// The workbooks of one folder: openpyxl's .xlsx, LibreOffice's .xls made
// from it, and LibreOffice's .xlsx made from that .xls.
struct TWorkbooks
{
  QString Xlsx, Xls, OfficeXlsx, Error;
};

// room_workbook.py writes AName in AFolder with AArgs after the file name;
// the file's path, empty when that failed.
inline QString RoomWorkbook(const QString &AFolder, const QString &AName, const QStringList &AArgs)
{
  const QString File = TraloTest::NewSandboxFile(AFolder, AName);
  QByteArray Err;
  if (TraloTest::RunProgram(TraloTest::Python3(),
                            QStringList{TraloTest::Fixture(QStringLiteral("room_workbook.py")), File} + AArgs, nullptr,
                            &Err) != 0) {
    qWarning("room_workbook.py: %s", Err.constData());
    return QString();
  }
  return File;
}

// With ASource: that workbook with an entity declared in its shared strings.
inline QString OpenpyxlWorkbook(const QString &AFolder, const QString &AName, const QString &ASource = QString())
{
  return RoomWorkbook(AFolder, AName,
                      ASource.isEmpty() ? QStringList() : QStringList{QStringLiteral("entity"), ASource});
}

// One sheet whose ARows rows hold a value in column A and in column AColumn
// (1-based): few cells, a wide used range.
inline QString SpreadWorkbook(const QString &AFolder, const QString &AName, int ARows, int AColumn)
{
  return RoomWorkbook(AFolder, AName,
                      {QStringLiteral("spread"), QString::number(ARows), QString::number(AColumn)});
}

// Caps of the import ("import-maxcells", ...) in the settings of the
// program's key, where the probe reads them under the program's identity;
// removed again with the object.
class TImportCaps
{
public:
  ~TImportCaps()
  {
    for (const QString &Name : std::as_const(FNames))
      Write(Name, QString());
  }
  void Set(const QString &AName, qint64 AValue)
  {
    FNames << AName;
    Write(AName, QString::number(AValue));
  }

private:
  static void Write(const QString &AName, const QString &AValue)
  {
    TRegistry Reg(HKEY_CURRENT_USER);
    QVERIFY(Reg.OpenKey(QStringLiteral("\\Software\\Tralo Software AG\\Tralo Calculation\\4.0"), true));
    if (AValue.isEmpty())
      Reg.DeleteValue(AName);
    else
      Reg.WriteString(AName, AValue);
  }

  QStringList FNames;
};

inline TWorkbooks MakeWorkbooks(const QString &AFolder)
{
  TWorkbooks W;
  W.Xlsx = OpenpyxlWorkbook(AFolder, QStringLiteral("raeume.xlsx"));
  if (W.Xlsx.isEmpty()) {
    W.Error = QStringLiteral("openpyxl failed");
    return W;
  }
  W.Xls = TraloTest::OfficeConvert(W.Xlsx, QStringLiteral("xls"), TraloTest::SandboxFolder(AFolder), W.Error);
  if (W.Xls.isEmpty())
    return W;
  W.OfficeXlsx = TraloTest::OfficeConvert(W.Xls, QStringLiteral("xlsx"),
                                          TraloTest::SandboxFolder(AFolder + QStringLiteral("/office")), W.Error);
  return W;
}

// xlsx2csv's rows of one sheet: dates as dd.MM.yyyy, Booleans as 1/0,
// empty rows left out, trailing empty cells cut.
inline QList<QStringList> Xlsx2csvRows(const QString &AFile, const QString &ASheet, QString &AError)
{
  QByteArray Out, Err;
  const int Rc = TraloTest::RunProgram(QStringLiteral("xlsx2csv"),
                                       {QStringLiteral("-d"), QStringLiteral("tab"), QStringLiteral("-i"),
                                        QStringLiteral("-f"), QStringLiteral("%d.%m.%Y"), QStringLiteral("-n"), ASheet,
                                        AFile},
                                       &Out, &Err);
  QList<QStringList> Rows;
  if (Rc != 0) {
    AError = QString::fromUtf8(Err);
    return Rows;
  }
  for (const QString &Line : QString::fromUtf8(Out).split(QLatin1Char('\n'))) {
    QString L = Line;
    L.remove(QLatin1Char('\r'));
    QStringList Cells = L.split(QLatin1Char('\t'));
    for (QString &C : Cells)
      if (C == QLatin1String("TRUE"))
        C = QStringLiteral("1");
      else if (C == QLatin1String("FALSE"))
        C = QStringLiteral("0");
    while (!Cells.isEmpty() && Cells.last().isEmpty())
      Cells.removeLast();
    if (!Cells.isEmpty())
      Rows.append(Cells);
  }
  return Rows;
}

// The same cut applied to our rows.
inline QList<QStringList> CutRows(QList<QStringList> ARows)
{
  QList<QStringList> Result;
  for (QStringList R : ARows) {
    while (!R.isEmpty() && R.last().isEmpty())
      R.removeLast();
    if (!R.isEmpty())
      Result.append(R);
  }
  return Result;
}

} // namespace ImportTest

#include "ImportRaumbuchFixture.h"

namespace ImportTest {

// The conversion rows as "value=id" ("value=-" without an id).
inline QStringList Conversions(TMemTable &ATable)
{
  QStringList L;
  for (TBookmark B : ATable.AllRecords())
    L << ATable.RecordString(B, 1) + QLatin1Char('=') +
             (ATable.RecordIsNull(B, 2) ? QStringLiteral("-") : QString::number(ATable.RecordInt(B, 2)));
  return L;
}

// The room book as "parent>id:Art:Bezeichnung:Nr:Position" lines in table order.
inline QStringList Tree(TDataSet &ABook)
{
  QStringList L;
  for (TBookmark B : ABook.AllRecords()) {
    auto V = [&](const char *F) { return ABook.RecordValue(B, ABook.FieldByName(QLatin1String(F)).Index()).toString(); };
    L << V("treeParent") + QLatin1Char('>') + V("treeID") + QLatin1Char(':') + V("FkArt") + QLatin1Char(':') +
             V("Bezeichnung") + QLatin1Char(':') + V("Nr") + QLatin1Char(':') + V("Position");
  }
  return L;
}

} // namespace ImportTest
