/*
 * Turns the import and export dialog's choices into copy runs without any window. OpenOther builds
 * the other database's module through CreateDataModule and connects it. Items holds the chosen
 * calculations, and Copy walks them in order, setting up one TCopyCalculation per checked entry
 * through ApplyContent with the shared Content set. Copy needs both modules connected, and which
 * one is the source decides whether the run exports or imports.
 */
#include "database/uImportExportLogic.h"

#include "database/ubfwADODataModule.h"
#include "database/ubfwDataModule.h"
#include "database/ubfwSQLiteDataModule.h"

std::unique_ptr<TbfwDataModule> TImportExportLogic::CreateDataModule(TbfwConnectionStringProvider AProvider)
{
  switch (AProvider) {
  case cspSQLOLEDB:
  case cspSQLNCLI:
    return std::make_unique<TDataADO>();
  case cspUndefinded:
  case cspACRFile:
  case cspACRServer:
    return std::make_unique<TDataACR>();
  default:
    return nullptr;
  }
}

std::unique_ptr<TbfwDataModule> TImportExportLogic::OpenOther(const QString &AConnectionString, TbfwDataModule &AOpen,
                                                              const QString &ALabel, QString &AMessage,
                                                              QString &ADetails)
{
  TbfwDBConnectionString C;
  C.LoadFromString(AConnectionString);
  // The flag goes into the parsed string before it is saved again for Connect, so the other
  // database opens with it whatever AConnectionString held.
  C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
  // The message is set before any step that can fail, so each null return carries it; it and
  // ADetails are cleared only on success.
  AMessage = OpenFailedText(ALabel);
  std::unique_ptr<TbfwDataModule> Module = CreateDataModule(C.Provider());
  if (!Module) {
    ADetails = QStringLiteral("Anbieter %1").arg(int(C.Provider()));
    return nullptr;
  }
  Module->SetDatabaseStructure(AOpen.DatabaseStructure());
  Module->OnSecurityCheck = AOpen.OnSecurityCheck;
  bool Ok = false;
  try {
    Ok = Module->Connect(C.SaveToString(true));
    // When Connect returns false without throwing, the details are the module's own error text; a
    // thrown std::exception replaces them with its what() text.
    ADetails = Module->LastErrorMsg();
  } catch (const std::exception &E) {
    ADetails = QString::fromUtf8(E.what());
  }
  if (!Ok)
    return nullptr;
  AMessage.clear();
  ADetails.clear();
  return Module;
}

QStringList TImportExportLogic::ContentCaptions()
{
  return {QStringLiteral("Stammdaten, Dokumente, Wegleitung"),
          QStringLiteral("Raumbuch"),
          QStringLiteral("Reinigungsgruppen"),
          QStringLiteral("Leistungsverzeichnis"),
          QStringLiteral("Dispopläne"),
          QStringLiteral("Bodenbeläge"),
          QStringLiteral("Kunde")};
}

TImportExportContents TImportExportLogic::AllContents()
{
  TImportExportContents All;
  // The loop relies on the enum running without gaps from iecStammdaten to iecKunde; a value added
  // after iecKunde stays out of the set until the bound is changed.
  for (int i = iecStammdaten; i <= iecKunde; ++i)
    All.insert(TImportExportContent(i));
  return All;
}

void TImportExportLogic::ApplyContent(TCopyCalculation &ACopy, const TImportExportContents &AContent)
{
  // Each call starts from all data items with only ccoUseOriginalNr, so nothing set on ACopy
  // before survives. Unchecked content is then removed item by item, and iecStammdaten has no
  // branch, so it is never removed.
  ACopy.DataItems = TCopyCalculation::AllDataItems();
  ACopy.Options = {ccoUseOriginalNr};
  if (!AContent.contains(iecRaumbuch))
    ACopy.ExcludeData(ccdRaumbuch);
  if (!AContent.contains(iecReinigungsgruppen)) {
    ACopy.ExcludeData(ccdReinigungsgruppen);
    ACopy.ExcludeData(ccdReinigungsgruppenRLManuell);
    ACopy.ExcludeData(ccdReinigungsgruppenRLBerechnet);
  }
  if (!AContent.contains(iecLeistungsverzeichnis)) {
    ACopy.ExcludeData(ccdLeistungsverzeichnis);
    ACopy.ExcludeData(ccdTaetigkeiten);
  }
  if (!AContent.contains(iecDispoplaene))
    ACopy.ExcludeData(ccdDispoplan);
  if (!AContent.contains(iecBodenbelaege))
    ACopy.ExcludeData(ccdBodenbelag);
  if (!AContent.contains(iecKunde)) {
    // As a transfer import without a customer: the site is linked to person 1.
    ACopy.Options.insert(ccoLinkPerson);
    ACopy.Options_FkVerwaltung = 1;
    ACopy.Options_FkVerwalter = 1;
  }
}

QString TImportExportLogic::OpenFailedText(const QString &ALabel)
{
  return QStringLiteral("Die angegebende Datenbank (%1) kann nicht geöffnet werden.").arg(ALabel);
}

QString TImportExportLogic::ConfirmText(TDlgImportExportMode AMode)
{
  return AMode == iemExport ? QStringLiteral("Wollen Sie die markierten Objekte exportieren?")
                            : QStringLiteral("Wollen Sie die markierten Objekte importieren?");
}

QString TImportExportLogic::GroupCaption(TDlgImportExportMode AMode)
{
  return AMode == iemExport ? QStringLiteral("Ziel") : QStringLiteral("Quelle");
}

QString TImportExportLogic::ActionCaption(TDlgImportExportMode AMode)
{
  return AMode == iemExport ? QStringLiteral("Exportieren") : QStringLiteral("Importieren");
}

int TImportExportLogic::AddItem(const TImportExportItem &AItem)
{
  // An entry already listed is only checked again; its caption and number stay as they were first
  // added.
  for (int i = 0; i < Items.size(); ++i)
    if (Items[i].ObjektVertragID == AItem.ObjektVertragID) {
      Items[i].Checked = true;
      return i;
    }
  Items.append(AItem);
  Items.last().Checked = true;
  return int(Items.size()) - 1;
}

void TImportExportLogic::RemoveItem(int AIndex)
{
  if (AIndex >= 0 && AIndex < Items.size())
    Items.removeAt(AIndex);
}

TImportExportResult TImportExportLogic::Copy(TbfwDataModule &ASource, TbfwDataModule &ADestination,
                                             const TProgress &AProgress)
{
  TImportExportResult R;
  // Positions run from 1 to n against a maximum of n + 1, so three entries report 1/4, 2/4 and
  // 3/4. Skipped and unchecked entries still advance the position.
  const int Max = int(Items.size()) + 1;
  for (int i = 0; i < Items.size(); ++i) {
    TImportExportItem &Item = Items[i];
    if (AProgress)
      AProgress(i + 1, Max, Item.Caption);
    if (R.Rc != 0 || !Item.Checked)
      continue;
    TCopyCalculation C;
    ApplyContent(C, Content);
    C.SourceObjektVertragID = Item.ObjektVertragID;
    C.SourceDataModule = &ASource;
    C.DestinationDataModule = &ADestination;
    if (C.Execute() != 0) {
      R.Rc = -1;
      const QString Name = Item.ObjektVertragNr.isEmpty() ? Item.Caption : Item.ObjektVertragNr;
      R.Message = QStringLiteral("Die Kalkulation %1 konnte nicht kopiert werden.").arg(Name);
      R.Details = C.LastErrorDetail;
      if (R.Copied > 0)
        R.Details += QStringLiteral("\n%1 Kalkulation(en) wurden vorher kopiert.").arg(R.Copied);
      continue;
    }
    // Only a successful copy unchecks its entry; the failed one stays checked, so a later run
    // retries it and passes over those already copied.
    Item.Checked = false;
    ++R.Copied;
  }
  return R;
}
