#pragma once
// The report store: an SQLite file with the table tItem that holds the
// program's report folders and templates. The common store lies beside
// the program ("TraloCalculation.qrep") and is delivered with it; a private
// store may be set besides. Readers walk Items or find a report by its
// GUID; a store that cannot be opened is inactive and reads as empty.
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
  // inactive and leaves no file behind.
  TbfwReportDatabase(const QString &AFilename, bool ACanCreate, bool AReadOnly);
  ~TbfwReportDatabase();
  TbfwReportDatabase(const TbfwReportDatabase &) = delete;
  TbfwReportDatabase &operator=(const TbfwReportDatabase &) = delete;

  const QString &FileName() const { return FFilename; }
  bool Active() const;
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

private:
  bool CreateFile();

  QString FFilename;
  bool FReadOnly;
  std::unique_ptr<TSQLiteConnection> FDB;
  std::unique_ptr<TSQLiteQuery> FItems;
};
