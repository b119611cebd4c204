#pragma once
// The copy of TCopyRecords set-wise, when source and destination are SQLite
// databases reached by one connection: one INSERT ... SELECT per table
// instead of a row at a time. Every rule of the row-by-row copy holds -
// excluded fields, fixed values, foreign keys through key logs with their
// TCopyRecordsKeyRule, the parent field, the key log - and a column left
// Null takes its default, as a row posted without it does. The key logs
// live as temporary tables (old key, new key) of the connection beside
// their in-memory entries, so later tables join them instead of looking
// each row up.
//
//   TCopyRecordsSQLite Set(Destination.DB());
//   if (!Set.Attach(Source.DB().FileName())) ... row by row instead
//   Destination.TransBegin();
//   TCopyRecords C; C.SetKeyFieldName("orgID"); C.SetLog(&Groups); ...
//   Set.Copy(C, "tObjektVertragReinigungsgruppe", Set.SourceRows(...), {Old});
//   Destination.TransCommit();
//   Set.Finish();                  // drops the key tables, detaches
//
// A source in another file is attached by its bound file name before any
// transaction (the engine attaches nothing inside one). New keys are handed
// out in the order the row-by-row copy reads the rows, and a table without
// rows to copy is not written to, so both copies write the same keys and
// key counters. Values are copied as stored: data the program wrote reads
// back the same through the fields.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TCopyRecords;
class TCopyRecordLog;
class TSQLiteConnection;

class TCopyRecordsSQLite
{
public:
  explicit TCopyRecordsSQLite(TSQLiteConnection &ADestination);
  ~TCopyRecordsSQLite();
  TCopyRecordsSQLite(const TCopyRecordsSQLite &) = delete;
  TCopyRecordsSQLite &operator=(const TCopyRecordsSQLite &) = delete;

  // Reads the source from another database file; false (LastError) when
  // it cannot be attached: not outside a transaction, no such file.
  bool Attach(const QString &ASourceFile);
  // "main" for a copy within the database, else the attached source.
  QString SourceSchema() const { return FSchema; }

  // The rows of ATable whose AColumn equals a bound value, or, with
  // AParent, whose row of AParent (joined ON AOn) does - with AAlso only
  // those that have a row of AAlso (joined ON AAlsoOn, at most one): the
  // text after "SELECT ... FROM <source>.ATable AS x" for Copy.
  QString SourceRows(const QString &AColumn, const QString &AParent = QString(), const QString &AOn = QString(),
                     const QString &AAlso = QString(), const QString &AAlsoOn = QString()) const;
  // The column names of ATable in the source and in the destination.
  QStringList SourceColumns(const QString &ATable);
  QStringList DestinationColumns(const QString &ATable);

  // Copies the rows "SELECT x.* FROM <source>.ATable AS x " + AFrom (its
  // "?" bound to AParams) into ATable of the destination by the rules of
  // ARules (source and destination of ARules are not used). New keys: the
  // table's highest key (or AUTOINCREMENT counter) + 1, + 2, ... (with
  // AKeyByMax the highest key alone), given in the order in which AOrderSQL
  // (with AParams) returns the source rows on AOrderDB - the row-by-row
  // copy's statement on its connection, so both copies number alike -
  // else in the order of the old keys. A foreign key through ARules' own
  // log names the copies of rows of this copy (Null for others). 0 done;
  // -1 refused before writing (more than TCopyRecords::MaxFields columns,
  // other columns, row filters, which only the row-by-row copy knows); -3 the
  // engine refused (LastError).
  int Copy(TCopyRecords &ARules, const QString &ATable, const QString &AFrom, const QVariantList &AParams,
           bool AKeyByMax = false, TSQLiteConnection *AOrderDB = nullptr, const QString &AOrderSQL = QString());
  // The temporary table that holds ALog's keys (columns o, n), made from the
  // log's entries when no copy of this object filled it; empty when the
  // log's keys are not all numbers.
  QString MapTable(TCopyRecordLog &ALog);

  // Drops the key tables and detaches the source; after the transaction.
  void Finish();

  QString LastError;

private:
  struct TColumnInfo
  {
    QString Name;
    QString Type;
    QString Default; // SQL text, empty without one
  };
  QList<TColumnInfo> Columns(const QString &ASchema, const QString &ATable);
  QString NewMapTable();
  // The order in which ASQL returns the rows of ATable on ADB, as an ORDER BY
  // over "x" - the rows of its table or of one index - when the engine's plan
  // is that simple; empty otherwise.
  static QString ScanOrder(TSQLiteConnection &ADB, const QString &ASQL, const QVariantList &AParams,
                           const QString &ATable);

  TSQLiteConnection &FDB;
  QString FSchema = QStringLiteral("main");
  bool FAttached = false;
  int FMapCount = 0;
  QHash<const TCopyRecordLog *, QString> FMaps;
};
