/*
 * Checks the SQLite connection against real database files: opening, scripts and bound parameters,
 * declared column types, errors, foreign keys, flat and nested transactions with the scope guard,
 * refusal of SQL that does more than one statement or more than reading, name quoting, read-only
 * files, and the bounded string functions registered on the connection. Each slot opens its own
 * file through NewFile and its own connections, so the tests share no database state. Results are
 * often read back with the separate sqlite3 program through SQLiteTest::Sqlite3Run. Being another
 * process, sqlite3 sees only committed data, so its counts show what a commit or rollback really
 * left in the file.
 */
#include "platform/sql/sqlDialect.h"
#include "platform/sql/sqlSQLite.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <thread>

class SQLiteConnection : public QObject
{
  Q_OBJECT

  QString NewFile(const QString &AName) { return TraloTest::NewSandboxFile(QStringLiteral("sqlite"), AName); }

  // Runs the sqlite3 command on AFile and returns its output.
  QString Sqlite3(const QString &AFile, const QString &ASQL)
  {
    // -batch runs the SQL argument without prompts. A nonzero exit code is only warned about and
    // the output is still returned, so a failing sqlite3 surfaces as a mismatch in the caller's
    // QCOMPARE rather than as a separate failure.
    const SQLiteTest::TSqlite3Run r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile, ASQL});
    if (r.Rc != 0)
      qWarning() << "sqlite3:" << r.Err;
    return r.Output();
  }

private Q_SLOTS:
  void OpenDoesNotCreateUnlessAsked()
  {
    const QString f = NewFile(QStringLiteral("missing.qldb"));
    TSQLiteConnection db;
    QVERIFY(!db.Open(f));
    QVERIFY(!QFile::exists(f));
    QVERIFY(db.LastError() != 0);
    QVERIFY(db.LastErrorMsg().contains(f));
    QVERIFY(!db.Connected());

    QVERIFY2(db.Open(f, sofCreate), qPrintable(db.LastErrorMsg()));
    QVERIFY(QFile::exists(f));
    QVERIFY(db.ForeignKeysEnabled());
    QCOMPARE(db.QueryValue(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // The rollback journal: the files may lie on network shares.
    QCOMPARE(db.QueryValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
  }

  // 4096 bytes of 'x' give a file of page size with no SQLite header, so Open has to reject it and
  // report "not a database" instead of treating it as an empty database.
  void OpenRefusesAFileThatIsNoDatabase()
  {
    const QString f = NewFile(QStringLiteral("notadb.qldb"));
    QFile file(f);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    TSQLiteConnection db;
    QVERIFY(!db.Open(f));
    QVERIFY(!db.Connected());
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("not a database")), qPrintable(db.LastErrorMsg()));
  }

  // Execute without parameters runs a whole script, here two statements with a comment line
  // between them. Execute with a parameter list binds the values positionally, and Prepare and
  // Bind use a named parameter.
  void ExecuteScriptAndBoundParameters()
  {
    const QString f = NewFile(QStringLiteral("params.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY2(db.Execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(50), "
                                       "price CURRENCY, data BLOB, d DATETIME);\n"
                                       "-- a comment between statements\n"
                                       "CREATE INDEX ix_t_name ON t (name);")),
             qPrintable(db.LastErrorMsg()));
    // A text with quotes and a statement in it stays a value.
    const QString evil = QStringLiteral("O'Brien\"; DROP TABLE t; --");
    // The explicit length 3 keeps the leading zero byte; a QByteArray built from the literal alone
    // would stop at the first NUL and be empty.
    const QByteArray blob("\x00\x01\xff", 3);
    QVERIFY2(db.Execute(QStringLiteral("INSERT INTO t (name, price, data, d) VALUES (?, ?, ?, ?)"),
                        {evil, 12.3456, blob, QDateTime(QDate(2024, 1, 31), QTime(13, 5, 9))}),
             qPrintable(db.LastErrorMsg()));
    // The table is new, so the INTEGER PRIMARY KEY of the first row is 1 and LastInsertRowId must
    // report it.
    QCOMPARE(db.LastInsertRowId(), qint64(1));
    auto q = db.Prepare(QStringLiteral("SELECT id, name, price, data, d, NULL FROM t WHERE name = :n"));
    q->Bind(QStringLiteral(":n"), evil);
    QVERIFY(q->Step());
    // The id comes back as qlonglong, and the QVariant comparison also checks that type, not only
    // the value.
    QCOMPARE(q->Column(0), QVariant(qlonglong(1)));
    QCOMPARE(q->Column(1).toString(), evil);
    QCOMPARE(q->Column(2).toDouble(), 12.3456);
    QCOMPARE(q->Column(3).toByteArray(), blob);
    // The QDateTime went in as a parameter and comes out as ISO text without milliseconds, which
    // is the stored form this test expects.
    QCOMPARE(q->Column(4).toString(), QStringLiteral("2024-01-31T13:05:09"));
    // A SQL NULL is read as an invalid QVariant, and ColumnIsNull agrees for the same column.
    QVERIFY(!q->Column(5).isValid());
    QVERIFY(q->ColumnIsNull(5));
    // The name is unique in the table, so a second Step finds no row.
    QVERIFY(!q->Step());
    // "T" finds table "t", so the lookup ignores case. TableNames still returns the name as it was
    // created.
    QVERIFY(db.TableExists(QStringLiteral("T")));
    QCOMPARE(db.TableNames(), QStringList{QStringLiteral("t")});
  }

  // Each row gives a declared column type and the field type and size it must map to. Only
  // VARCHAR(50) carries a size, and the lowercase "date" shows the mapping ignores case.
  // "MEDIUMINT UNSIGNED" is not in the list and falls back to ftLargeint, matching SQLite's rule
  // that any declared type containing INT has integer affinity.
  void DeclaredTypesOfResultColumns_data()
  {
    QTest::addColumn<QString>("decl");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("varchar") << "VARCHAR(50)" << int(ftString) << 50;
    QTest::newRow("text") << "TEXT" << int(ftMemo) << 0;
    QTest::newRow("smallint") << "SMALLINT" << int(ftSmallint) << 0;
    QTest::newRow("integer") << "INTEGER" << int(ftInteger) << 0;
    QTest::newRow("bigint") << "BIGINT" << int(ftLargeint) << 0;
    QTest::newRow("tinyint") << "TINYINT" << int(ftByte) << 0;
    QTest::newRow("word") << "WORD" << int(ftWord) << 0;
    QTest::newRow("boolean") << "BOOLEAN" << int(ftBoolean) << 0;
    QTest::newRow("float") << "FLOAT" << int(ftFloat) << 0;
    QTest::newRow("currency") << "CURRENCY" << int(ftCurrency) << 0;
    QTest::newRow("datetime") << "DATETIME" << int(ftDateTime) << 0;
    QTest::newRow("date") << "date" << int(ftDate) << 0;
    QTest::newRow("blob") << "BLOB" << int(ftBlob) << 0;
    QTest::newRow("guid") << "GUID" << int(ftGuid) << 0;
    QTest::newRow("other int affinity") << "MEDIUMINT UNSIGNED" << int(ftLargeint) << 0;
  }

  // The table is empty; preparing the SELECT is enough to read the column metadata, so no Step is
  // needed.
  void DeclaredTypesOfResultColumns()
  {
    QFETCH(QString, decl);
    QFETCH(int, type);
    QFETCH(int, size);
    const QString f = NewFile(QStringLiteral("decl.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY2(db.Execute(QStringLiteral("CREATE TABLE t (c ") + decl + QStringLiteral(", e INTEGER)")),
             qPrintable(db.LastErrorMsg()));
    auto q = db.Prepare(QStringLiteral("SELECT c, e + 1 FROM t"));
    QCOMPARE(q->ColumnDeclType(0), decl);
    // Starting s at -1 proves ColumnFieldType writes the size even when it is 0.
    int s = -1;
    QCOMPARE(int(q->ColumnFieldType(0, &s)), type);
    QCOMPARE(s, size);
    QCOMPARE(q->ColumnTableName(0), QStringLiteral("t"));
    // The expression e + 1 has no declared type and no source column, so its field type is
    // ftUnknown.
    QCOMPARE(int(q->ColumnFieldType(1)), int(ftUnknown));
  }

  // Two error paths are checked. Execute returns false and keeps the message in LastErrorMsg,
  // while Prepare throws ESQLError. The messages must carry SQLite's wording and the offending
  // token.
  void ReadableErrors()
  {
    const QString f = NewFile(QStringLiteral("errors.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    // The script runs statement by statement, so CREATE TABLE a finishes before SELEKT fails. That
    // is why the table still exists below.
    QVERIFY(!db.Execute(QStringLiteral("CREATE TABLE a (x INTEGER); SELEKT * FROM a")));
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("syntax error")), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.LastErrorMsg().contains(QStringLiteral("SELEKT")));
    // The statement before the failing one stays done.
    QVERIFY(db.TableExists(QStringLiteral("a")));
    // The error is reported when the statement is prepared, because the table does not exist, so
    // Prepare throws before anything runs.
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.Prepare(QStringLiteral("SELECT * FROM nothere")));
    // Double quotes are names, never strings.
    QVERIFY(!db.Execute(QStringLiteral("SELECT \"nothere\" FROM a")));
    // The text is quoted as a name, so SQLite reports a missing column rather than returning the
    // text.
    QVERIFY(db.LastErrorMsg().contains(QStringLiteral("no such column")));
    // A second statement in a prepared text is refused, not ignored.
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.Prepare(QStringLiteral("SELECT 1; DELETE FROM a")));
  }

  // The child's pid references p, which has no rows, so inserting 42 must fail. That only happens
  // because Open switches foreign keys on, as the first test checks.
  void ForeignKeysAreEnforced()
  {
    const QString f = NewFile(QStringLiteral("fk.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                                      "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id));")));
    QVERIFY(!db.Execute(QStringLiteral("INSERT INTO c (pid) VALUES (?)"), {42}));
    QCOMPARE(db.LastError(), 787); // SQLITE_CONSTRAINT_FOREIGNKEY
    QVERIFY(db.LastErrorMsg().contains(QStringLiteral("FOREIGN KEY")));
  }

  // One flat transaction with a savepoint is followed by two uses of the TSQLiteTransaction guard.
  // The savepoint name contains a double quote, so it only works if Savepoint and
  // RollbackToSavepoint quote it. Row 2 is rolled back to the savepoint and row 1 commits, so
  // sqlite3 reads back "1".
  void TransactionsAndSavepoints()
  {
    const QString f = NewFile(QStringLiteral("trans.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (x INTEGER)")));

    QVERIFY(db.TransBegin());
    QVERIFY(db.InTransaction());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (1)")));
    QVERIFY(db.Savepoint(QStringLiteral("s\"1")));
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (2)")));
    QVERIFY(db.RollbackToSavepoint(QStringLiteral("s\"1")));
    QVERIFY(db.InTransaction());
    QVERIFY(db.TransCommit());
    QVERIFY(!db.InTransaction());
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("1"));

    {
      // Leaving the scope without Commit must undo row 3 and end the transaction, which the
      // InTransaction check and the final "1,4" confirm.
      TSQLiteTransaction t(db);
      QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (3)")));
      // leaves without Commit
    }
    QVERIFY(!db.InTransaction());
    {
      TSQLiteTransaction t(db);
      QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (4)")));
      t.Commit();
    }
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("1,4"));
  }

  // Commit and rollback need an open level. With none, or once the only level has been committed,
  // they throw ESQLError, and the failed call leaves the level at 0.
  void CommitOrRollbackWithoutTransactionRaises()
  {
    TSQLiteConnection db;
    QVERIFY(db.Open(NewFile(QStringLiteral("nolevel.qldb")), sofCreate));
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.TransCommit());
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.TransRollback());
    QVERIFY(db.TransBegin());
    QVERIFY(db.TransCommit());
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.TransCommit());
    QCOMPARE(db.TransactionLevel(), 0);
  }

  // Each TransBegin past the first adds a level, and TransactionLevel counts them. Trace: row 1 is
  // in level 1, row 2 is rolled back at level 2, row 3 is committed into level 1 from level 2, and
  // row 4 is rolled back at level 3. Only the outermost commit writes, so the file holds "1,3".
  void NestedTransactions()
  {
    const QString f = NewFile(QStringLiteral("nested.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (x INTEGER)")));

    QVERIFY2(db.TransBegin(), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (1)")));
    // An inner level undone: only its own row goes, the outer one stays open.
    QVERIFY2(db.TransBegin(), qPrintable(db.LastErrorMsg()));
    QCOMPARE(db.TransactionLevel(), 2);
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (2)")));
    QVERIFY(db.TransRollback());
    QCOMPARE(db.TransactionLevel(), 1);
    QVERIFY(db.InTransaction());
    // Two levels deep: the innermost undone, the middle one kept.
    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (3)")));
    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (4)")));
    QVERIFY(db.TransRollback());
    QVERIFY(db.TransCommit());
    QCOMPARE(db.TransactionLevel(), 1);
    // Nothing is in the file before the outermost commit.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
    QVERIFY(db.TransCommit());
    QCOMPARE(db.TransactionLevel(), 0);
    QVERIFY(!db.InTransaction());
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("1,3"));
    // No savepoint is left behind: a new transaction starts clean.
    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (5)")));
    QVERIFY(db.TransRollback());
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("1,3"));

    // The guard nests as well: an inner guard left without commit undoes
    // only its own work.
    {
      // The inner guard ends without Commit and undoes row 7. The outer Commit then keeps row 6,
      // so the file gains only 6.
      TSQLiteTransaction outer(db);
      QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (6)")));
      {
        TSQLiteTransaction inner(db);
        QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (7)")));
      }
      outer.Commit();
    }
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("1,3,6"));
  }

  // DEFERRABLE INITIALLY DEFERRED postpones the foreign key check to COMMIT, so the insert of 42
  // succeeds and TransCommit is the call that fails. The level must stay at 1 so that
  // TransRollback can still end the transaction, and afterwards c must be empty in the file.
  void FailedCommitStaysOpenForRollback()
  {
    // A deferred foreign key fails the commit; the transaction is still
    // there and the caller's rollback ends it.
    const QString f = NewFile(QStringLiteral("failedcommit.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                                      "CREATE TABLE c (pid INTEGER REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED);")));
    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO c VALUES (42)")));
    QVERIFY(!db.TransCommit());
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("FOREIGN KEY")), qPrintable(db.LastErrorMsg()));
    QCOMPARE(db.TransactionLevel(), 1);
    QVERIFY(db.TransRollback());
    QCOMPARE(db.TransactionLevel(), 0);
    QVERIFY(!db.InTransaction());
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM c")), QStringLiteral("0"));
  }

  void WritersWaitForEachOther()
  {
    // Two connections that each read in a transaction and then write. With
    // a deferred begin both hold a read lock and the second writer fails at
    // once with "database is locked"; begun IMMEDIATE, the second waits.
    const QString f = NewFile(QStringLiteral("writers.qldb"));
    // Both connections use one file. b opens without sofCreate because a has already created it.
    TSQLiteConnection a, b;
    QVERIFY(a.Open(f, sofCreate));
    QVERIFY(a.Execute(QStringLiteral("CREATE TABLE t (x INTEGER)")));
    QVERIFY(b.Open(f));

    // bRead and aWrote are atomics because both threads poll them. bOk and bError are plain
    // variables, written only by the thread and read only after join, which orders those accesses.
    std::atomic<bool> bRead{false}, aWrote{false};
    bool bOk = false;
    QString bError;
    // a begins and reads before the thread starts, so a holds its transaction while b tries to
    // start one.
    QVERIFY(a.TransBegin());
    QCOMPARE(a.QueryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    std::thread other([&] {
      try {
        if (!b.TransBegin()) {
          bError = b.LastErrorMsg();
          return;
        }
        b.QueryValue(QStringLiteral("SELECT count(*) FROM t"));
        bRead = true;
        // b waits at most 500 times 10 ms for a's write, so the thread ends even if a never
        // writes.
        for (int i = 0; i < 500 && !aWrote; ++i)
          QThread::msleep(10);
        // When b's insert or commit fails, the error is kept and any open level is rolled back, so
        // the connection does not end the test holding a transaction.
        bOk = b.Execute(QStringLiteral("INSERT INTO t VALUES (2)")) && b.TransCommit();
        if (!bOk) {
          bError = b.LastErrorMsg();
          if (b.TransactionLevel() > 0)
            b.TransRollback();
        }
      } catch (const std::exception &e) {
        bError = QString::fromUtf8(e.what());
      }
    });
    // Give the other connection time to read inside its transaction.
    for (int i = 0; i < 50 && !bRead; ++i)
      QThread::msleep(10);
    // a writes after at most 50 times 10 ms, whether or not b has finished its read inside its
    // transaction.
    const bool aInserted = a.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    aWrote = true;
    // a commits only if the insert succeeded. A failed commit is rolled back before the join, so
    // a's lock does not keep b waiting.
    const bool aCommitted = aInserted && a.TransCommit();
    const QString aError = a.LastErrorMsg();
    if (!aCommitted && a.TransactionLevel() > 0)
      a.TransRollback();
    other.join();
    QVERIFY2(aCommitted, qPrintable(aError));
    QVERIFY2(bOk, qPrintable(bError));
    // Both writers must succeed; ordering by x makes the result "1,2" whichever of them committed
    // first.
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(x) FROM (SELECT x FROM t ORDER BY x)")),
             QStringLiteral("1,2"));
  }

  // The accepted rows contain one DELETE followed by nothing but blanks, semicolons or comments,
  // and that includes an unclosed comment. Every refused row has more text that could be, or fail
  // to be, another statement after the first.
  void PrepareRefusesWhatItWouldNotRun_data()
  {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("second statement that does not parse") << "DELETE FROM t; DROP TABLE t WHERE" << false;
    QTest::newRow("second statement") << "DELETE FROM t; DROP TABLE t" << false;
    QTest::newRow("garbage after a semicolon") << "DELETE FROM t; x" << false;
    QTest::newRow("statement after empty ones") << "DELETE FROM t;;  ; DELETE FROM t" << false;
    QTest::newRow("unclosed comment") << "DELETE FROM t; /* ..." << true;
    QTest::newRow("blanks") << "DELETE FROM t  \n\t " << true;
    QTest::newRow("semicolons and comments") << "DELETE FROM t; ; -- weg\n; /* c */ ;\n" << true;
  }

  // The table starts with one row. An accepted text runs its DELETE and leaves 0 rows, while a
  // refused one must leave the 1 row, which shows the first statement never ran.
  void PrepareRefusesWhatItWouldNotRun()
  {
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    const QString f = NewFile(QStringLiteral("tail.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)")));
    if (accepted) {
      // The overload with a parameter list, even an empty one, goes through preparation. Unlike
      // the script form without parameters, it must refuse a second statement.
      QVERIFY2(db.Execute(sql, QVariantList{}), qPrintable(db.LastErrorMsg()));
      QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
      return;
    }
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.Prepare(sql));
    // The other entry points that prepare refuse it before running anything.
    QVERIFY(!db.Execute(sql, QVariantList{}));
    QVERIFY(!db.LastErrorMsg().isEmpty());
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.QueryValue(sql));
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("1"));
  }

  // SQL from outside: one statement that neither writes nor changes the
  // connection, also where the engine calls the statement read-only.
  void PrepareReadOnlyOnlyReads_data()
  {
    // The reason is a substring the error message must contain. It is checked as written, together
    // with the code 23 that the refusal carries.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("reason"); // empty: prepared
    QTest::newRow("select") << "SELECT x FROM t" << "";
    QTest::newRow("recursive CTE") << "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3) "
                                      "SELECT n FROM c" << "";
    QTest::newRow("delete") << "DELETE FROM t" << "nicht DELETE t";
    QTest::newRow("attach") << "ATTACH DATABASE 'x.db' AS y" << "nicht ATTACH";
    QTest::newRow("begin") << "BEGIN" << "nicht TRANSACTION";
    QTest::newRow("savepoint") << "SAVEPOINT s" << "nicht SAVEPOINT";
    QTest::newRow("pragma") << "PRAGMA foreign_keys = OFF" << "nicht PRAGMA";
    QTest::newRow("reindex") << "REINDEX" << "nicht REINDEX";
    QTest::newRow("vacuum into") << "VACUUM INTO 'x.db'" << "nur lesen";
    QTest::newRow("two selects") << "SELECT 1; SELECT 2" << "einer Anweisung";
    QTest::newRow("select, then delete") << "SELECT 1; DELETE FROM t" << "nicht DELETE";
    // Functions: the core ones, and none that reaches outside the values.
    QTest::newRow("core functions")
        << "SELECT upper(printf('%05.1f', sqrt(x))) || coalesce(NULL, strftime('%Y', 'now')) || "
           "row_number() OVER (ORDER BY x) || group_concat(x) OVER () || iif(x > 0, 'a', 'b') FROM t"
        << "";
    // LIKE and the core functions are allowed. GLOB is refused as the function glob, because
    // SQLite runs the operator through that function.
    QTest::newRow("our LIKE") << "SELECT count(*) FROM t WHERE 'Müller' LIKE 'mü%'" << "";
    QTest::newRow("glob") << "SELECT count(*) FROM t WHERE 'Müller' GLOB 'M*'" << "die Funktion glob ist nicht erlaubt";
    QTest::newRow("fts3_tokenizer") << "SELECT fts3_tokenizer('simple')" << "die Funktion fts3_tokenizer ist nicht erlaubt";
    QTest::newRow("fts3_tokenizer, two arguments") << "SELECT fts3_tokenizer('x', x'0000000000000000')"
                                                   << "die Funktion fts3_tokenizer ist nicht erlaubt";
    QTest::newRow("load_extension") << "SELECT load_extension('x.so')" << "die Funktion load_extension ist nicht erlaubt";
    QTest::newRow("sqlite_log") << "SELECT sqlite_log(1, 'x')" << "die Funktion sqlite_log ist nicht erlaubt";
    QTest::newRow("json") << "SELECT json_extract('{}', '$.a')" << "die Funktion json_extract ist nicht erlaubt";
    // The disallowed function sits inside a subquery, so the check has to reach nested selects as
    // well as the top level.
    QTest::newRow("in a subquery") << "SELECT x FROM t WHERE x IN (SELECT length(load_extension('x.so')))"
                                   << "die Funktion load_extension ist nicht erlaubt";
  }
  // The table has one row and an index, so every accepted statement yields at least one row on
  // Step. Every refused one must throw at PrepareReadOnly, before it runs.
  void PrepareReadOnlyOnlyReads()
  {
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    const QString f = NewFile(QStringLiteral("readonly-sql.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (x INTEGER); CREATE INDEX ix ON t (x); INSERT INTO t VALUES (1)")));
    try {
      auto q = db.PrepareReadOnly(sql);
      QVERIFY2(reason.isEmpty(), qPrintable(sql));
      QVERIFY(q->Step());
    } catch (const ESQLError &e) {
      QVERIFY2(!reason.isEmpty(), qPrintable(e.Message()));
      QCOMPARE(e.Code(), 23); // SQLITE_AUTH
      QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
    // Whether or not the statement was accepted, the connection must keep its transaction state
    // and its foreign key setting, and its own Execute must still write.
    QVERIFY(!db.InTransaction());
    QVERIFY(db.ForeignKeysEnabled());
    // The guard is gone again: the program's own statements write as before.
    QVERIFY2(db.Execute(QStringLiteral("DELETE FROM t")), qPrintable(db.LastErrorMsg()));
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
    // The refused ATTACH and VACUUM INTO would have created x.db in the working directory, so its
    // absence shows they never ran.
    QVERIFY(!QFile::exists(QStringLiteral("x.db")));
  }

  // Execute without parameters still runs scripts, with comments and empty statements between the
  // statements, unlike the prepared forms above.
  void ScriptsStillRunSeveralStatements()
  {
    const QString f = NewFile(QStringLiteral("script2.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY2(db.Execute(QStringLiteral("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1);\n"
                                       "-- next\nINSERT INTO t VALUES (2); ; /* end */")),
             qPrintable(db.LastErrorMsg()));
    QCOMPARE(Sqlite3(f, QStringLiteral("SELECT group_concat(x) FROM t")), QStringLiteral("1,2"));
  }

  void FailedScriptLeavesConnectionAsFound()
  {
    const QString f = NewFile(QStringLiteral("script.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (x INTEGER)")));
    QVERIFY(!db.Execute(QStringLiteral("PRAGMA foreign_keys=OFF; BEGIN; INSERT INTO t VALUES (1); "
                                       "INSERT INTO nothere VALUES (2); COMMIT; PRAGMA foreign_keys=ON;")));
    QVERIFY(!db.InTransaction());
    QVERIFY(db.ForeignKeysEnabled());
    QCOMPARE(db.QueryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
  }

  // SQLite wraps names in double quotes and doubles any quote inside. SQL Server wraps them in
  // brackets and doubles only the closing bracket, so "a]b" becomes [a]]b].
  void QuotingOfNames_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("mssql");
    QTest::newRow("plain") << "tPerson" << "\"tPerson\"" << "[tPerson]";
    QTest::newRow("bracket") << "a]b" << "\"a]b\"" << "[a]]b]";
    QTest::newRow("quote") << "a\"b" << "\"a\"\"b\"" << "[a\"b]";
  }

  void QuotingOfNames()
  {
    QFETCH(QString, name);
    QFETCH(QString, sqlite);
    QFETCH(QString, mssql);
    QCOMPARE(QuoteNameSQLite(name), sqlite);
    QCOMPARE(QuoteNameMSSQL(name), mssql);
    // The quoted name really names a table of that name.
    const QString f = NewFile(QStringLiteral("quote.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY2(db.Execute(QStringLiteral("CREATE TABLE ") + sqlite + QStringLiteral(" (x INTEGER)")),
             qPrintable(db.LastErrorMsg()));
    // Creating a table with the quoted SQLite form and reading back exactly the unquoted name
    // shows the quoting round-trips.
    QCOMPARE(db.TableNames(), QStringList{name});
  }

  void ReadOnlyRefusesWrites()
  {
    // The file is created and filled on a first connection, and that connection is closed when its
    // scope ends, before the read-only one opens.
    const QString f = NewFile(QStringLiteral("ro.qldb"));
    {
      TSQLiteConnection db;
      QVERIFY(db.Open(f, sofCreate));
      QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (x INTEGER)")));
    }
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofReadOnly));
    QVERIFY(db.ReadOnly());
    QVERIFY(!db.Execute(QStringLiteral("INSERT INTO t VALUES (1)")));
    QVERIFY(db.LastErrorMsg().contains(QStringLiteral("readonly")));
    // It cannot take the write lock a transaction begins with elsewhere, but
    // may read in one.
    QVERIFY2(db.TransBegin(), qPrintable(db.LastErrorMsg()));
    QCOMPARE(db.QueryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    QVERIFY(db.TransCommit());
  }

  // instr, replace and the trims with a set of characters, as a connection
  // for SQL from outside has them, give what the engine's own give (the
  // sqlite3 program): types, bytes and characters, NULLs, blobs, broken
  // UTF-8, the length limit. Texts over a megabyte, where the engine's own
  // would take minutes, have their results written out.
  void BoundedFunctionsGiveTheEngineResults_data()
  {
    // The expected value is type plus ':' plus the hex of the result, so the comparison covers the
    // type and the exact bytes. An empty value means the expected result is taken from sqlite3 at
    // run time.
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected"); // empty: as sqlite3 gives it
    // big is 2500000 'a' followed by 'b', and needle is 1200000 'a' followed by 'b'. The needle
    // can only fit at the end, so instr finds it at 2500001 − 1200001 + 1 = 1300001.
    const QString big = QStringLiteral("printf('%.*c', 2500000, 'a') || 'b'");
    const QString needle = QStringLiteral("printf('%.*c', 1200000, 'a') || 'b'");
    const struct
    {
      const char *Tag;
      QString Expr;
      QString Expected;
    } rows[] = {
        {"instr", "instr('abcabc', 'ca')", {}},
        {"instr, empty needle", "instr('abc', '')", {}},
        {"instr, both empty", "instr('', '')", {}},
        {"instr, not found", "instr('abc', 'abcd')", {}},
        {"instr, NULL text", "instr(NULL, 'a')", {}},
        {"instr, NULL needle", "instr('a', NULL)", {}},
        {"instr, characters", "instr('ÄäÖ-ö', 'ö')", {}},
        {"instr, needle inside a character", "instr('ÄäÖ-ö', x'B6')", {}},
        {"instr, needle inside the first character", "instr(x'C3A4' || 'b', x'A462')", {}},
        {"instr, two blobs", "instr(x'C3A4C3B60203', x'C3B6')", {}},
        {"instr, blob and text", "instr(x'C3A4C3B6', 'ö')", {}},
        {"instr, numbers", "instr(12345, 34)", {}},
        {"instr, NUL inside", "instr('ab' || char(0) || 'cd', 'cd')", {}},
        {"instr, long needle", "instr(printf('%.*c', 5000, 'a') || 'b', printf('%.*c', 300, 'a') || 'b')", {}},
        {"instr, megabytes", QStringLiteral("instr(%1, %2)").arg(big, needle), "integer:31333030303031"},
        {"replace", "replace('abcabc', 'b', 'XY')", {}},
        {"replace, no overlaps", "replace('aaa', 'aa', 'b')", {}},
        {"replace, empty pattern", "replace('abc', '', 'x')", {}},
        {"replace, empty pattern keeps the type", "replace(123, '', 'x')", {}},
        {"replace, number", "replace(1232, '2', 'x')", {}},
        {"replace, NULL text", "replace(NULL, 'a', 'b')", {}},
        {"replace, NULL pattern", "replace('a', NULL, 'b')", {}},
        {"replace, NULL replacement", "replace('a', 'a', NULL)", {}},
        {"replace, umlaut", "replace('Müller', 'ü', 'ue')", {}},
        {"replace, pattern starting with NUL", "replace(x'41004200', x'00', 'z')", {}},
        {"replace, blob", "replace(x'41424142', 'B', 'z')", {}},
        {"replace, longer pattern", "replace('abc', 'abcd', 'x')", {}},
        {"replace, to nothing", "replace('abab', 'b', '')", {}},
        {"replace, over the length limit", "replace(printf('%.*c', 600, 'a'), 'a', 'bb')", {}},
        {"replace, text as long as the limit", "replace(printf('%.*c', 3999999, 'a') || 'a', 'x', 'y')", {}},
        {"replace, megabytes",
         QStringLiteral("length(replace(%1, %2, 'x')) || substr(replace(%1, %2, 'x'), 1299999)").arg(big, needle),
         "text:31333030303031616178"},
        {"ltrim", "ltrim('xxyabcx', 'xy')", {}},
        {"rtrim", "rtrim('xabcxyx', 'xy')", {}},
        {"trim", "trim('xyabcyx', 'yx')", {}},
        {"ltrim, empty set", "ltrim('abc', '')", {}},
        {"ltrim, NULL text", "ltrim(NULL, 'a')", {}},
        {"rtrim, NULL set", "rtrim('a', NULL)", {}},
        {"ltrim, umlauts", "ltrim('ääbä', 'ä')", {}},
        {"rtrim, accents", "rtrim('abéèé', 'èé')", {}},
        {"trim, four bytes", "trim('💶💶a💶', '💶')", {}},
        {"ltrim, number", "ltrim(12300, '1')", {}},
        {"rtrim, number as set", "rtrim(12300, 0)", {}},
        {"ltrim, everything", "ltrim(x'C3A9C3A9', 'é')", {}},
        {"rtrim, text ending in a broken character", "rtrim(x'61C3', 'é')", {}},
        {"ltrim, text starting with a broken character", "ltrim(x'C3' || 'é', 'é')", {}},
        {"ltrim, set of a lone first byte", "ltrim(x'C3A9C3', x'C3')", {}},
        {"rtrim, set of a lone continuation byte", "rtrim(x'61C3A9A9', x'A9')", {}},
        {"trim, set with an overlong character", "trim(x'C0AF61C0AF', x'C0AF')", {}},
        {"trim, set with a character too long", "trim(x'C3A9A961C3A9A9', x'C3A9A9' || 'x')", {}},
        {"ltrim, set up to its NUL", "ltrim('abc', 'a' || char(0) || 'b')", {}},
        {"ltrim, megabytes", "length(ltrim(printf('%.*c', 3000000, 'a'), printf('%.*c', 1000000, 'b') || 'a'))",
         "integer:30"},
    };
    // addRow with "%s" treats the tag as an argument, not as a format string.
    for (const auto &r : rows)
      QTest::addRow("%s", r.Tag) << r.Expr << r.Expected;
  }
  void BoundedFunctionsGiveTheEngineResults()
  {
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    const QString f = NewFile(QStringLiteral("bounded.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    // The bounded functions replace the engine's ones on this connection only. The length limit of
    // 4000000 matches the ".limit length" that sqlite3 is given below.
    QVERIFY(db.RegisterBoundedFunctions());
    db.SetMaxValueLength(4000000);
    const QString sql = QStringLiteral("SELECT typeof(%1) || ':' || hex(%1);").arg(expr);
    QString ours;
    try {
      ours = db.QueryValue(sql).toString();
    } catch (const ESQLError &e) {
      // Masking with 0xFF turns an extended SQLite code into its primary code, so our errors
      // compare with the "error 18" that sqlite3's "too big" message maps to.
      ours = QStringLiteral("error %1").arg(e.Code() & 0xFF);
    }
    if (expected.isEmpty()) {
      const SQLiteTest::TSqlite3Run r =
          SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), f}, (QStringLiteral(".limit length 4000000\n") + sql).toUtf8());
      // A negative exit code is taken to mean that sqlite3 could not be run.
      QVERIFY2(r.Rc >= 0, "sqlite3 missing");
      // (The first line of its output is the limit it set.)
      expected = r.Err.contains("too big") ? QStringLiteral("error 18") : r.Output().section(QLatin1Char('\n'), -1);
      // The last output line is taken as the result, so an empty value or text containing "length"
      // means the limit line was read instead.
      QVERIFY2(!expected.isEmpty() && !expected.contains(QLatin1String("length")), qPrintable(QString::fromUtf8(r.Err)));
    }
    QCOMPARE(ours, expected);
  }

  // Many small random calls, against the sqlite3 program in one run: the
  // engine's LIKE (which ignores the case of A to Z, as ours does) and its
  // instr, replace and trims.
  void BoundedFunctionsMatchTheEngineOnRandomTexts()
  {
    const QString f = NewFile(QStringLiteral("bounded-random.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.RegisterBoundedFunctions());
    // A fixed seed gives the same 2800 expressions on every run (400 rounds of 7), so a mismatch
    // can be reproduced.
    QRandomGenerator random(20240517);
    // text returns a quoted SQL literal of 0 to AMax characters from the alphabet. None of the
    // alphabets contains a quote, so the literal needs no escaping.
    const auto text = [&](const char *AAlphabet, int AMax) -> QString {
      const QString alphabet = QString::fromUtf8(AAlphabet);
      QString t;
      for (int n = int(random.bounded(AMax + 1)); n > 0; --n)
        t += alphabet[int(random.bounded(alphabet.size()))];
      return QStringLiteral("'") + t + QStringLiteral("'");
    };
    QStringList exprs;
    for (int i = 0; i < 400; ++i) {
      exprs << text("abAB", 9) + QStringLiteral(" LIKE ") + text("ab%_", 6)
            << text("aab", 8) + QStringLiteral(" LIKE ") + text("a%b", 5)
            << QStringLiteral("instr(%1, %2)").arg(text("abä", 9), text("abä", 3))
            << QStringLiteral("replace(%1, %2, %3)").arg(text("abä", 9), text("abä", 2), text("xä", 3))
            << QStringLiteral("ltrim(%1, %2)").arg(text("abä", 7), text("aä", 2))
            << QStringLiteral("rtrim(%1, %2)").arg(text("abä", 7), text("bä", 2))
            << QStringLiteral("trim(%1, %2)").arg(text("abä", 7), text("abä", 2));
    }
    QStringList ours;
    QString script;
    for (const QString &e : exprs) {
      // quote() makes NULL, numbers and texts look different in the output, so a difference in
      // type shows up as well as a difference in value.
      const QString sql = QStringLiteral("SELECT quote(%1);").arg(e);
      ours << db.QueryValue(sql).toString();
      script += sql + QLatin1Char('\n');
    }
    // All the statements go to sqlite3 in one run. Its output lines are then matched to ours by
    // index, so no stderr text and equal counts are required first.
    const SQLiteTest::TSqlite3Run r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), f}, script.toUtf8());
    QCOMPARE(QString::fromUtf8(r.Err), QString());
    const QStringList theirs = r.Output().split(QLatin1Char('\n'));
    QCOMPARE(theirs.size(), ours.size());
    for (int i = 0; i < ours.size(); ++i)
      QVERIFY2(ours[i] == theirs[i], qPrintable(exprs[i] + QStringLiteral(": ") + ours[i] + QStringLiteral(" / ") + theirs[i]));
  }

  // One call whose work grows with two lengths at once asks the connection's
  // stop as it goes: it ends soon after the stop says so, with
  // SQLITE_INTERRUPT, and the connection serves the next statement.
  void LongSingleCallsAskTheStop_data()
  {
    QTest::addColumn<QString>("sql");
    // "_" in a part between two "%": bits of the part's length per
    // character of the text.
    QTest::newRow("LIKE with a long part of '_'")
        << "SELECT printf('%.*c', 3000000, 'a') LIKE '%' || replace(printf('%.*c', 20000, 'a'), 'a', 'a_') || 'b%'";
    // A set of broken characters: the engine's way, every character of the
    // set at every place.
    QTest::newRow("ltrim with a broken set")
        << "SELECT length(ltrim(printf('%.*c', 2000000, 'a'), replace(printf('%.*c', 500000, 'b'), 'b', x'C0') || 'a'))";
  }
  void LongSingleCallsAskTheStop()
  {
    QFETCH(QString, sql);
    const QString f = NewFile(QStringLiteral("bounded-stop.qldb"));
    TSQLiteConnection db;
    QVERIFY(db.Open(f, sofCreate));
    QVERIFY(db.RegisterBoundedFunctions());
    QElapsedTimer took;
    took.start();
    std::atomic<int> asked{0};
    // Few steps of the engine, so mainly the call itself asks.
    db.SetProgressHandler(
        [&] {
          ++asked;
          return took.elapsed() > 300;
        },
        1000000);
    try {
      db.QueryValue(sql);
      QFAIL("the call ran to its end");
    } catch (const ESQLError &e) {
      QCOMPARE(e.Code() & 0xFF, 9); // SQLITE_INTERRUPT
    }
    // The call stopped within about a second after the handler started asking for it. More than
    // one call of the handler shows the function itself asked, and not only the engine between its
    // own steps.
    QVERIFY2(took.elapsed() < 1300, qPrintable(QString::number(took.elapsed())));
    QVERIFY(asked > 1);
    // Removing the handler matters: more than 300 ms have passed, so it would interrupt the next
    // statement at once.
    db.SetProgressHandler({});
    QCOMPARE(db.QueryValue(QStringLiteral("SELECT instr('abc', 'c')")).toInt(), 3);
  }
};

TRALO_TEST(SQLiteConnection)
#include "tst_SQLiteConnection.moc"
