#include "database/uCopyRecordsSQLite.h"

#include "database/uCopyRecords.h"
#include "platform/rtl/rtlSysUtils.h"
#include "platform/sql/sqlDialect.h"
#include "platform/sql/sqlSQLite.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

const QString kSourceSchema = QStringLiteral("tralo_copy_source");
// Where new keys are numbered before they go into a key table.
const QString kNumbers = QStringLiteral("tralo_copy_numbers");

bool SameName(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

} // namespace

TCopyRecordsSQLite::TCopyRecordsSQLite(TSQLiteConnection &ADestination) : FDB(ADestination) {}

TCopyRecordsSQLite::~TCopyRecordsSQLite()
{
  try {
    Finish();
  } catch (const std::exception &) {
    // Temporary tables vanish with the connection anyway.
  }
}

bool TCopyRecordsSQLite::Attach(const QString &ASourceFile)
{
  LastError.clear();
  // The engine would make a missing file, and attaches nothing inside a
  // transaction.
  if (!QFileInfo(ASourceFile).isFile()) {
    LastError = QStringLiteral("Die Datenbankdatei \"%1\" gibt es nicht.").arg(ASourceFile);
    return false;
  }
  if (FDB.InTransaction()) {
    LastError = QStringLiteral("Eine Datenbank kann nicht innerhalb einer Transaktion angehängt werden.");
    return false;
  }
  if (!FDB.Execute(QStringLiteral("ATTACH DATABASE ? AS ") + kSourceSchema, {ASourceFile})) {
    LastError = FDB.LastErrorMsg();
    return false;
  }
  FAttached = true;
  FSchema = kSourceSchema;
  return true;
}

void TCopyRecordsSQLite::Finish()
{
  for (int i = 1; i <= FMapCount; ++i)
    FDB.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.tralo_copy_keys%1").arg(i));
  FDB.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.") + kNumbers);
  FMaps.clear();
  FMapCount = 0;
  if (FAttached && FDB.Connected())
    FDB.Execute(QStringLiteral("DETACH DATABASE ") + kSourceSchema);
  FAttached = false;
  FSchema = QStringLiteral("main");
}

QString TCopyRecordsSQLite::SourceRows(const QString &AColumn, const QString &AParent, const QString &AOn,
                                      const QString &AAlso, const QString &AAlsoOn) const
{
  if (AParent.isEmpty())
    return QStringLiteral("WHERE x.%1 = ?").arg(AColumn);
  const QString Required =
      AAlso.isEmpty() ? QString() : QStringLiteral(" INNER JOIN %1.%2 ON %3").arg(FSchema, AAlso, AAlsoOn);
  return QStringLiteral("INNER JOIN %1.%2 ON %3%4 WHERE %5 = ?").arg(FSchema, AParent, AOn, Required, AColumn);
}

QList<TCopyRecordsSQLite::TColumnInfo> TCopyRecordsSQLite::Columns(const QString &ASchema, const QString &ATable)
{
  auto Info = FDB.Prepare(QStringLiteral("SELECT name, type, dflt_value FROM pragma_table_info(?, ?) ORDER BY cid"));
  Info->Bind(1, ATable);
  Info->Bind(2, ASchema);
  QList<TColumnInfo> Result;
  while (Info->Step())
    Result.append({Info->Column(0).toString(), Info->Column(1).toString(), Info->Column(2).toString()});
  return Result;
}

QStringList TCopyRecordsSQLite::SourceColumns(const QString &ATable)
{
  QStringList Names;
  for (const TColumnInfo &C : Columns(FSchema, ATable))
    Names << C.Name;
  return Names;
}

QStringList TCopyRecordsSQLite::DestinationColumns(const QString &ATable)
{
  QStringList Names;
  for (const TColumnInfo &C : Columns(QStringLiteral("main"), ATable))
    Names << C.Name;
  return Names;
}

QString TCopyRecordsSQLite::NewMapTable()
{
  const QString Name = QStringLiteral("tralo_copy_keys%1").arg(++FMapCount);
  FDB.ExecuteOrRaise(QStringLiteral("DROP TABLE IF EXISTS temp.") + Name);
  FDB.ExecuteOrRaise(QStringLiteral("CREATE TEMP TABLE %1 (o INTEGER PRIMARY KEY, n INTEGER NOT NULL)").arg(Name));
  return Name;
}

QString TCopyRecordsSQLite::MapTable(TCopyRecordLog &ALog)
{
  if (const auto It = FMaps.constFind(&ALog); It != FMaps.cend())
    return *It;
  const QString Name = NewMapTable();
  auto Insert = FDB.Prepare(QStringLiteral("INSERT INTO temp.%1 (o, n) VALUES (?, ?)").arg(Name));
  for (auto It = ALog.KeyList().cbegin(); It != ALog.KeyList().cend(); ++It) {
    bool OldNumber = false, NewNumber = false;
    const qint64 Old = It.key().toLongLong(&OldNumber), New = It.value().toLongLong(&NewNumber);
    // Keys that are texts would match other spellings in SQL than in the log.
    if (!OldNumber || !NewNumber)
      return QString();
    Insert->BindInt64(1, Old);
    Insert->BindInt64(2, New);
    Insert->Execute();
    Insert->Reset();
  }
  for (auto It = ALog.NumberKeyList().cbegin(); It != ALog.NumberKeyList().cend(); ++It) {
    Insert->BindInt64(1, It.key());
    Insert->BindInt64(2, It.value());
    Insert->Execute();
    Insert->Reset();
  }
  FMaps.insert(&ALog, Name);
  return Name;
}

QString TCopyRecordsSQLite::ScanOrder(TSQLiteConnection &ADB, const QString &ASQL, const QVariantList &AParams,
                                      const QString &ATable)
{
  auto Plan = ADB.Prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + ASQL);
  Plan->BindAll(AParams);
  QStringList Steps;
  while (Plan->Step()) {
    if (Plan->Column(1).toInt() != 0)
      return QString(); // a subquery
    Steps << Plan->Column(3).toString();
  }
  if (Steps.isEmpty())
    return QString();
  // Nested loops, the outer first: each table read in the order of its rows
  // or of one index, or a single row found by its key. The table copied is
  // "x", a joined one goes by its name.
  static const QRegularExpression Scan(QStringLiteral("^SCAN (\\w+)$"));
  static const QRegularExpression ByKey(QStringLiteral("^SEARCH (\\w+) USING INTEGER PRIMARY KEY \\(rowid=\\?\\)$"));
  static const QRegularExpression Search(QStringLiteral("^SEARCH (\\w+) USING (?:COVERING )?INDEX (\\w+) \\(\\w+=\\?\\)$"));
  QStringList Order;
  for (const QString &Step : Steps) {
    QRegularExpressionMatch M = Scan.match(Step);
    if (!M.hasMatch())
      M = ByKey.match(Step);
    if (!M.hasMatch())
      M = Search.match(Step);
    if (!M.hasMatch())
      return QString();
    const QString Alias = SameName(M.captured(1), ATable) ? QStringLiteral("x") : QuoteNameSQLite(M.captured(1));
    if (M.regularExpression() == ByKey)
      continue;
    if (M.regularExpression() == Search) {
      // The index's order: its columns, then the row.
      auto Info = ADB.Prepare(
          QStringLiteral("SELECT cid, name, desc, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"));
      Info->Bind(1, M.captured(2));
      const qsizetype Before = Order.size();
      while (Info->Step()) {
        if (Info->Column(0).toInt() < 0)
          return QString(); // an expression
        Order << QStringLiteral("%1.%2 COLLATE %3%4")
                     .arg(Alias, QuoteNameSQLite(Info->Column(1).toString()),
                          QuoteNameSQLite(Info->Column(3).toString()),
                          Info->Column(2).toInt() ? QStringLiteral(" DESC") : QString());
      }
      if (Order.size() == Before)
        return QString();
    }
    Order << Alias + QStringLiteral(".rowid");
  }
  return Order.join(QStringLiteral(", "));
}

int TCopyRecordsSQLite::Copy(TCopyRecords &ARules, const QString &ATable, const QString &AFrom,
                             const QVariantList &AParams, bool AKeyByMax, TSQLiteConnection *AOrderDB,
                             const QString &AOrderSQL)
{
  LastError.clear();
  ARules.LastError.clear();
  auto Refuse = [&](const QString &AMessage) {
    LastError = AMessage;
    return -1;
  };
  if (!ARules.FFilter.empty())
    return Refuse(QStringLiteral("%1: Zeilenfilter kopiert nur die zeilenweise Kopie.").arg(ATable));
  try {
    const QList<TColumnInfo> Target = Columns(QStringLiteral("main"), ATable);
    const QList<TColumnInfo> Source = Columns(FSchema, ATable);
    if (Source.isEmpty() || Source.size() > TCopyRecords::MaxFields || Source.size() != Target.size())
      return Refuse(QStringLiteral("Die Tabelle %1 konnte nicht kopiert werden.").arg(ATable));
    int Key = -1, Parent = -1;
    for (int i = 0; i < Target.size(); ++i) {
      if (!SameName(Source[i].Name, Target[i].Name))
        return Refuse(QStringLiteral("Die Tabelle %1 konnte nicht kopiert werden.").arg(ATable));
      if (Key < 0 && !ARules.FKeyFieldname.isEmpty() && SameName(Target[i].Name, ARules.FKeyFieldname))
        Key = i;
      if (Parent < 0 && !ARules.FParentFieldName.isEmpty() && SameName(Target[i].Name, ARules.FParentFieldName))
        Parent = i;
    }
    if (Key < 0)
      Parent = -1;
    const QString Table = QuoteNameSQLite(ATable);
    const QString From = QStringLiteral("FROM %1.%2 AS x %3").arg(FSchema, Table, AFrom);

    // The new keys first, in the order of the old ones: the table's highest
    // key, or its AUTOINCREMENT counter, + 1, + 2, ... as the engine (or the
    // highest key + 1, for keys the engine does not number) hands them out.
    QString Keys;
    std::vector<std::pair<qint64, qint64>> Logged;
    if (Key >= 0) {
      if (!Target[Key].Type.contains(QLatin1String("INT"), Qt::CaseInsensitive))
        return Refuse(QStringLiteral("%1: Der Schlüssel %2 ist keine Zahl.").arg(ATable, Target[Key].Name));
      for (const auto &[Name, Text] : ARules.FChanges)
        if (SameName(Name, Target[Key].Name))
          return Refuse(QStringLiteral("%1: Der Schlüssel %2 hat einen festen Wert.").arg(ATable, Name));
      const QString KeyColumn = QuoteNameSQLite(Target[Key].Name);
      qint64 Base = FDB.QueryValue(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM main.%2").arg(KeyColumn, Table))
                        .toLongLong();
      const QString DDL = FDB.QueryValue(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND "
                                                        "name = ? COLLATE NOCASE"),
                                         {ATable})
                              .toString();
      if (!AKeyByMax && DDL.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
        Base = std::max(Base, FDB.QueryValue(QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name = ? "
                                                            "COLLATE NOCASE"),
                                             {ATable})
                                  .toLongLong());
      Keys = NewMapTable();
      const QString Order = AOrderDB ? ScanOrder(*AOrderDB, AOrderSQL, AParams, ATable) : KeyColumn;
      if (Order.isEmpty()) {
        // The rows in the order the row-by-row copy reads them: the same
        // statement on the same connection.
        auto Rows = AOrderDB->Prepare(AOrderSQL);
        Rows->BindAll(AParams);
        int Column = -1;
        for (int i = 0; i < Rows->ColumnCount() && Column < 0; ++i)
          if (SameName(Rows->ColumnName(i), Target[Key].Name))
            Column = i;
        if (Column < 0)
          return Refuse(QStringLiteral("Die Tabelle %1 konnte nicht kopiert werden.").arg(ATable));
        // Handed over as one array: one statement instead of one per row.
        QByteArray Old = "[";
        while (Rows->Step()) {
          const qint64 Value = sqlite3_column_int64(Rows->Handle(), Column);
          Logged.emplace_back(Value, Base + qint64(Logged.size()) + 1);
          if (Old.size() > 1)
            Old += ',';
          Old += QByteArray::number(Value);
        }
        Old += ']';
        FDB.ExecuteOrRaise(
            QStringLiteral("INSERT INTO temp.%1 (o, n) SELECT value, ? + key + 1 FROM json_each(?)").arg(Keys),
            {Base, QString::fromLatin1(Old)});
      } else {
        // The engine numbers the rows of a rowid table in the order they are
        // inserted: behind a first row Base the old keys get Base + 1, + 2,
        // ... in that order, without the sort of a window function.
        const QString Numbers = QStringLiteral("temp.") + kNumbers;
        FDB.ExecuteOrRaise(QStringLiteral("DROP TABLE IF EXISTS ") + Numbers);
        FDB.ExecuteOrRaise(QStringLiteral("CREATE TEMP TABLE %1 (n INTEGER PRIMARY KEY, o INTEGER)").arg(kNumbers));
        FDB.ExecuteOrRaise(QStringLiteral("INSERT INTO %1 (n, o) VALUES (?, NULL)").arg(Numbers), {Base});
        FDB.ExecuteOrRaise(
            QStringLiteral("INSERT INTO %1 (o) SELECT x.%2 %3 ORDER BY %4").arg(Numbers, KeyColumn, From, Order),
            AParams);
        FDB.ExecuteOrRaise(QStringLiteral("INSERT INTO temp.%1 (o, n) SELECT o, n FROM %2 WHERE n > ?").arg(Keys, Numbers),
                           {Base});
        FDB.ExecuteOrRaise(QStringLiteral("DROP TABLE ") + Numbers);
        auto Pairs = FDB.Prepare(QStringLiteral("SELECT o, n FROM temp.%1").arg(Keys));
        while (ARules.FLog && Pairs->Step())
          Logged.emplace_back(sqlite3_column_int64(Pairs->Handle(), 0), sqlite3_column_int64(Pairs->Handle(), 1));
      }
    }

    // No rows, no statement: an INSERT into an AUTOINCREMENT table would
    // leave a counter row even when it copies nothing.
    const bool Empty = Key >= 0 ? FDB.QueryValue(QStringLiteral("SELECT COUNT(*) FROM temp.%1").arg(Keys)).toLongLong() == 0
                                : !FDB.QueryValue(QStringLiteral("SELECT EXISTS (SELECT 1 %1)").arg(From), AParams).toBool();
    if (Empty)
      return 0;
    // A key looked up in a map: joined, so each map is opened once for the
    // statement instead of once per row and column. A value holding a
    // parameter stays a subquery, where its "?" keeps its place.
    QStringList Joins;
    auto Lookup = [&Joins](const QString &AMap, const QString &AValue) -> QString {
      if (AValue.contains(QLatin1Char('?')))
        return QStringLiteral("(SELECT n FROM temp.%1 WHERE o = %2)").arg(AMap, AValue);
      const QString Alias = QStringLiteral("k%1").arg(Joins.size() + 1);
      Joins << QStringLiteral("LEFT JOIN temp.%1 AS %2 ON %2.o = %3").arg(AMap, Alias, AValue);
      return Alias + QStringLiteral(".n");
    };
    QStringList Names, Values;
    QVariantList Params;
    for (int i = 0; i < Target.size(); ++i) {
      const TColumnInfo &C = Target[i];
      const QString X = QStringLiteral("x.") + QuoteNameSQLite(Source[i].Name);
      // A row posted without a value takes the column's default.
      const QString Default = C.Default.isEmpty() ? QString() : QLatin1Char('(') + C.Default + QLatin1Char(')');
      auto OrDefault = [&](const QString &AValue) {
        return Default.isEmpty() ? AValue : QStringLiteral("COALESCE(%1, %2)").arg(AValue, Default);
      };
      const QString NoValue = Default.isEmpty() ? QStringLiteral("NULL") : Default;
      const auto Change = std::find_if(ARules.FChanges.cbegin(), ARules.FChanges.cend(),
                                       [&](const auto &AChange) { return SameName(AChange.first, C.Name); });
      const auto Fk = std::find_if(ARules.FForeignKey.cbegin(), ARules.FForeignKey.cend(),
                                   [&](const auto &AEntry) { return SameName(AEntry.FieldName, C.Name); });
      QString Value;
      if (i == Key)
        Value = Lookup(Keys, X);
      else if (Change != ARules.FChanges.cend()) {
        if (Change->second.isEmpty())
          Value = NoValue;
        else {
          bool Number = false;
          const qint64 N = Change->second.toLongLong(&Number);
          Value = QStringLiteral("?");
          Params << (Number ? QVariant(N) : QVariant(Change->second));
        }
      } else if (ARules.FExcludeFields.contains(C.Name, Qt::CaseInsensitive))
        Value = NoValue;
      else if (Fk != ARules.FForeignKey.cend()) {
        QString Mapped = QStringLiteral("NULL");
        if (Fk->Log) {
          // A reference into the table itself: every copy's key is numbered
          // before a row is written.
          const QString Map = Key >= 0 && Fk->Log == ARules.FLog ? Keys : MapTable(*Fk->Log);
          if (Map.isEmpty())
            return Refuse(QStringLiteral("%1: Die Schlüssel zu %2 sind keine Zahlen.").arg(ATable, C.Name));
          Mapped = Lookup(Map, X);
        }
        // Where the column holds no key, or a code, it is copied as it is.
        QStringList AsItIs;
        if (!Fk->Rule.WhenField.isEmpty())
          for (const TColumnInfo &W : Source)
            if (SameName(W.Name, Fk->Rule.WhenField)) {
              AsItIs << QStringLiteral("CAST(x.%1 AS TEXT) IS NOT ?").arg(QuoteNameSQLite(W.Name));
              Params << Fk->Rule.WhenValue;
              break;
            }
        if (Fk->Rule.KeepCodes)
          AsItIs << QStringLiteral("(typeof(%1) = 'integer' AND %1 <= 0)").arg(X);
        Value = AsItIs.isEmpty() ? OrDefault(Mapped)
                                 : QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END")
                                       .arg(AsItIs.join(QStringLiteral(" OR ")), OrDefault(X), OrDefault(Mapped));
      } else
        Value = OrDefault(X);
      // The parent of a copy is the copy of its parent; Null when that was
      // not copied.
      if (i == Parent)
        Value = Lookup(Keys, Value);
      Names << QuoteNameSQLite(C.Name);
      Values << Value;
    }
    Params << AParams;
    // The source rows as a subquery: the maps join the rows it selects.
    const QString Rows = Joins.isEmpty() ? From
                                         : QStringLiteral("FROM (SELECT x.* %1) AS x %2")
                                               .arg(From, Joins.join(QLatin1Char(' ')));
    FDB.ExecuteOrRaise(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 %4")
                           .arg(Table, Names.join(QStringLiteral(", ")), Values.join(QStringLiteral(", ")), Rows),
                       Params);

    if (Key >= 0 && ARules.FLog) {
      ARules.FLog->RegisterKeys(Logged);
      FMaps.insert(ARules.FLog, Keys);
    }
  } catch (const std::exception &E) {
    const auto *Ex = dynamic_cast<const Exception *>(&E);
    LastError = Ex ? Ex->Message() : QString::fromLocal8Bit(E.what());
    ARules.LastError = LastError;
    return -3;
  }
  return 0;
}
