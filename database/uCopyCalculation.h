#pragma once
// Copies one calculation - a contract of tObjektVertrag with its site, the
// site's customer and the contract's child tables - under new keys from
// one data module to another or within one, all in one transaction (a
// savepoint inside a caller's). In replace mode chosen child data of a
// template is written into an existing contract instead.
//
//   TCopyCalculation C;
//   C.SourceObjektVertragID = 12;
//   C.SourceDataModule = &Data; C.DestinationDataModule = &Other;
//   C.Options = {ccoUseOriginalNr};
//   if (C.Execute() != 0) ... C.LastError
//   NewContract = C.DestinationObjektVertragID;
#include <QSet>
#include <QString>
#include <memory>

class TbfwDataModule;
class TCopyRecordLog;
class TCopyRecords;
class TCopyRecordsSQLite;

enum TCopyCalculationOption { ccoLinkPerson, ccoRemark, ccoUseOriginalNr, ccoReplaceExistingData };
using TCopyCalculationOptions = QSet<TCopyCalculationOption>;

enum TCopyCalculationDataItem {
  ccdKunde,
  ccdKundeAnsprechperson,
  ccdRaumbuch,
  ccdReinigungsgruppen,
  ccdReinigungsgruppenRLManuell,
  ccdReinigungsgruppenRLBerechnet,
  ccdLeistungsverzeichnis,
  ccdTaetigkeiten,
  ccdDispoplan,
  ccdBodenbelag,
  ccdRessource,
  ccdDokumente,
  ccdStundensatz,
  ccdRaumnutzungsplan,
  ccdLeistungserbringer,
  ccdVariablen,
  ccdBerechnungsschema,
  ccdObjektVertragWegleitung,
  ccdObjektNotizen
};
using TCopyCalculationDataItems = QSet<TCopyCalculationDataItem>;

class TCopyCalculation
{
public:
  // No options, every data item.
  TCopyCalculation();
  TCopyCalculation(const TCopyCalculation &) = delete;
  TCopyCalculation &operator=(const TCopyCalculation &) = delete;

  static TCopyCalculationDataItems AllDataItems();

  // A quote as messages name it: its number with the site's address and
  // town in brackets; its key when it cannot be read.
  static QString QuoteText(TbfwDataModule &AData, int AObjektVertragID);

  // The columns of a copied scheme position that name other rows of its
  // contract - the plan, the hourly rate and, for basis type 4, the
  // addition type - mapped through the logs of those rows' copies. A null
  // log: that table was not copied along, and the column is cleared. Codes
  // of 0 and below stay as they are.
  static void SchemePositionKeys(TCopyRecords &ACopy, TCopyRecordLog *APlans, TCopyRecordLog *ARates,
                                 TCopyRecordLog *AAdditionTypes);

  int SourceObjektVertragID = 0;
  TbfwDataModule *SourceDataModule = nullptr;
  // The source module when not set.
  TbfwDataModule *DestinationDataModule = nullptr;
  // In replace mode the contract that receives the data; after a
  // successful Execute the destination contract.
  int DestinationObjektVertragID = 0;
  TCopyCalculationOptions Options;
  // Customer and contact written into the copied site with ccoLinkPerson.
  int Options_FkVerwaltung = 0;
  int Options_FkVerwalter = 0;
  TCopyCalculationDataItems DataItems;
  // Why the last Execute failed: which quote could not be copied (or taken
  // over), then on the next line the part that failed and the database's
  // reason.
  QString LastError;
  // The part that failed and the reason alone, for callers that name the
  // quote themselves.
  QString LastErrorDetail;
  // Between two SQLite databases (or within one) the child tables are
  // copied set-wise, with the same result; false: always row by row.
  bool AllowSetWise = true;
  // Whether the last Execute copied set-wise.
  bool CopiedSetWise = false;

  // Replace mode: AData of the source is written into contract AObjektVertragID.
  void PrepareReplaceData(int AObjektVertragID, const TCopyCalculationDataItems &AData);
  void ExcludeData(TCopyCalculationDataItem AData) { DataItems.remove(AData); }

  // 0 committed; -1 refused before writing (no such contract, columns in
  // another order, replace mode with the room book); -3 a failure during
  // the copy. Anything but 0 leaves the destination as it was. Result rows
  // of the scheme whose position is gone are not copied. In replace mode
  // with the schemes, the target's results of its former positions go and
  // its figures are marked out of date (TSchemeResults).
  int Execute();

private:
  class TRun;
  // The set-wise copy from ASource into ADestination; null where only the
  // row-by-row copy can do it.
  static std::unique_ptr<TCopyRecordsSQLite> SetWiseCopy(TbfwDataModule &ASource, TbfwDataModule &ADestination);
};
