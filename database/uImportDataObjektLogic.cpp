/*
 * Imports the calculation schemes of one contract into another inside one transaction. First it
 * deletes the destination's standard schemes. Next it copies the source's schemes with
 * TCopyRecords, logging each old key against its new key in a TCopyRecordLog. Then it copies the
 * schemes' positions, with their scheme key mapped through that log, and marks the destination's
 * scheme results as replaced. Any failure rolls everything back and puts a headline naming both
 * calculations in front of the detail; Confirm is the dialog's handler that asks before importing.
 */
#include "database/uImportDataObjektLogic.h"

#include "database/uCopyCalculation.h"
#include "database/uCopyRecords.h"
#include "database/uSchemeResults.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwMessages.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlSysUtils.h"

QString TImportDataObjekt::SpinnerTable()
{
  return QStringLiteral("tObjektVertrag INNER JOIN tObjekt ON FkObjekt = ObjektID");
}

QString TImportDataObjekt::SpinnerFilter(int ADestinationObjektVertragID)
{
  // Keeps the destination contract out of the selectable sources.
  return QStringLiteral("ObjektVertragID <> %1").arg(ADestinationObjektVertragID);
}

int TImportDataObjekt::Import(int ASourceObjektVertragID, int ADestinationVertragID,
                              const TDlgImportDataObjektItems &AData)
{
  LastError.clear();
  // A source that is missing or the same as the destination is refused with -1 before any
  // transaction starts.
  if (ASourceObjektVertragID <= 0 || ASourceObjektVertragID == ADestinationVertragID) {
    LastError = QStringLiteral("Eine Kalkulation kann nicht aus sich selbst importiert werden.");
    return -1;
  }
  // Only the scheme item does anything; without it the call returns 0 without touching the
  // database.
  if (!AData.contains(idoiBerechnungsschema))
    return 0;
  if (!FData.TransBegin()) {
    LastError = FData.LastErrorMsg();
    return -3;
  }
  int Result = -3;
  try {
    // The lambda lets each step return its result code directly; the commit below runs only when
    // it returns 0.
    Result = [&] {
      // Only the destination's standard schemes are deleted; its other schemes stay, and the
      // copied ones are added beside them.
      if (!FData.RunCommand(QStringLiteral("DELETE FROM tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = ? "
                                           "AND obsStandardSchema = 1"),
                            {ADestinationVertragID})) {
        LastError = FData.LastErrorMsg();
        return -3;
      }
      // Declared outside the block so the key log outlives the first copier, because the position
      // copy below maps its foreign key through it.
      TCopyRecordLog Schemes(QStringLiteral("obsID"));
      {
        auto Src = FData.CreateQuery(
            QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = ?"),
            {ASourceObjektVertragID});
        // Used only as the dataset the copier posts new rows into.
        auto Dst = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschema WHERE obsID = -1"));
        TCopyRecords C;
        C.SetSource(Src.get());
        C.SetDestination(Dst.get());
        C.SetKeyFieldName(QStringLiteral("obsID"));
        C.SetLog(&Schemes);
        // Every copied scheme is attached to the destination contract.
        C.AddChange(QStringLiteral("obsFkObjektVertrag"), ADestinationVertragID);
        if (const int r = C.Execute(); r != 0) {
          LastError = QStringLiteral("Berechnungsschemas: ") + C.LastError;
          return r;
        }
      }
      // The source's positions are found through their schemes, by joining to the schemes of the
      // source contract.
      auto Src = FData.CreateQuery(
          QStringLiteral("SELECT tObjektVertragBerechnungsschemaPos.* FROM tObjektVertragBerechnungsschemaPos INNER "
                         "JOIN tObjektVertragBerechnungsschema ON obspFkBerechnungsschema = obsID WHERE "
                         "obsFkObjektVertrag = ?"),
          {ASourceObjektVertragID});
      auto Dst = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos WHERE obspID = -1"));
      TCopyRecords C;
      C.SetSource(Src.get());
      C.SetDestination(Dst.get());
      C.SetKeyFieldName(QStringLiteral("obspID"));
      // Each position's scheme key is replaced by the new key that the Schemes log recorded for
      // its scheme.
      C.AddForeignKey(QStringLiteral("obspFkBerechnungsschema"), &Schemes);
      // Only the schemes come along: the target keeps its own plans, rates
      // and additions, and nothing names the source's.
      TCopyCalculation::SchemePositionKeys(C, nullptr, nullptr, nullptr);
      if (const int r = C.Execute(); r != 0) {
        LastError = QStringLiteral("Positionen der Berechnungsschemas: ") + C.LastError;
        return r;
      }
      // The results of the deleted standard scheme name positions that are
      // gone; the figures wait for the next calculation.
      if (!TSchemeResults::PositionsReplaced(FData, ADestinationVertragID)) {
        LastError = FData.LastErrorMsg();
        return -3;
      }
      return 0;
    }();
    // A failed commit counts as an engine failure, -3, and takes the rollback path below.
    if (Result == 0 && !FData.TransCommit()) {
      LastError = FData.LastErrorMsg();
      Result = -3;
    }
  } catch (const std::exception &E) {
    // The framework's Exception message is preferred; any other std::exception's what() is read as
    // local 8-bit text.
    const auto *Ex = dynamic_cast<const Exception *>(&E);
    LastError = Ex ? Ex->Message() : QString::fromLocal8Bit(E.what());
    Result = -3;
  }
  if (Result != 0) {
    try {
      // An exception from the rollback is swallowed, so the error already in LastError is the one
      // reported.
      FData.TransRollback();
    } catch (const std::exception &) {
      // The failure that brought us here is the one to report.
    }
    // Which quotes, in words; the database's reason follows.
    const QString Headline =
        QStringLiteral("Die Berechnungsschemas der Kalkulation %1 konnten nicht in die Kalkulation %2 importiert "
                       "werden.")
            .arg(TCopyCalculation::QuoteText(FData, ASourceObjektVertragID),
                 TCopyCalculation::QuoteText(FData, ADestinationVertragID));
    // Headline first, then the detail on a new line; the headline alone when no detail was
    // recorded.
    LastError = LastError.isEmpty() ? Headline : Headline + QLatin1Char('\n') + LastError;
  }
  return Result;
}

bool TImportDataObjekt::Confirm(int ASourceObjektVertragID, int ADestinationVertragID,
                                const TDlgImportDataObjektItems &AChecked)
{
  // The question comes before the empty check, so the user confirms even when nothing is checked
  // and only then gets the message.
  if (!ShowDestructiveQuestion(QStringLiteral("Alle vorhandenen Daten werden überschrieben.") + QLatin1Char(' ') +
                               QStringLiteral("Wollen Sie wirklich fortfahren?")))
    return false;
  if (AChecked.isEmpty()) {
    ShowMessageDialog(QStringLiteral("Bitte füllen Sie alle Felder aus."), mtInformation, mbOK);
    return false;
  }
  // True lets the dialog close; on failure the error built by Import is shown.
  if (Import(ASourceObjektVertragID, ADestinationVertragID, AChecked) == 0)
    return true;
  ShowTaskDialog(QStringLiteral("Beim Einfügen ist ein Fehler aufgetreten."), LastError, mtError, QString(), -1, 0,
                 mbOK);
  return false;
}
