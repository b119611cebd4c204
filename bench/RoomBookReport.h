/*
 * Sets up one room-book report run, in order: a fresh calculation database, a generated contract,
 * a report store built from the report sources, and the print system from bfwPrintSystem() pointed
 * at both. That print system is left set to ATmp's folder, the store file and AData after this
 * returns, so ATmp and AData should stay alive while the report is used. Each failing step returns
 * at once with its own error text in AError.
 */
#pragma once
// The room-book report of a contract with ARows rows (buildings, floors and
// rooms) in a new calculation database in ATmp, loaded from a store built
// there and ready to prepare; null with AError when something failed.
#include "BenchDatabase.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ufrxTraloQuery.h"
#include "framework/ubfwXMLDoc.h"
#include "tests/buildroots/BuildRoots.h"

#include <QTemporaryDir>
#include <memory>

namespace Bench {

inline std::unique_ptr<TbfwPrintSystemReport> RoomBookReport(TbfwSQLiteDataModule &AData, const QTemporaryDir &ATmp,
                                                             long ARows, QString &AError)
{
  const QString file = ATmp.filePath(QStringLiteral("bench.qldb"));
  if (!CreateCalculationDatabase(AData, file)) {
    AError = AData.LastErrorMsg();
    return nullptr;
  }
  // Ten buildings of ten floors each; the other rows are rooms on them.
  const QString fill = QStringLiteral(
      "INSERT INTO tPerson (PersonID, FkAnrede, FkAdressformat, Name, LogLocked, FkStandardAdresse, HoralisID, "
      "LogVersion) VALUES (901, 1, 1, 'Muster AG', 0, 0, 0, 1);"
      "INSERT INTO tObjekt (OBJEKTID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, "
      "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor, Adresse, PLZOrt) "
      "VALUES (901, 0, 1, 901, 0, 0, 0, 0, 0, 0, 'Bahnhofstrasse 1', '8001 Zürich');"
      "INSERT INTO tObjektVertrag (OBJEkTVERTRAGID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr) "
      "VALUES (901, 901, 10, 0, 'OF-BENCH');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
      "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, FkAufwandBerechnungsart, "
      "FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo, "
      "Bezeichnung, LVNr, KFlaecheTotal, AnzahlProJahr, JahrTotalMinuten, JahrTotalBetrag) "
      "SELECT 100000 + i, 901, CASE WHEN i <= 10 THEN NULL WHEN i <= 110 THEN 100000 + (i - 11) / 10 + 1 "
      "ELSE 100000 + 11 + (i - 111) % 100 END, 15, 0, 0, 0, 0, i, 0, 0, 0, 0, "
      "CASE WHEN i <= 10 THEN 'Gebäude ' || i WHEN i <= 110 THEN 'Geschoss ' || i "
      "ELSE 'Raum ' || i || ' mit Bodenreinigung, Mobiliar abstauben und Abfall entsorgen' END, "
      "'1.' || (i % 40), 10 + i % 90, 52 + i % 200, 60 * (1 + i % 30), 45.5 * (1 + i % 30) FROM n;")
                           .arg(ARows);
  // Keys are 100000 + i. For example, row 25 is a floor under building 100000 + 14 / 10 + 1 =
  // 100002, and row 250 a room under floor 100000 + 11 + 139 % 100 = 100050. The whole fill runs
  // as one transaction.
  if (!AData.RunInTransaction([&] { return AData.RunCommand(fill); })) {
    AError = AData.LastErrorMsg();
    return nullptr;
  }

  const QString store = ATmp.filePath(QStringLiteral("TraloCalculation.qrep"));
  TbfwReportStoreBuilder builder;
  // The store file is built in ATmp, beside the database, from the report sources under the source
  // tree.
  if (!builder.Build(TraloBuild::Path(TRALO_SOURCE_DIR "/resources/reports/store.xml"), store)) {
    AError = builder.LastError();
    return nullptr;
  }

  // Report classes are registered before the report is loaded from the store; the print system is
  // then given the program folder, store and data.
  RegisterTraloReportClasses();
  TbfwPrintSystem &ps = bfwPrintSystem();
  ps.SetProgramFolder(ATmp.path());
  ps.SetReportDatabaseFilename(store);
  ps.SetData(&AData);
  std::unique_ptr<TbfwPrintSystemReport> report(
      ps.LoadReport(QUuid(QStringLiteral("{81499CBA-1E37-468A-9A3A-4377C28471EE}"))));
  if (!report->Loaded()) {
    AError = QStringLiteral("room-book report not in the store: ") + report->LoadError();
    return nullptr;
  }
  report->Options()->SetPathText(QStringLiteral("variables/reptitle"), QStringLiteral("Raumbuch"));
  report->Options()->SetPathText(QStringLiteral("variables/repsubtitle"), QStringLiteral("OF-BENCH, Muster AG"));
  report->Options()->SetPathText(QStringLiteral("corporateidentity/styles"), bfwTextStylesPrintDefault());
  // The SQL filter limits the report to contract 901, the one inserted above.
  report->Options()->SetPathText(QStringLiteral("sql/filter"), QStringLiteral("tObjektVertrag.ObjektVertragID = 901"));

  return report;
}

} // namespace Bench
