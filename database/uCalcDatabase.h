#pragma once
// Creating and upgrading calculation database files (SQLite) from a schema
// document: the built-in one (resource ":/sqlx/TRALO_DB_CALC") or a file
// named on the command line.
//
//   TsqlxFile Schema;
//   TCalcDatabase::LoadSchema(Schema);                      // built-in
//   TCalcDatabase::CreateFile("/path/neu.tcdb", Schema, Msg);  // 0 on success
//   TSQLiteConnection db; db.Open(file);
//   int v = TCalcDatabase::DatabaseVersion(db);
//   if (v < TCalcDatabase::SchemaVersion) TCalcDatabase::Upgrade(db, Schema, v, 22, Msg);
#include "database/sqlxCore.h"
#include "database/sqlxDDL.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TSQLiteConnection;

// Observes each step of an upgrade before it runs (progress display).
using TCalcUpgradeStepEvent = std::function<void(const TsqlxDDLExecStep &AStep)>;

class TCalcDatabase
{
public:
  // The database version the built-in schema describes.
  static constexpr int SchemaVersion = 22;
  // The application name in pmxFileInfo.fiiAppName.
  static QString AppName() { return QStringLiteral("Tralo Calculation"); }
  // Name of the built-in schema resource.
  static QString ResourceName() { return QStringLiteral(":/sqlx/TRALO_DB_CALC"); }

  // Results of Create / CreateFile.
  enum { crOK = 0, crNoSchema = -1, crDDLFailed = -2, crFileExists = -4, crCannotOpen = -5 };
  // Results of Upgrade.
  enum { urOK = 0, urException = -1, urFailed = -3 };

  // The built-in schema document as stored.
  static QByteArray ResourceBytes();
  // Loads a schema document. Accepted forms: XML text (UTF-8 with or without
  // BOM, or the encoding its declaration names; without a declaration
  // Windows-1252), or that text as a compressed stream (Int32 size and LH5
  // data, the form the Windows programs stored as resource). False for
  // anything else.
  static bool LoadSchemaBytes(TsqlxFile &ASchema, const QByteArray &ABytes);
  // AFileName empty or blank: the built-in schema.
  static bool LoadSchema(TsqlxFile &ASchema, const QString &AFileName = QString());

  // Creates the schema's tables in an open, empty database and appends the
  // initial rows, all in one transaction. An initial-data table whose row
  // cannot be appended keeps its earlier rows and creation goes on with the
  // next table. crOK, crNoSchema (no tables in ASchema) or crDDLFailed (the
  // database is left as it was).
  // AOnData is called between the tables and the initial rows (progress).
  static int Create(TSQLiteConnection &ADB, TsqlxFile &ASchema, QString &AError,
                    const std::function<void()> &AOnData = {});
  // Creates a new database file; an existing file is never touched. A file
  // that could not be filled is removed again.
  static int CreateFile(const QString &AFileName, TsqlxFile &ASchema, QString &AError);

  // pmxFileInfo.fiiDBVersion when fiiAppName is ours (without regard to
  // case), else -1; -1 also without the table.
  static int DatabaseVersion(TSQLiteConnection &ADB);

  // Adds the foreign-key indexes the file lacks (a file made before every
  // foreign key had one), all in one transaction; the version stays. The
  // number of indexes made, or -1 with AError, the file left as it was.
  static int AddForeignKeyIndexes(TSQLiteConnection &ADB, QString &AError);

  // Runs the scripts AFromVersion+1 .. AToVersion. Each script and its
  // version step is one transaction, so a failure leaves the database at the
  // last complete version; foreign keys are off during the run and checked
  // before each commit. After the last script the foreign-key indexes that
  // the table steps left out are added (AddForeignKeyIndexes; a failure
  // there leaves them to the next open). urOK, urFailed (a script is missing or a step
  // failed; AError says which) or urException.
  static int Upgrade(TSQLiteConnection &ADB, TsqlxFile &ASchema, int AFromVersion, int AToVersion,
                     QString &AError, const TCalcUpgradeStepEvent &AOnStep = {});
};
