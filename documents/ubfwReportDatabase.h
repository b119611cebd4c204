#pragma once
// The report store: an SQLite file with the table tItem that holds the
// program's report folders and templates. The common store lies beside
// the program ("TraloCalculation.qrep") and is delivered with it; a private
// store may be set besides. Readers walk Items or find a report by its
// GUID; a store that cannot be opened is inactive and reads as empty.
// A store may come from outside, so a read-only one is opened as a file
// nobody writes (no journal or lock files appear), and refused when it
// holds views or triggers or is larger than any real store; all its items
// are read when it opens, within caps of rows and bytes.
//
//   TbfwReportDatabase Store(Dir + "/" + TbfwReportDatabase::GetStandardFilename(), false, true);
//   if (Store.Active() && Store.LocateReport(Guid))
//     QByteArray Template = Store.Items()->FieldByName("itemReport").AsBytes();
//
// The store has no password: a key shipped inside the program would hide
// nothing from its users.
#include <QString>
#include <QUuid>
#include <memory>

class TSQLiteConnection;
class TSQLiteQuery;

// Values of tItem.itemType.
enum TbfwReportItemType { ritFolder = 1, ritReport = 10 };

class TbfwReportDatabase
{
public:
  // Opens AFilename, read-only with AReadOnly. Only with ACanCreate is a
  // missing file created, with its table; otherwise the store stays
  // inactive and leaves no file behind. A refused store is inactive too,
  // with LastError set and the detail in the debug channel.
  TbfwReportDatabase(const QString &AFilename, bool ACanCreate, bool AReadOnly);
  ~TbfwReportDatabase();
  TbfwReportDatabase(const TbfwReportDatabase &) = delete;
  TbfwReportDatabase &operator=(const TbfwReportDatabase &) = delete;

  const QString &FileName() const { return FFilename; }
  bool Active() const;
  // Why the file was refused as a store ("Der Berichtsspeicher ... ist
  // beschädigt oder zu gross."); empty when it opened or is missing.
  const QString &LastError() const { return FLastError; }
  // Opens the file and the items when not open yet; errors leave the store
  // inactive.
  void Open();
  // The rows of tItem in itemID order; open while the store is active.
  TSQLiteQuery *Items() const { return FItems.get(); }
  TSQLiteConnection *Connection() const { return FDB.get(); }

  // Moves Items to the first row whose itemGID is exactly the GUID's
  // registry text (upper case, braced); false when there is none.
  bool LocateReport(const QUuid &AGID);

  // "TraloCalculation.qrep": the program's file name with the extension
  // "qrep".
  static QString GetStandardFilename();
  // The statement that makes tItem.
  static QString CreateTableSQL();

  // What a store may hold (see the .cpp for why these numbers).
  static const qint64 MaxFileSize;
  static const int MaxItems;
  static const qint64 MaxItemBytes;
  static const int MaxValueLength;

private:
  bool CreateFile();
  void Refuse(const QString &ADetail);

  QString FFilename;
  QString FLastError;
  bool FReadOnly;
  std::unique_ptr<TSQLiteConnection> FDB;
  std::unique_ptr<TSQLiteQuery> FItems;
};
