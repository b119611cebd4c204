/*
 * Drives the new-quote wizard. It builds an in-memory tree of template sources in FVorlagen: own
 * templates, template files, web channels, offline resources and existing calculations. It keeps
 * the wizard's entries in the single row of FDataRow, and decides the page order and whether each
 * page may be left. Finish opens one transaction. Inside it, CopyAndWrite either copies the chosen
 * template's calculation into the working database with TCopyCalculation or opens empty queries,
 * and WriteNew then fills the site and contract rows from FDataRow. The logic objects are reset
 * before the datasets they wrap, and temporary template files are removed whether or not the copy
 * succeeded.
 */
#include "calculation/uOfferteNeuLogik.h"

#include "calculation/uBerechnungsEingaben.h"
#include "calculation/uPersonPresenter.h"
#include "calculation/uVorlagenDateien.h"
#include "database/uBasePersonBL.h"
#include "database/uCopyCalculation.h"
#include "database/uObjektBL.h"
#include "database/uObjektVertragBL.h"
#include "database/uTransfer.h"
#include "database/uTransferFile.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/TempFile.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwOptions.h"
#include "framework/ubfwWebDocs.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlSysUtils.h"
#include "platform/rtl/rtlTextParts.h"
#include "platform/rtl/rtlGuid.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Category identifiers handed to the three web-document channels the constructor creates.
const QString TOfferteNeuLogik::KategorieV2 = QStringLiteral("F365E3B6-F985-441C-9E0C-6C6FED");
const QString TOfferteNeuLogik::KategorieSanbrio = QStringLiteral("138A1D7E-2EA8-43F3-8B9B-C2060F");
const QString TOfferteNeuLogik::KategorieTutorials = QStringLiteral("00E4A0BE-07B6-47F8-AC8A-19F84C");

namespace {

QString tr(const char *AText) { return QCoreApplication::translate("TOfferteNeuLogik", AText); }

// The main message Finish shows for every failure except a failed write inside the transaction.
const QString kVorlageNichtGeladen =
    QStringLiteral("Die Vorlage konnte nicht geladen werden. Bitte überprüfen Sie die Internet-Verbindung.");

TbfwOptionValue *UserOption(int ACategory, int AKey)
{
  // Without a store for the current user, every option reads as absent, and callers keep their
  // defaults.
  TbfwOptionValues *Store = bfwApplication().Options().RegistryCurrent();
  return Store ? Store->GetOption(ACategory, AKey) : nullptr;
}

QString FileConnection(const QString &AFile, bool AUpdate)
{
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(AFile);
  // Copying connects with this parameter set; LoadDateien, which only lists, connects without it.
  if (AUpdate)
    C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
  return C.SaveToString(false);
}

// A database file of the temporary folder with everything the engine and
// the data module put beside it.
void RemoveTempDatabase(const QString &AFile)
{
  if (AFile.isEmpty())
    return;
  // The base file plus the SQLite rollback journal, write-ahead log and shared-memory side files.
  for (const QString &Suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
    QFile::remove(AFile + Suffix);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(AFile));
  // The backup name depends on the date; only the name for today's date is removed.
  QFile::remove(TbfwSQLiteDataModule::BackupFileName(AFile, QDate::currentDate()));
}

void Debug(const QString &AText) { bfwDebug().Write(dlInfo, AText, QStringLiteral("OfferteNeu")); }

QString NameValueOption(const QString &AOptions, const QString &AName)
{
  // Options are name=value lines; empty lines and runs of CR/LF are skipped. Names compare trimmed
  // and without regard to case, and the value comes back untrimmed. Example:
  // "kontrollreinigung-aktiv=1" asked for as "Kontrollreinigung-Aktiv" returns "1".
  for (const QString &Line : AOptions.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
    const int Eq = Line.indexOf(QLatin1Char('='));
    // Eq > 0 skips lines without "=" and lines that start with "=", since these have no name.
    if (Eq > 0 && Line.left(Eq).trimmed().compare(AName, Qt::CaseInsensitive) == 0)
      return Line.mid(Eq + 1);
  }
  return QString();
}

} // namespace

TOfferteNeuLogik::TOfferteNeuLogik(TbfwDataModule &AData, bool ATemplateDatabase)
    : FData(AData), FTemplateDatabase(ATemplateDatabase)
{
  // Starting the wizard for a template database makes the new object an own template by default.
  EigeneVorlage = ATemplateDatabase;
  // FVorlagen is the tree. FkOrdner is the parent row's ID, -1 for top rows, and FkTyp is one of
  // the vt row types. Document holds what the row selects: a contract id, a file path, "file\id",
  // a web GID or a resource GUID.
  FVorlagen.AddField(QStringLiteral("ID"), ftAutoInc);
  FVorlagen.AddField(QStringLiteral("FkOrdner"), ftInteger);
  FVorlagen.AddField(QStringLiteral("Name"), ftString, 100);
  FVorlagen.AddField(QStringLiteral("Anbieter"), ftString, 100);
  FVorlagen.AddField(QStringLiteral("Details"), ftMemo);
  FVorlagen.AddField(QStringLiteral("Geaendert"), ftDateTime);
  FVorlagen.AddField(QStringLiteral("Version"), ftString, 20);
  FVorlagen.AddField(QStringLiteral("FkTyp"), ftInteger);
  FVorlagen.AddField(QStringLiteral("Document"), ftString, 200);
  FVorlagen.AddField(QStringLiteral("Options"), ftMemo);
  FVorlagen.AddField(QStringLiteral("Stundensatz"), ftCurrency);
  FVorlagen.AddField(QStringLiteral("KB"), ftInteger);

  // FDataRow holds the wizard's entries in one row. It is appended and posted here, so each page
  // can Edit and Post it without inserting.
  FDataRow.AddField(QStringLiteral("ObjektVertragNr"), ftString, 50);
  FDataRow.AddField(QStringLiteral("ObjektAdresse"), ftString, 100);
  FDataRow.AddField(QStringLiteral("ObjektPLZOrt"), ftString, 100);
  FDataRow.AddField(QStringLiteral("ObjektVertragDatum"), ftDate);
  FDataRow.AddField(QStringLiteral("ObjektVertragText"), ftMemo);
  FDataRow.AddField(QStringLiteral("ObjektVertragBezeichnung"), ftString, 50);
  FDataRow.AddField(QStringLiteral("FkVerwaltung"), ftInteger);
  FDataRow.AddField(QStringLiteral("FkVerwalter"), ftInteger);
  FDataRow.AddField(QStringLiteral("Stundensatz"), ftCurrency);
  FDataRow.AddField(QStringLiteral("Pauschalbetrag"), ftCurrency);
  FDataRow.AddField(QStringLiteral("Pauschalstunden"), ftFloat);
  FDataRow.AddField(QStringLiteral("Options"), ftMemo);
  FDataRow.Open();
  FDataRow.Append();
  // Today's date, stored through its float value, as the default quote date.
  FDataRow.FieldByName(QStringLiteral("ObjektVertragDatum")).SetAsFloat(Date());
  FDataRow.FieldByName(QStringLiteral("FkVerwaltung")).SetAsInteger(0);
  FDataRow.FieldByName(QStringLiteral("Stundensatz")).SetAsCurrency(Currency());
  FDataRow.FieldByName(QStringLiteral("Pauschalbetrag")).SetAsCurrency(Currency());
  FDataRow.FieldByName(QStringLiteral("Pauschalstunden")).SetAsFloat(0);
  FDataRow.Post();

  TVorlagenDateien Dateien;
  Dateien.GetFiles(TVorlagenDateien::ftVorlage, VorlagenDateien);

  const QString App = bfwApplication().Info().Name;
  const int LCID = bfwApplication().Localization().GetActiveLCID();
  const QString Cache = bfwApplication().FolderAppDataUser();
  FWebDocsV2 = std::make_unique<TbfwWebDocs>(App, KategorieV2, LCID);
  FWebDocsSanbrio = std::make_unique<TbfwWebDocs>(App, KategorieSanbrio, LCID);
  FWebDocsTutorials = std::make_unique<TbfwWebDocs>(App, KategorieTutorials, LCID);
  for (TbfwWebDocs *W : {FWebDocsV2.get(), FWebDocsSanbrio.get(), FWebDocsTutorials.get()})
    W->EnableLocalCache(Cache);

  // A query by PersonID -1 gives the person logic a tPerson dataset to bind to. NeuerKunde
  // replaces both the query and the logic.
  FPersonQuery = FData.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = -1"));
  FBLPerson = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, FPersonQuery.get());
}

TOfferteNeuLogik::~TOfferteNeuLogik()
{
  // The logic objects go before the datasets they are bound to.
  FBLObjektVertrag.reset();
  FBLObjekt.reset();
  FBLPerson.reset();
  // After the logic objects go, the site and contract queries they were bound to are released.
  FSite.reset();
  FContract.reset();
}

// ------------------------------------------------------------- the list

int TOfferteNeuLogik::AddRow(int AParent, int AType, const QString &AName, const QString &ADocument)
{
  // Appends a tree row and returns its auto-increment ID, which child rows use as FkOrdner. The
  // name is cut to the field's 100 characters, and the new row is left as the current record.
  FVorlagen.Append();
  FVorlagen.FieldByName(QStringLiteral("FkOrdner")).SetAsInteger(AParent);
  FVorlagen.FieldByName(QStringLiteral("FkTyp")).SetAsInteger(AType);
  FVorlagen.FieldByName(QStringLiteral("Name")).SetAsString(AName.left(100));
  FVorlagen.FieldByName(QStringLiteral("Document")).SetAsString(ADocument);
  FVorlagen.FieldByName(QStringLiteral("KB")).SetAsInteger(0);
  FVorlagen.Post();
  return FVorlagen.FieldByName(QStringLiteral("ID")).AsInteger();
}

void TOfferteNeuLogik::SetRowData(int AID, const QString &AVersion, const QString &AAnbieter,
                                  const QString &AOptions, const QVariant &AStundensatz, int AKB)
{
  // Does nothing for an unknown ID. Texts are cut to their field widths, 20 for the version and
  // 100 for the provider.
  if (!FVorlagen.Locate(QStringLiteral("ID"), AID))
    return;
  FVorlagen.Edit();
  FVorlagen.FieldByName(QStringLiteral("Version")).SetAsString(AVersion.left(20));
  FVorlagen.FieldByName(QStringLiteral("Anbieter")).SetAsString(AAnbieter.left(100));
  FVorlagen.FieldByName(QStringLiteral("Options")).SetAsString(AOptions);
  FVorlagen.FieldByName(QStringLiteral("Stundensatz")).SetValue(AStundensatz);
  FVorlagen.FieldByName(QStringLiteral("KB")).SetAsInteger(AKB);
  FVorlagen.Post();
}

QString TOfferteNeuLogik::KalkulationCaption(const TDataSet &AQuery, bool AWithTown)
{
  // Quotes of one site made the same day differ only by their number.
  const QString Adresse = AQuery.FieldByName(QStringLiteral("Adresse")).AsString();
  const QString Ort = AWithTown ? AQuery.FieldByName(QStringLiteral("PLZOrt")).AsString() : QString();
  // Example: Adresse "Hauptstr. 1", PLZOrt "8000 Zug" and number "17" give "Hauptstr. 1, 8000 Zug
  // - 17". Without the town the result is "Hauptstr. 1 - 17".
  return JoinNonEmpty({JoinNonEmpty({Adresse, Ort}, QStringLiteral(", ")),
                       AQuery.FieldByName(QStringLiteral("ObjektVertragNr")).AsString()},
                      QStringLiteral(" - "));
}

void TOfferteNeuLogik::LoadVorlagen()
{
  // Loads only once, because the dataset is first opened here; later calls leave the list as it
  // is.
  if (FVorlagen.Active())
    return;
  FVorlagen.Open();
  const int Placeholder = AddRow(-1, vtLaden, tr("Vorlagen laden..."));
  if (FVorlagen.Locate(QStringLiteral("ID"), Placeholder))
    FVorlagen.Delete();

  bool FoundOwn = false;
  // Own templates and template files both set FoundOwn. FoundOwn later keeps the web and offline
  // groups closed.
  LoadEigene(FoundOwn);
  LoadDateien(FoundOwn);

  // Only the web templates fall back to the offline ones.
  if (FWebDocsV2->FillDocs() != 0) {
    if (ResourceFile && ResourceFile->Active())
      LoadOffline();
  } else {
    AddChannelRows(*FWebDocsV2, vtWebGruppe, QStringLiteral("Tralo ") + tr("Vorlagen"), vtWeb, true);
    if (FWebDocsSanbrio->FillDocs() == 0)
      AddChannelRows(*FWebDocsSanbrio, vtSanbrioGruppe, QStringLiteral("Holvar Sanbrio"), vtSanbrio, false);
  }
  // Tutorials are fetched on their own, whether or not the main channel answered.
  if (FWebDocsTutorials->FillDocs() == 0)
    AddChannelRows(*FWebDocsTutorials, vtTutorialGruppe, tr("Beispiele und Übungen"), vtTutorial, true);

  const int Vorhandene = AddRow(-1, vtVorhandeneGruppe, tr("Vorhandene Objekte"));
  // An empty child row lets the existing-objects group be opened. ExpandRow replaces it with the
  // real calculations on first open.
  AddRow(Vorhandene, vtVorhandenePlatzhalter, QString());

  // Which rows open: the top rows but tutorials, existing calculations and
  // partner templates; web and offline ones only without own templates.
  Expanded.clear();
  FocusID = 0;
  int FirstTop = 0;
  // Walks every row, but only top rows (FkOrdner -1) take part in choosing what opens and which
  // row is first.
  for (FVorlagen.First(); !FVorlagen.Eof(); FVorlagen.Next()) {
    if (FVorlagen.FieldByName(QStringLiteral("FkOrdner")).AsInteger() != -1)
      continue;
    const int ID = FVorlagen.FieldByName(QStringLiteral("ID")).AsInteger();
    const int Type = FVorlagen.FieldByName(QStringLiteral("FkTyp")).AsInteger();
    if (!FirstTop)
      FirstTop = ID;
    if (Type == vtTutorialGruppe || Type == vtVorhandeneGruppe || Type == vtSanbrioGruppe)
      continue;
    if ((Type == vtWebGruppe || Type == vtOfflineGruppe) && FoundOwn)
      continue;
    Expanded.insert(ID);
  }
  // Focus goes to the first row whose parent is the first top row. If that top row has no
  // children, the list is left on its first row.
  if (FirstTop && FVorlagen.Locate(QStringLiteral("FkOrdner"), FirstTop))
    FocusID = FVorlagen.FieldByName(QStringLiteral("ID")).AsInteger();
  // Set before SelectRow, which refuses to move while the list is not marked loaded.
  FListLoaded = true;
  if (FocusID)
    SelectRow(FocusID);
  else
    FVorlagen.First();
}

void TOfferteNeuLogik::LoadEigene(bool &AFound)
{
  try {
    // Only contracts with FkObjektArt -1 are listed as own templates. A failing query is logged,
    // and the rest of the list still loads.
    auto Q = FData.CreateQuery(QStringLiteral(
        "SELECT tObjektVertrag.*, tObjekt.Adresse, tObjekt.PLZOrt, tPerson.Name AS Kunde FROM tObjektVertrag "
        "INNER JOIN tObjekt ON FkObjekt = ObjektID INNER JOIN tPerson ON tObjekt.FkVerwaltung = tPerson.PersonID "
        " WHERE FkObjektArt = -1"));
    if (Q->IsEmpty())
      return;
    AFound = true;
    const int Group = AddRow(-1, vtEigeneGruppe, tr("Eigene Vorlagen"));
    for (Q->First(); !Q->Eof(); Q->Next()) {
      const int ID = AddRow(Group, vtEigene, Q->FieldByName(QStringLiteral("Adresse")).AsString(),
                            Q->FieldByName(QStringLiteral("ObjektVertragID")).AsString());
      // The site's PLZOrt goes into the Version column, because for own templates the details page
      // labels that field "Version".
      SetRowData(ID, Q->FieldByName(QStringLiteral("PLZOrt")).AsString(),
                 Q->FieldByName(QStringLiteral("Kunde")).AsString(),
                 Q->FieldByName(QStringLiteral("Bearbeitungsoptionen")).AsString(),
                 Q->FieldByName(QStringLiteral("StundensatzBasis")).Value());
    }
  } catch (const Exception &E) {
    Debug(E.Message());
  }
}

void TOfferteNeuLogik::LoadDateien(bool &AFound)
{
  for (const QString &File : VorlagenDateien) {
    if (!QFileInfo(File).isFile())
      continue;
    // Each file gets its own data module for this iteration. It is destroyed at the end of the
    // iteration, including on continue.
    TbfwSQLiteDataModule Template;
    Template.SetDatabaseStructure(FData.DatabaseStructure());
    // Listing never asks for a template's password; copying does.
    Template.OnSecurityCheck = [this](TbfwDataModule &ASender, TStringList &AValues, bool &ASuccess) {
      // The password entry is removed, and the check succeeds only when nothing else was asked.
      // The main data module's handler, if set, may still change the outcome.
      const int i = AValues.IndexOfName(QStringLiteral("password"));
      if (i >= 0)
        AValues.Delete(i);
      ASuccess = AValues.Count() == 0;
      if (FData.OnSecurityCheck)
        FData.OnSecurityCheck(ASender, AValues, ASuccess);
    };
    if (!Template.Connect(FileConnection(File, false))) {
      Debug(File + QStringLiteral(": ") + Template.LastErrorMsg());
      continue;
    }
    try {
      auto Q = Template.CreateQuery(
          // The rate named with its table: tObjekt has a column of that name too.
          QStringLiteral("SELECT ObjektVertragID, ObjektVertragNr, Adresse, PLZOrt, tObjektVertrag.StundensatzBasis, "
                         "Bearbeitungsoptionen FROM tObjektVertrag INNER JOIN tObjekt ON FkObjekt = ObjektID "
                         "ORDER BY ObjektVertragNr "));
      // A file without contracts adds no rows, not even its own.
      if (Q->IsEmpty())
        continue;
      AFound = true;
      // The file's own row (vtDatei) carries the path. CanLeaveVorlage and Finish refuse this row
      // as a choice.
      const int Top = AddRow(-1, vtDatei, QFileInfo(File).completeBaseName(), File);
      for (Q->First(); !Q->Eof(); Q->Next()) {
        // Document is the path, a backslash and the contract id. Example: "dir\a.db\12" gives
        // PrepareTemplateFile the file "dir\a.db" and gives CopyAndWrite the key 12.
        const int ID = AddRow(Top, vtDateiKalkulation, KalkulationCaption(*Q, false),
                              File + QLatin1Char('\\') + Q->FieldByName(QStringLiteral("ObjektVertragID")).AsString());
        SetRowData(ID, Q->FieldByName(QStringLiteral("PLZOrt")).AsString(), QString(),
                   Q->FieldByName(QStringLiteral("Bearbeitungsoptionen")).AsString(),
                   Q->FieldByName(QStringLiteral("StundensatzBasis")).Value());
      }
    } catch (const Exception &E) {
      Debug(File + QStringLiteral(": ") + E.Message());
    }
  }
}

void TOfferteNeuLogik::AddChannelRows(TbfwWebDocs &AChannel, int AGroupType, const QString &AGroupName, int ARowType,
                                      bool AWithKB)
{
  // A channel without documents adds no group row.
  if (AChannel.Docs().Count() == 0)
    return;
  const int Group = AddRow(-1, AGroupType, AGroupName);
  for (int i = 0; i < AChannel.Docs().Count(); ++i) {
    const TbfwWebDocsDoc *D = AChannel.Docs().Items(i);
    const int ID = AddRow(Group, ARowType, D->Title, D->GID);
    int KB = 0;
    if (AWithKB) {
      bool Ok = false;
      // A missing or non-numeric knowledge-base option gives 0.
      KB = D->GetOptionValue(QStringLiteral("knowledgebase-article")).trimmed().toInt(&Ok);
      if (!Ok)
        KB = 0;
    }
    // The version text is the document's version, ".0 / " and its edit text. Example: version 3
    // gives "3.0 / " followed by Edited.
    SetRowData(ID, QString::number(D->Version) + QStringLiteral(".0 / ") + D->Edited, D->Autor, QString(),
               QVariant(), KB);
  }
}

void TOfferteNeuLogik::LoadOffline()
{
  // The category filter is set only for this loop and cleared again afterwards.
  ResourceFile->SetCategoryFilter(TbfwAppResourceFile::rcOfflineTemplates);
  int Group = 0;
  for (ResourceFile->Items().First(); !ResourceFile->Items().Eof(); ResourceFile->Items().Next()) {
    // The group row is created on the first item, so an empty category adds nothing.
    if (!Group)
      Group = AddRow(-1, vtOfflineGruppe, tr("Offline Vorlagen"));
    AddRow(Group, vtOffline, ResourceFile->DataText(), GUIDToString(ResourceFile->DataID()));
  }
  ResourceFile->SetCategoryFilter(0);
}

void TOfferteNeuLogik::ExpandRow(int AID)
{
  // Only the existing-objects group loads lazily, and only once per ID through FFilled. Other
  // rows, and repeated opens, return without any change.
  if (!FListLoaded || !FVorlagen.Locate(QStringLiteral("ID"), AID))
    return;
  if (FVorlagen.FieldByName(QStringLiteral("FkTyp")).AsInteger() != vtVorhandeneGruppe || FFilled.contains(AID))
    return;
  FFilled.insert(AID);
  // Removes the placeholder child before the real rows are added.
  if (FVorlagen.Locate(QStringLiteral("FkOrdner;FkTyp"), QVariantList{AID, int(vtVorhandenePlatzhalter)}))
    FVorlagen.Delete();
  try {
    // Lists contracts with FkObjektArt 1 or NULL, ordered by address and then by number. A failing
    // query is logged and leaves the group empty.
    auto Q = FData.CreateQuery(QStringLiteral(
        "SELECT ObjektVertragID, ObjektVertragNr, Adresse, PLZOrt, tObjektVertrag.StundensatzBasis, "
        "Bearbeitungsoptionen FROM tObjektVertrag INNER JOIN tObjekt ON FkObjekt = ObjektID "
        "WHERE ((FkObjektArt = 1) OR (FkObjektArt IS NULL)) ORDER BY Adresse, ObjektVertragNr"));
    for (Q->First(); !Q->Eof(); Q->Next()) {
      const int ID = AddRow(AID, vtVorhandene, KalkulationCaption(*Q, true),
                            Q->FieldByName(QStringLiteral("ObjektVertragID")).AsString());
      SetRowData(ID, QString(), QString(), Q->FieldByName(QStringLiteral("Bearbeitungsoptionen")).AsString(),
                 Q->FieldByName(QStringLiteral("StundensatzBasis")).Value());
    }
  } catch (const Exception &E) {
    Debug(E.Message());
  }
  // The group is marked open and focused even when the query failed.
  Expanded.insert(AID);
  FocusID = AID;
  SelectRow(AID);
}

bool TOfferteNeuLogik::SelectRow(int AID)
{
  // Moves the current record to the row and returns false before the list is loaded.
  return FListLoaded && FVorlagen.Locate(QStringLiteral("ID"), AID);
}

int TOfferteNeuLogik::CurrentID() const
{
  // With no list or no rows, the ID is 0 and the type is vtLaden, which no selectable row is
  // given.
  if (!FVorlagen.Active() || FVorlagen.IsEmpty())
    return 0;
  return FVorlagen.FieldByName(QStringLiteral("ID")).AsInteger();
}

int TOfferteNeuLogik::CurrentType() const
{
  if (!FVorlagen.Active() || FVorlagen.IsEmpty())
    return vtLaden;
  return FVorlagen.FieldByName(QStringLiteral("FkTyp")).AsInteger();
}

// ------------------------------------------------------------- page rules

bool TOfferteNeuLogik::CanLeaveVorlage()
{
  // With "no template" chosen, the template page is not checked.
  if (KeineVorlage)
    return true;
  const int Type = CurrentType();
  // A template file's own row names a file, not a calculation.
  const bool Valid = FVorlagen.Active() && !FVorlagen.IsEmpty() && Type != vtDatei &&
                     !FVorlagen.FieldByName(QStringLiteral("Document")).AsString().isEmpty();
  if (!Valid)
    ShowMessageDialog(tr("Bitte wählen Sie eine gültige Vorlage."), mtInformation, mbOK);
  return Valid;
}

int TOfferteNeuLogik::NextPage(int ACurrent, bool AForward) const
{
  // When a tutorial is chosen and the next page would be the details or rate page, it jumps to
  // pgFertig going forward and to pgVorlage going back. The result is then kept within
  // pgVorlage..pgFertig.
  int Next = AForward ? ACurrent + 1 : ACurrent - 1;
  if (!KeineVorlage && CurrentType() == vtTutorial && (Next == pgDetails || Next == pgStundensatz))
    Next = AForward ? pgFertig : pgVorlage;
  return qBound(int(pgVorlage), Next, int(pgFertig));
}

TOfferteNeuLogik::TDetailsLayout TOfferteNeuLogik::PrepareDetails()
{
  TDetailsLayout L;
  // For an own template the address fields are relabelled as title and version, and the customer
  // is hidden and set to 1. SetKunde also fills the contact list and picks the contact.
  if (EigeneVorlage) {
    L.LabelAdresse = tr("Titel") + QLatin1Char(':');
    L.LabelPLZOrt = tr("Version") + QLatin1Char(':');
    L.GroupCaption = tr("Vorlage");
    L.KundeVisible = false;
    SetKunde(1);
  } else {
    L.LabelAdresse = tr("Adresse") + QLatin1Char(':');
    L.LabelPLZOrt = tr("PLZ / Ort") + QLatin1Char(':');
    L.GroupCaption = tr("Objekt");
  }
  return L;
}

bool TOfferteNeuLogik::CanLeaveDetails()
{
  // If no customer is set, the page is asked to choose one through ChooseCustomer. The page can be
  // left only once the customer id is not 0.
  if (Kunde() == 0 && ChooseCustomer)
    ChooseCustomer();
  return Kunde() != 0;
}

int TOfferteNeuLogik::Kunde() const { return FDataRow.FieldByName(QStringLiteral("FkVerwaltung")).AsInteger(); }

int TOfferteNeuLogik::Ansprechperson() const
{
  return FDataRow.FieldByName(QStringLiteral("FkVerwalter")).AsInteger();
}

void TOfferteNeuLogik::SetAnsprechperson(int APersonID)
{
  FDataRow.Edit();
  // A 0 clears FkVerwalter to NULL instead of storing 0, so WriteNew copies NULL into the site's
  // contact fields.
  if (APersonID)
    FDataRow.FieldByName(QStringLiteral("FkVerwalter")).SetAsInteger(APersonID);
  else
    FDataRow.FieldByName(QStringLiteral("FkVerwalter")).Clear();
  FDataRow.Post();
}

void TOfferteNeuLogik::SetKunde(int APersonID)
{
  FDataRow.Edit();
  FDataRow.FieldByName(QStringLiteral("FkVerwaltung")).SetAsInteger(APersonID);
  FDataRow.Post();
  // The list is rebuilt with the customer first and then the customer's contact persons.
  FAnsprechpersonen.clear();
  if (APersonID == 0) {
    SetAnsprechperson(0);
    return;
  }
  FAnsprechpersonen.push_back(APersonID);
  for (const auto &C : TPersonPresenter::Ansprechpersonen(FData, APersonID))
    FAnsprechpersonen.push_back(C.PersonID);
  // The default contact is the first contact person, or the customer when there is none. Example:
  // customer 5 with contacts 8 and 9 gives the list [5, 8, 9] and contact 8.
  SetAnsprechperson(FAnsprechpersonen.size() > 1 ? FAnsprechpersonen.at(1) : APersonID);
}

void TOfferteNeuLogik::LoadStundensatz()
{
  double Rate = 0;
  // User options give the defaults; the selected template may then override them.
  if (TbfwOptionValue *O = UserOption(7, 1))
    Rate = O->AsFloat();
  if (TbfwOptionValue *O = UserOption(7, 2))
    Richtleistungen = O->AsBoolean();
  if (TbfwOptionValue *O = UserOption(7, 3))
    Kontrollreinigung = O->AsBoolean();
  Currency Satz = Currency::FromDouble(Rate);
  // A template rate that is set wins. A template option text that is not blank sets both flags, so
  // a template lacking one of the names turns that flag off.
  if (!KeineVorlage && FVorlagen.Active() && !FVorlagen.IsEmpty()) {
    const TField &Template = FVorlagen.FieldByName(QStringLiteral("Stundensatz"));
    if (!Template.IsNull())
      Satz = Template.AsCurrency();
    const QString Options = FVorlagen.FieldByName(QStringLiteral("Options")).AsString();
    if (!Options.trimmed().isEmpty()) {
      Richtleistungen = NameValueOption(Options, QStringLiteral("richtleistungenberechnen-aktiv")) == QLatin1String("1");
      Kontrollreinigung = NameValueOption(Options, QStringLiteral("kontrollreinigung-aktiv")) == QLatin1String("1");
    }
  }
  // The entries go into FDataRow, where CanLeaveStundensatz, WriteNew and Finish read them.
  FDataRow.Edit();
  FDataRow.FieldByName(QStringLiteral("Stundensatz")).SetAsCurrency(Satz);
  FDataRow.Post();
}

bool TOfferteNeuLogik::CanLeaveStundensatz()
{
  // The rate must be greater than zero; zero or a negative rate keeps the page open.
  if (FDataRow.FieldByName(QStringLiteral("Stundensatz")).AsCurrency() > Currency())
    return true;
  ShowMessageDialog(tr("Bitte geben Sie den Stundensatz an."), mtInformation, mbOK);
  return false;
}

TDataSet *TOfferteNeuLogik::NeuerKunde()
{
  // The logic is reset before its query is replaced, because the logic is bound to that query. The
  // new empty row is returned for the caller to edit.
  FBLPerson.reset();
  FPersonQuery = FData.CreateQuery(QStringLiteral("SELECT * FROM tPerson WHERE PersonID = -1"));
  FBLPerson = TBaseRecordBusinessLogic::Create<TBLPerson>(&FData, FPersonQuery.get());
  FPersonQuery->Append();
  FBLPerson->SetAnredeToFirma();
  return FPersonQuery.get();
}

// ------------------------------------------------------------- finish

void TOfferteNeuLogik::Status(const QString &ALine)
{
  // FSummary collects the status lines. Finish joins them as the details of a failed template
  // load.
  FSummary << ALine << QStringLiteral(" ");
  if (OnStatus)
    OnStatus(ALine);
}

int TOfferteNeuLogik::Fail(int AResult, const QString &AMessage, const QString &ADetails)
{
  ShowTaskDialog(AMessage, ADetails, mtError, QString(), -1, 0, mbOK);
  return AResult;
}

int TOfferteNeuLogik::PrepareTemplateFile(int AType, const QString &ADocument, QStringList &ATempFiles,
                                          QString &AFile)
{
  AFile.clear();
  // Web documents come as transfer files. Only one whose data type and version match TTransfer is
  // restored into a database file.
  if (AType == vtWeb || AType == vtTutorial || AType == vtSanbrio) {
    Status(tr("Vorlage herunterladen..."));
    TbfwWebDocs &Channel =
        AType == vtWeb ? *FWebDocsV2 : (AType == vtTutorial ? *FWebDocsTutorials : *FWebDocsSanbrio);
    QBuffer Body;
    Body.open(QIODevice::ReadWrite);
    const int Got = Channel.GetDocument(&Body, ADocument, 0);
    if (Got != TbfwWebDocs::DocDelivered) {
      FLastError = tr("Die Vorlage konnte nicht heruntergeladen werden.");
      Status(FLastError);
      return frDownload;
    }
    TTransferFile Transfer;
    if (!Transfer.LoadFromBytes(Body.data()) ||
        Transfer.Info(QStringLiteral("data-type")) != TTransfer::DataType ||
        Transfer.Info(QStringLiteral("data-version")) != TTransfer::DataVersion) {
      FLastError = tr("Die heruntergeladene Datei ist keine Transferdatei der Version 4.0.");
      Status(FLastError);
      return frDownload;
    }
    QString Error;
    // RestoreTransferDatabase sets AFile; a non-zero result is a failure with its own message.
    if (RestoreTransferDatabase(Transfer, AFile, Error) != 0) {
      FLastError = Error;
      Status(Error);
      return frDownload;
    }
    // Recorded so Finish removes the restored file whatever happens next.
    ATempFiles << AFile;
    return 0;
  }
  if (AType == vtOffline) {
    const QUuid GID = StringToGUID(ADocument);
    // The offline resource is found by the GUID stored in Document.
    if (!ResourceFile || !ResourceFile->Active() || !ResourceFile->LocateItem(GID)) {
      FLastError = tr("Die Offline-Vorlage ist nicht vorhanden.");
      Status(FLastError);
      return frOfflineFehlt;
    }
    const QByteArray Blob = ResourceFile->DataBlob();
    AFile = TTempFile::GetTempFileName(QStringLiteral("tralo"));
    if (AFile.isEmpty()) {
      FLastError = tr("Im temporären Ordner kann keine Datei angelegt werden.");
      Status(FLastError);
      return frOeffnen;
    }
    // Recorded before writing, so a partly written file is still removed.
    ATempFiles << AFile;
    QFile Out(AFile);
    // A short write counts as failure.
    if (!Out.open(QIODevice::WriteOnly | QIODevice::Truncate) || Out.write(Blob) != Blob.size()) {
      FLastError = tr("Im temporären Ordner kann keine Datei angelegt werden.");
      Status(FLastError);
      return frOeffnen;
    }
    return 0;
  }
  // A calculation in a template file: the file up to the last "\".
  AFile = ADocument.left(ADocument.lastIndexOf(QLatin1Char('\\')));
  return 0;
}

int TOfferteNeuLogik::CopyAndWrite(int AType, const QString &ADocument, int ASampleCustomer, QStringList &ATempFiles)
{
  // Members: the logic objects bound to them may outlive an exception here.
  std::unique_ptr<TDataSet> &Site = FSite;
  std::unique_ptr<TDataSet> &Contract = FContract;
  // The flag is copied once, so the rest of the copy sees one consistent choice.
  const bool Empty = KeineVorlage;
  std::unique_ptr<TbfwSQLiteDataModule> Template;
  if (Empty) {
    // For an empty quote, queries by key -1 are opened for WriteNew to append the new rows to.
    Site = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjekt WHERE ObjektID = -1"));
    Contract = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = -1"));
  } else {
    TCopyCalculation Copy;
    Copy.DestinationDataModule = &FData;
    // The copy links persons with ids 1. WriteNew then overwrites the site's customer and contact
    // fields.
    Copy.Options = {ccoLinkPerson};
    Copy.Options_FkVerwaltung = 1;
    Copy.Options_FkVerwalter = 1;
    if (AType == vtWeb || AType == vtTutorial || AType == vtSanbrio || AType == vtOffline ||
        AType == vtDateiKalkulation) {
      QString File;
      int Result = PrepareTemplateFile(AType, ADocument, ATempFiles, File);
      if (Result != 0)
        return Result;
      Status(tr("Vorlage öffnen..."));
      Template = std::make_unique<TbfwSQLiteDataModule>();
      Template->SetDatabaseStructure(FData.DatabaseStructure());
      // Copying uses the main module's security check unchanged, so a template's password is asked
      // here, unlike when listing.
      Template->OnSecurityCheck = FData.OnSecurityCheck;
      if (!Template->Connect(FileConnection(File, true))) {
        // A version error gets a longer message that tells the user to update; other errors get
        // the short one. Both carry the engine's message.
        if (Template->LastError() == TbfwDataModule::errVersion)
          FLastError = tr("Fehler beim Öffnen der Vorlage-Datei. Die Vorlage ist neuer als das Programm. Bitte "
                          "bringen Sie Ihre Installation mit Tralo Updates auf den neusten Stand: Menüpunkt "
                          "\"Hilfe\" / \"Tralo Updates\".") +
                       QStringLiteral("\n\n") + Template->LastErrorMsg();
        else
          FLastError = tr("Fehler beim Öffnen der Vorlage-Datei.") + QStringLiteral("\n\n") + Template->LastErrorMsg();
        Status(FLastError);
        return frOeffnen;
      }
      if (AType == vtDateiKalkulation) {
        bool Ok = false;
        // The key after the last backslash is used; an unparsable key is queried as -1. An empty
        // result leaves the source at 0 and ends in frKeinVertrag.
        const int Key = ADocument.mid(ADocument.lastIndexOf(QLatin1Char('\\')) + 1).toInt(&Ok);
        auto Q = Template->CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"),
                                       QVariantList{Ok ? Key : -1});
        Copy.SourceObjektVertragID = Q->IsEmpty() ? 0 : Q->FieldByName(QStringLiteral("ObjektVertragID")).AsInteger();
      } else {
        // Downloaded and offline templates use the first contract the file returns.
        auto Q = Template->CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag "));
        Copy.SourceObjektVertragID = Q->IsEmpty() ? 0 : Q->FieldByName(QStringLiteral("ObjektVertragID")).AsInteger();
      }
      if (Copy.SourceObjektVertragID == 0) {
        FLastError = tr("Die Vorlage enthält kein Objekt.");
        Status(FLastError);
        return frKeinVertrag;
      }
      Copy.SourceDataModule = Template.get();
    } else {
      // Own and existing calculations copy within the working database, with Document as the
      // source contract id.
      bool Ok = false;
      Copy.SourceObjektVertragID = ADocument.toInt(&Ok);
      Copy.SourceDataModule = &FData;
      if (!Ok) {
        FLastError = tr("Bitte wählen Sie eine gültige Vorlage.");
        Status(FLastError);
        return frKeinVertrag;
      }
    }
    Status(tr("Vorlage kopieren..."));
    if (Copy.Execute() != 0) {
      FLastError = Copy.LastError;
      Status(FLastError);
      return frKopie;
    }
    // The new rows are opened by the copy's contract id, and the site by that contract's FkObjekt.
    Contract = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"),
                                 QVariantList{Copy.DestinationObjektVertragID});
    Site = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjekt WHERE ObjektID = ?"),
                             QVariantList{Contract->FieldByName(QStringLiteral("FkObjekt")).Value()});
  }
  // The template's connection ends here, before Finish deletes the temporary files.
  Template.reset();
  WriteNew(*Site, *Contract, Empty, AType, ASampleCustomer);
  // Read after WriteNew has saved, so a newly appended contract has its id.
  FResultID = Contract->FieldByName(QStringLiteral("ObjektVertragID")).AsInteger();
  return 0;
}

void TOfferteNeuLogik::WriteNew(TDataSet &ASite, TDataSet &AContract, bool ANew, int AType, int ASampleCustomer)
{
  // The logic objects are kept in members so that Finish can reset them before the datasets.
  FBLObjekt = TBaseRecordBusinessLogic::Create<TBLObjekt>(&FData, &ASite);
  FBLObjektVertrag = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&FData, &AContract);
  if (ANew)
    ASite.Append();
  else
    ASite.Edit();
  // A tutorial copy gets only the sample customer in its three person fields. The wizard's other
  // entries are not written, since tutorials skip the details and rate pages.
  if (!ANew && AType == vtTutorial) {
    for (const char *Name : {"FkVerwaltung", "FkVerwalter", "FkSachbearbeiter"})
      ASite.FieldByName(QLatin1String(Name)).SetAsInteger(ASampleCustomer);
    FBLObjekt->Save();
    return;
  }
  const TField &Kontakt = FDataRow.FieldByName(QStringLiteral("FkVerwalter"));
  ASite.FieldByName(QStringLiteral("FkVerwaltung")).SetAsInteger(Kunde());
  // The contact is copied as a value, so a NULL contact stays NULL.
  ASite.FieldByName(QStringLiteral("FkVerwalter")).SetValue(Kontakt.Value());
  ASite.FieldByName(QStringLiteral("FkSachbearbeiter")).SetValue(Kontakt.Value());
  ASite.FieldByName(QStringLiteral("Adresse")).SetAsString(FDataRow.FieldByName(QStringLiteral("ObjektAdresse")).AsString());
  ASite.FieldByName(QStringLiteral("PLZOrt")).SetAsString(FDataRow.FieldByName(QStringLiteral("ObjektPLZOrt")).AsString());
  ASite.FieldByName(QStringLiteral("ObjektBeschreibung"))
      .SetAsString(FDataRow.FieldByName(QStringLiteral("ObjektVertragBezeichnung")).AsString());
  FBLObjekt->SetAsVorlage(EigeneVorlage);
  // If SetAsVorlage leaves the row browsing, it is put back in edit so the save below has a
  // pending edit.
  if (ASite.State() == dsBrowse)
    ASite.Edit();
  FBLObjekt->Save();

  if (ANew)
    AContract.Append();
  else
    AContract.Edit();
  AContract.FieldByName(QStringLiteral("OffertDatum")).SetValue(FDataRow.FieldByName(QStringLiteral("ObjektVertragDatum")).Value());
  // The description typed in the wizard is what the quote page shows.
  const QString Bezeichnung = FDataRow.FieldByName(QStringLiteral("ObjektVertragBezeichnung")).AsString().trimmed();
  AContract.FieldByName(QStringLiteral("ObjektvertragBeschreibung"))
      .SetAsString(Bezeichnung.isEmpty() ? QStringLiteral("Unterhaltsreinigung") : Bezeichnung);
  // Read after the site was saved, so a new site's id links the contract.
  AContract.FieldByName(QStringLiteral("FkObjekt")).SetValue(ASite.FieldByName(QStringLiteral("ObjektID")).Value());
  AContract.FieldByName(QStringLiteral("FkStatus")).SetAsInteger(10);
  const Currency Satz = FDataRow.FieldByName(QStringLiteral("Stundensatz")).AsCurrency();
  AContract.FieldByName(QStringLiteral("StundensatzBasis")).SetAsCurrency(Satz);
  FBLObjektVertrag->SetBearbeitungsoption(QStringLiteral("richtleistungenberechnen-aktiv"),
                                          Richtleistungen ? QStringLiteral("1") : QString());
  FBLObjektVertrag->SetBearbeitungsoption(QStringLiteral("kontrollreinigung-aktiv"),
                                          Kontrollreinigung ? QStringLiteral("1") : QString());
  TField &Methode = AContract.FieldByName(QStringLiteral("FkBerechnungsmethode"));
  TField &Betrag = AContract.FieldByName(QStringLiteral("PauschalBetrag"));
  TField &Stunden = AContract.FieldByName(QStringLiteral("PauschalAufwandStd"));
  const double Rate = Satz.ToDouble();
  // Flat amount: the hours follow from amount over rate, e.g. 1200.00 at a rate of 40 gives 30
  // hours. With a rate of 0 the hours are left empty instead of dividing by zero.
  if (Berechnungsmethode == bmPauschalbetrag) {
    const Currency Pauschal = FDataRow.FieldByName(QStringLiteral("Pauschalbetrag")).AsCurrency();
    Methode.SetAsInteger(1);
    Betrag.SetAsCurrency(Pauschal);
    if (Rate != 0)
      Stunden.SetAsFloat(Pauschal.ToDouble() / Rate);
    else
      Stunden.Clear();
  } else if (Berechnungsmethode == bmPauschalstunden) {
    // Flat hours: the amount is hours times rate, e.g. 10 hours at 40 gives 400.00.
    const double Hours = FDataRow.FieldByName(QStringLiteral("Pauschalstunden")).AsFloat();
    Methode.SetAsInteger(2);
    Stunden.SetAsFloat(Hours);
    Betrag.SetAsCurrency(Currency::FromDouble(Hours * Rate));
  } else {
    // With neither method, all three fields are cleared.
    Methode.Clear();
    Betrag.Clear();
    Stunden.Clear();
  }
  // A new contract gets default names for its first group and floor type. A copy is instead
  // checked for changes to calculation inputs.
  if (ANew) {
    AContract.FieldByName(QStringLiteral("DispoGruppe1")).SetAsString(QStringLiteral("Standard"));
    AContract.FieldByName(QStringLiteral("Belagstyp1")).SetAsString(QStringLiteral("Typ 1"));
  } else if (AendertBerechnung(KalkulationsEingaben(), QStringLiteral("tObjektVertrag"), AContract)) {
    // The copy carries the template's figures; a rate or method given here
    // moves them, so the new quote shows them as out of date.
    AContract.FieldByName(QStringLiteral("KalkulationDirty")).SetAsInteger(1);
  }
  FBLObjektVertrag->Save();
}

int TOfferteNeuLogik::Finish()
{
  // The entries are stored as the user's defaults before anything is created, so a failed create
  // keeps them.
  const Currency Satz = FDataRow.FieldByName(QStringLiteral("Stundensatz")).AsCurrency();
  if (TbfwOptionValue *O = UserOption(7, 1))
    O->SetAsFloat(Satz.ToDouble());
  if (TbfwOptionValue *O = UserOption(7, 2))
    O->SetAsBoolean(Richtleistungen);
  if (TbfwOptionValue *O = UserOption(7, 3))
    O->SetAsBoolean(Kontrollreinigung);
  FSummary.clear();
  FLastError.clear();
  FResultID = 0;

  // The sample customer is the person named like "Musterkunde", or id 1 when there is none or the
  // query fails.
  int Sample = 1;
  try {
    auto Q = FData.CreateQuery(QStringLiteral("SELECT PersonID FROM tPerson WHERE Name like 'Musterkunde'"));
    if (!Q->IsEmpty())
      Sample = Q->FieldByName(QStringLiteral("PersonID")).AsInteger();
  } catch (const Exception &E) {
    Debug(E.Message());
  }

  const int Type = KeineVorlage ? vtLaden : CurrentType();
  const QString Document =
      KeineVorlage || !FVorlagen.Active() || FVorlagen.IsEmpty() ? QString()
                                                                 : FVorlagen.FieldByName(QStringLiteral("Document")).AsString();
  // File rows and rows without a document are refused before any transaction starts.
  if (!KeineVorlage && (Type == vtDatei || Document.isEmpty()))
    return Fail(frKeinVertrag, kVorlageNichtGeladen, tr("Bitte wählen Sie eine gültige Vorlage."));

  // One transaction: the copy (a savepoint of its own) and every write after it.
  QStringList TempFiles;
  int Result = 0;
  bool WriteFailed = false;
  if (!FData.TransBegin()) {
    FLastError = FData.LastErrorMsg();
    return Fail(frSchreiben, tr("Das Objekt konnte nicht erstellt werden."), FLastError);
  }
  try {
    Result = CopyAndWrite(Type, Document, Sample, TempFiles);
    // Commits only on success; any other result rolls back below.
    if (Result == 0)
      FData.TransCommit();
  } catch (const std::exception &E) {
    FLastError = QString::fromUtf8(E.what());
    // Starts from the std::exception text and prefers the framework exception's Message when the
    // error is one.
    if (const auto *X = dynamic_cast<const Exception *>(&E))
      FLastError = X->Message();
    Status(FLastError);
    Result = frSchreiben;
    WriteFailed = true;
  }
  // The logic objects go before the datasets they are bound to.
  FBLObjektVertrag.reset();
  FBLObjekt.reset();
  FSite.reset();
  FContract.reset();
  if (Result != 0) {
    try {
      // Rollback errors are swallowed, so the temporary files are still removed and the first
      // error is the one shown.
      FData.TransRollback();
    } catch (const std::exception &) {
    }
  }
  // Temporary template files are removed on success and on failure alike.
  for (const QString &File : TempFiles)
    RemoveTempDatabase(File);
  if (Result != 0) {
    FResultID = 0;
    // A failed write shows the write error. Any other failure shows the template message, with the
    // status lines as details.
    if (WriteFailed)
      return Fail(Result, tr("Das Objekt konnte nicht erstellt werden."), FLastError);
    return Fail(Result, kVorlageNichtGeladen, FSummary.join(QLatin1Char('\n')).trimmed());
  }
  Status(tr("Objekt erstellt."));
  Status(tr("Fertig."));
  return 0;
}
