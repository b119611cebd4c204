#pragma once
// The query of the SQL Server data module and of the lookup controls, a
// pool of queries shared by their SQL text, and the SQL text helpers that
// put a filter condition into a SELECT statement and find the expression
// behind a result column. Keywords are searched without regard to case,
// outside parentheses and quoted literals, and only as whole words.
#include <QString>

// --- SQL text helpers (positions are 1-based, 0 = not found) ---------------

// AKeyword (blanks around it ignored) outside parentheses and single-quoted
// literals as a whole word: "SOMEWHERE" and "t.Where" hold no WHERE.
int PosKeywordOutsideBrackets(const QString &AKeyword, const QString &AText);

// False when the text holds a subselect or an aggregate ("SELECT ",
// "COUNT(", "SUM(").
bool IsPlainFieldExpression(const QString &AText);

// Puts AFilter into ASQL, joined with AND (AMode 0) or OR (AMode 1):
//   SELECT * FROM t                      -> SELECT * FROM t  WHERE (f)
//   SELECT * FROM t WHERE b=2 ORDER BY c -> SELECT * FROM t WHERE ( b=2 ) AND (f) ORDER BY c
// Each part of a UNION gets the filter. AFilter is SQL written by the
// program; values typed by a user belong in bound parameters.
void AddSQLFilter(QString &ASQL, const QString &AFilter, int AMode = 0);

// Whether ASQL is one query that only reads, judged by its text for a
// server that cannot say so itself (T-SQL): after blanks and comments it
// starts with SELECT or WITH, nothing but blanks and comments follows a
// ";", and outside literals, quoted names and comments none of the words
// appears that write, run code, wait or change the session (INSERT,
// UPDATE, DELETE, MERGE, INTO, EXEC, SET, BEGIN, WAITFOR, OPENROWSET, ...).
// Unclosed literals and comments, and a comment opened inside a comment
// (servers differ on those), are refused too. False with the German reason.
//   "WITH x AS (SELECT 1 AS a) SELECT a FROM x"   -> true
//   "WITH x AS (SELECT 1 AS a) DELETE FROM tObjekt" -> false
bool IsReadOnlySelectSQL(const QString &ASQL, QString *AReason = nullptr);

// The expression of ASQL that yields the result column AColumn ("a+b" for
// "a+b AS X", "p.[Name]" for "p.Name"), or AColumn itself.
QString GetSQLColumnSource(const QString &ASQL, const QString &AColumn);

// Start of the select item that ends before APos: behind the last comma
// outside brackets in front of it, else behind the last blank, else 1.
int FindSQLExpressionStart(const QString &ASQL, int APos);
// Length of the select item starting at APos: up to the next comma outside
// brackets or the keyword FROM, whichever comes first.
int FindSQLExpressionLength(const QString &ASQL, int APos);

// --- Query component and pool ------------------------------------------------

#include "platform/rtl/rtlClasses.h"
#include "platform/sql/sqlODBCQuery.h"

#include <functional>
#include <memory>
#include <vector>

// The query of the SQL Server data module: an ODBC query with a guard
// against deleting from joined results, fixed display formats for money and
// float fields, and a repositioning Requery. Locate is the dataset's own,
// which compares values, so a name with an apostrophe needs no doubling.
class TSIQuery : public TODBCQuery
{
public:
  explicit TSIQuery(TODBCConnection *AConnection = nullptr);

  // A plain store; the dataset does not read it.
  bool ReadOnly = false;
  QString Description;
  QString Title;

  TODBCConnection *DatabaseName() const { return Connection(); }
  void SetDatabaseName(TODBCConnection *AConnection) { SetConnection(AConnection); }

  // Every double quote becomes a single quote: the program's own statements
  // are written with double quotes for their literals. Text typed by a user
  // never goes into the SQL text; it is bound through Params.
  void SetSQL(const QString &AValue);
  QString CommandText() const { return SQL(); }
  // The text unchanged.
  void SetCommandText(const QString &AValue) { TODBCQuery::SetSQL(AValue); }

  // The table that posts and deletes of a joined result go to; empty while
  // the query is closed.
  QString UniqueTableName() const { return Active() ? FixedUpdateTableName() : QString(); }
  void SetUniqueTableName(const QString &AValue) { SetUpdateTableName(AValue); }

  // True when a unique table is set or the statement has no join.
  bool CanDelete() const;
  // Float fields "#,0.00;-#,0.00"; Currency and BCD fields with the currency
  // text in front; edit format "0.00".
  void SetDefaultFields();
  // Clears the list and adds one name=value item per field with a value.
  void SaveValuesToStringlist(TStringList &AStringlist) const;
  // Title and Description go to a waiting window that the caller shows
  // while the query opens; without one the query just opens.
  using TWaitForm = std::function<void(TSIQuery &)>;
  void OpenWithWaitForm(const TWaitForm &AWaitForm);
  // Required := the column takes no Null, for every field of the table's
  // columns except AutoInc ones; errors are ignored.
  void LoadFieldDefsADO(const QString &AUniqueTableName);
  // Reads the result again and goes back to the same record number (or the
  // one before when that is gone).
  void Requery();

protected:
  void InternalOpen() override;
  void InternalDelete() override;
};

// A pool of queries shared by their SQL text with reference counts.
class TSIQueries
{
public:
  TSIQueries();
  ~TSIQueries();
  TSIQueries(const TSIQueries &) = delete;
  TSIQueries &operator=(const TSIQueries &) = delete;

  // The pool made last and still alive; null when there is none.
  static TSIQueries *Current();

  TODBCConnection *Connection() const { return FDatabase; }
  // Closes and frees every pooled query first.
  void SetConnection(TODBCConnection *AConnection);

  std::function<void(TSIQueries &)> OnOpenClose;
  // Opens a query of AUseWaitForm's Add calls.
  TSIQuery::TWaitForm FormclassWhileWaiting;
  int RunAffectedRecords() const { return FRunAffectedRecords; }
  int Count() const { return int(FList.size()); }
  TSIQuery *Items(int AIndex) const { return FList.at(size_t(AIndex)).Query.get(); }
  // "<private flag> <reference count>", "0 1" for a new shared entry.
  QString EntryText(int AIndex) const;

  TSIQuery *Add(const QString &ACommand, int AMaxRecords);
  // A shared query (not private, MaxRecords 0) is found again by its SQL.
  // Parameters make a query private: two users of the same text may bind
  // different values.
  TSIQuery *Add(const QString &ACommand, bool APrivat, int AMaxRecords, bool AOpen, bool AUseWaitForm,
                const QVariantList &AParams = {});
  void Close(int AIndex);
  void Close(const QString &ACommand);
  void Close(TDataSet *AQuery);
  void Delete(int AIndex);
  void CloseAll();
  // Runs a statement without rows; EODBCError on failure.
  int Run(const QString &ASQL, const QVariantList &AParams = {});
  int GetRecordCount(const QString &ASQL, const QVariantList &AParams = {});

private:
  struct TEntry
  {
    bool Private = false;
    int RefCount = 1;
    std::unique_ptr<TSIQuery> Query;
  };
  void OpenQuery(TSIQuery &AQuery, bool AUseWaitForm);
  void Changed();

  std::vector<TEntry> FList;
  TODBCConnection *FDatabase = nullptr;
  int FRunAffectedRecords = 0;
};
