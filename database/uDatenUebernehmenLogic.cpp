/*
 * Serves the "take data from template" dialog. Load records the open contract and lists the
 * candidate templates. TakeOver takes an index into that list, asks for confirmation and runs
 * TCopyCalculation in replace mode from the chosen template into the recorded contract, with one
 * data module as both source and destination. Load must come first, because it sets both the list
 * and the destination key that TakeOver uses.
 */
#include "database/uDatenUebernehmenLogic.h"

#include "database/ubfwDataModule.h"
#include "framework/ubfwMessages.h"

const std::vector<std::pair<QString, TCopyCalculationDataItem>> &TDatenUebernehmen::Items()
{
  // Built once on first use; its order is the order of the check list.
  static const std::vector<std::pair<QString, TCopyCalculationDataItem>> List = {
      {QStringLiteral("Dokumente"), ccdDokumente},
      {QStringLiteral("Berechnungsschema"), ccdBerechnungsschema},
      {QStringLiteral("Variable"), ccdVariablen},
      {QStringLiteral("Wegleitung"), ccdObjektVertragWegleitung},
      {QStringLiteral("Notizen"), ccdObjektNotizen},
  };
  return List;
}

QString TDatenUebernehmen::ConfirmationText()
{
  return QStringLiteral("Wollen Sie wirklich alle gewählten Daten im aktiven Objekt mit den Daten aus der Vorlage "
                        "überschreiben?") +
         QLatin1Char(' ') + QStringLiteral("Dieser Vorgang kann nicht rückgängig gemacht werden.");
}

void TDatenUebernehmen::Load(int AObjektVertragID, bool AAll)
{
  FObjektVertragID = AObjektVertragID;
  FTemplates.clear();
  // Without AAll only contracts whose object has FkObjektArt -1 are listed; the open contract is
  // always left out by the bound "?".
  const QString SQL = QStringLiteral("SELECT ObjektVertragID, ObjektVertragNr, Adresse, PLZOrt FROM tObjektVertrag "
                                     "INNER JOIN tObjekt ON FkObjekt = ObjektID WHERE ") +
                      (AAll ? QString() : QStringLiteral("tObjekt.FkObjektArt = -1 and ")) +
                      QStringLiteral(" ObjektVertragID <> ? ORDER BY ObjektVertragNr");
  auto Q = FData.CreateQuery(SQL, {AObjektVertragID});
  for (Q->First(); !Q->Eof(); Q->Next())
    FTemplates.push_back({Q->Fields(0).AsInteger(), QStringList{Q->Fields(1).AsString(), Q->Fields(2).AsString(),
                                                                Q->Fields(3).AsString()}
                                                        .join(QStringLiteral(", "))});
  // A placeholder with an invalid QVariant, which CanTakeOver rejects, so the list is never empty.
  if (FTemplates.empty())
    FTemplates.push_back({QVariant(), QStringLiteral("keine")});
}

bool TDatenUebernehmen::CanTakeOver(int AIndex) const
{
  return AIndex >= 0 && AIndex < int(FTemplates.size()) && FTemplates[size_t(AIndex)].Value.isValid();
}

bool TDatenUebernehmen::TakeOver(int ATemplateIndex, const TCopyCalculationDataItems &AItems)
{
  LastError.clear();
  // Recorded before the checks, so DataItems holds the last choice even when nothing is copied.
  DataItems = AItems;
  if (AItems.isEmpty() || !CanTakeOver(ATemplateIndex))
    return false;
  // Declining the question returns false and leaves LastError empty.
  if (!ShowDestructiveQuestion(ConfirmationText()))
    return false;
  TCopyCalculation C;
  C.SourceObjektVertragID = FTemplates[size_t(ATemplateIndex)].Value.toInt();
  C.SourceDataModule = &FData;
  C.DestinationDataModule = &FData;
  C.PrepareReplaceData(FObjektVertragID, AItems);
  // Execute returns 0 on success; any other result is shown to the user with the copier's
  // LastError.
  if (C.Execute() == 0)
    return true;
  LastError = C.LastError;
  ShowTaskDialog(QStringLiteral("Beim Einfügen ist ein Fehler aufgetreten."), LastError, mtError, QString(), -1, 0,
                 mbOK);
  return false;
}
