/*
 * Builds the fixed table of the window's commands once in the constructor and then serves lookups,
 * state changes and clicks by name. Each setter finds its command with a linear search, changes it
 * only when the value differs, and calls Notify, which emits Changed at once or, between
 * BeginUpdate and EndUpdate, only marks a change as pending so EndUpdate emits ChangedAll once.
 * Handlers arrive later through Register, and a command can be clicked only when its rule holds
 * and it has a handler. SetDown keeps the commands of one nonzero group exclusive.
 */
#include "mainwindow/uOfferteCommands.h"

#include "mainwindow/uOfferteState.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TOfferteCommands", AText); }

} // namespace

TOfferteCommands::TOfferteCommands()
{
  // View commands: checked buttons of one group, tag = page index.
  for (int Page = pgiLeer; Page < pgiCount; ++Page) {
    QString Caption = Page == pgiLeer ? Tr("Start") : OffertePageCaption(Page);
    if (Page == pgiRessourcen)
      Caption = Tr("Ressourcen");
    Add(OffertePageViewCommand(Page), Caption, OfferteViewGroup, Page, true);
  }
  // Group 1 with tags 1 to 3; the first starts down. Setting Down directly sends no Changed
  // signal, which does no harm here since nothing can be connected during construction.
  Add(QStringLiteral("mbDispoGruppe1"), Tr("Unterhaltsreinigung"), OfferteDispoGroup, 1, true).Down = true;
  Add(QStringLiteral("mbDispoGruppe2"), Tr("Kontrolle"), OfferteDispoGroup, 2, true);
  Add(QStringLiteral("mbDispoGruppe3"), Tr("Eigenreinigung"), OfferteDispoGroup, 3, true);

  // Application menu.
  Add(QStringLiteral("mbDatenbankNeu"), Tr("Neue Datenbank..."));
  Add(QStringLiteral("mbDatenbankOeffnen"), Tr("Datenbank öffnen..."));
  Add(QStringLiteral("mbDatenbankSchliessen"), Tr("Datenbank schliessen"));
  Add(QStringLiteral("mbBeenden"), Tr("Kalkulation beenden"));
  Add(QStringLiteral("mbConnectServer"), Tr("Verbinden zu Server..."));
  Add(QStringLiteral("mbTraloUpdates"), Tr("Tralo Updates starten..."));
  Add(QStringLiteral("mbDateiFunktionen"), Tr("Datenbankfunktionen"));
  Add(QStringLiteral("mbDatenbankFunktionen"), Tr("Sichern, Wiederherstellen, Reorganisieren..."));
  Add(QStringLiteral("mbDatenbankExportieren"), Tr("Exportieren..."));
  Add(QStringLiteral("mbDatenbankImportieren"), Tr("Importieren..."));
  Add(QStringLiteral("mbTransfer"), Tr("Transfer"));

  // The quote.
  Add(QStringLiteral("mbSpeichern"), Tr("Speichern"));
  Add(QStringLiteral("mbAbbrechen"), Tr("Abbrechen"));
  Add(QStringLiteral("mnbSchliessen"), Tr("Schliessen"));
  // The only command here with a hint; the caption is a spaced "X".
  Add(QStringLiteral("btnKalkulationSchliessen"), QStringLiteral("  X  ")).Hint =
      Tr("Schliesst die aktuelle Kalkulation.");
  Add(QStringLiteral("mbCalcCloseButton"), Tr("Kalkulation schliessen"));
  Add(QStringLiteral("mbKalkulationNeu"), Tr("Neues Objekt"));
  Add(QStringLiteral("mbKalkulationOeffnen"), Tr("Kalkulation öffnen..."));
  Add(QStringLiteral("mbParameter"), Tr("Parameter"));
  Add(QStringLiteral("mbBerechnen"), Tr("Berechnen"));
  Add(QStringLiteral("mbStammdaten2"), Tr("Allgemeine Stammdaten"));
  Add(QStringLiteral("mbTaetigkeitenBearbeiten"), Tr("Tätigkeiten bearbeiten"));
  Add(QStringLiteral("mbAnsicht"), Tr("Weitere"));
  Add(QStringLiteral("mbUebersetzen"), Tr("Übersetzen"));

  // Room book.
  Add(QStringLiteral("mbrdNeu"), Tr("Neu"));
  // Group 0, so these are plain buttons; the tag carries the room-book node kind the header pairs
  // each command with.
  Add(QStringLiteral("mbrdNeuStandort"), Tr("Standort"), 0, 9);
  Add(QStringLiteral("mbrdNeuObjekt"), Tr("Gebäude"), 0, 10);
  Add(QStringLiteral("mbrdNeuStockwerk"), Tr("Stockwerk"), 0, 12);
  Add(QStringLiteral("mbrdNeuRaumgruppe"), Tr("Raumgruppe"), 0, 14);
  Add(QStringLiteral("mbrdNeuRaum"), Tr("Raum"), 0, 15);
  Add(QStringLiteral("mbrdNeuAussenflaeche"), Tr("Aussenfläche"), 0, 16);
  Add(QStringLiteral("mbrdExpand"), Tr("Anzeigen"));
  // Down: new nodes are not opened in their dialog.
  Add(QStringLiteral("mbTabellenErfassung"), Tr("Tabellenerfassung"), 0, 0, true);
  Add(QStringLiteral("mbRaumdatenExportieren"), Tr("Raumdaten exportieren"));
  Add(QStringLiteral("mbRaumdatenImportieren"), Tr("Raumdaten importieren"));

  // Entries of the page shown.
  Add(QStringLiteral("mbEintragNeu"), Tr("Neu"));
  Add(QStringLiteral("mbEintragDetails"), Tr("Bearbeiten"));
  Add(QStringLiteral("mbEintragLoeschen"), Tr("Löschen"));
  Add(QStringLiteral("mbEintragKopieren"), Tr("Kopieren"));
  Add(QStringLiteral("mbEintragEinfuegen"), Tr("Einfügen"));

  // Reports and documents.
  Add(QStringLiteral("mnrdAuswertungen"), Tr("Auswertungen"));
  Add(QStringLiteral("mnrdStammdaten"), Tr("Stammdaten"));
  Add(QStringLiteral("mnrdAuswertungRaumbuch"), Tr("Raumbuch"));
  Add(QStringLiteral("mnrdAuswertungLV"), Tr("Leistungsverzeichnis"));
  Add(QStringLiteral("mnrdAuswertungLegende"), Tr("Legende"));
  Add(QStringLiteral("mbAuswertungReinigungsgruppen"), Tr("Reinigungsgruppen"));
  Add(QStringLiteral("mbAuswertungTaetigkeiten"), Tr("Tätigkeiten"));
  Add(QStringLiteral("mbAuswertungDispo"), Tr("Dispositionspläne"));
  Add(QStringLiteral("mbAuswertungWegleitung"), Tr("Wegleitung"));
  Add(QStringLiteral("mnrdAuswertungBodenbelaege"), Tr("Bodenbeläge"));
  Add(QStringLiteral("mbWegleitungBearbeiten"), Tr("Wegleitung bearbeiten"));
  Add(QStringLiteral("mbUnterlagenErstellen"), Tr("Dokumente drucken"));
  Add(QStringLiteral("mbSeitenansicht"), Tr("Seitenansicht"));
  Add(QStringLiteral("mbSeitenansichtDetails"), Tr("Seitenansicht"));
  Add(QStringLiteral("mbDrucken"), Tr("Drucken"));

  // Exchange.
  Add(QStringLiteral("mbAusschreibungPub"), Tr("Ausschreibung veröffentlichen"));
  Add(QStringLiteral("mbAusschreibungEinlesen"), Tr("Ausschreibung einlesen"));
  Add(QStringLiteral("mbAusschreibungEinstellungen"), Tr("Ausschreibung: Einstellungen"));
  Add(QStringLiteral("mbBeratungStart"), Tr("Beratungsanfrage starten"));
  Add(QStringLiteral("mbBeratungEinlesen"), Tr("Beratungsanfrage einlesen"));
  Add(QStringLiteral("mbBeratungBeantworten"), Tr("Beratungsanfrage beantworten"));
  Add(QStringLiteral("mnVorlageVeroeffentlichen"), Tr("Vorlage veröffentlichen"));
  Add(QStringLiteral("mbDatenExport"), Tr("Daten exportieren"));
  Add(QStringLiteral("mbDatenAusVorlageUebernehmen"), Tr("Daten aus Vorlage übernehmen"));
  Add(QStringLiteral("mbImport"), Tr("Importieren"));
  Add(QStringLiteral("mbKalkulationExportieren"), Tr("Exportieren"));
  Add(QStringLiteral("mbExportExcel"), Tr("Excel-Arbeitsmappe"));
  Add(QStringLiteral("mbExportXML"), Tr("XML-Datei"));
  Add(QStringLiteral("mbExportTraloKalkulation"), Tr("Tralo Kalkulation"));

  // Window.
  Add(QStringLiteral("mbSchnellhilfe"), Tr("Schnellhilfe"), 0, 0, true);
  Add(QStringLiteral("mbSkin"), Tr("Ansicht"));
  Add(QStringLiteral("mbFilter"), Tr("Anzeigen"));
  Add(QStringLiteral("mbErweiterteEinstellungen"), Tr("Einstellungen..."));
  Add(QStringLiteral("mbOptionen"), Tr("Einstellungen..."));
  Add(QStringLiteral("mbHelpSystem"), Tr("Hilfe"));
  Add(QStringLiteral("mbInfo"), Tr("Produktinformation"));
  Add(QStringLiteral("mbFernwartung"), Tr("Fernwartung"));
  Add(QStringLiteral("mbUnterstuetzung"), Tr("Unterstützung"));
  Add(QStringLiteral("mbKalkulationenVerwalten"), Tr("Kalkulationen verwalten"));
}

TOfferteCommands::~TOfferteCommands() = default;

// Each command is owned through a unique_ptr, so the returned reference stays valid when the
// vector grows. Names are not checked for duplicates; Find would return the first.
TOfferteCommand &TOfferteCommands::Add(const QString &AName, const QString &ACaption, int AGroup, int ATag,
                                       bool ACheckable)
{
  auto C = std::make_unique<TOfferteCommand>();
  C->Name = AName;
  C->Caption = ACaption;
  C->Group = AGroup;
  C->Tag = ATag;
  C->Checkable = ACheckable;
  FItems.push_back(std::move(C));
  return *FItems.back();
}

// Linear search returning the first match; every setter, query and Click goes through it.
TOfferteCommand *TOfferteCommands::Find(const QString &AName) const
{
  for (const auto &C : FItems)
    if (C->Name == AName)
      return C.get();
  return nullptr;
}

QStringList TOfferteCommands::Names() const
{
  QStringList Result;
  for (const auto &C : FItems)
    Result << C->Name;
  return Result;
}

// The first command of the view group whose tag equals the page index.
TOfferteCommand *TOfferteCommands::ViewCommand(int ATag) const
{
  for (const auto &C : FItems)
    if (C->Group == OfferteViewGroup && C->Tag == ATag)
      return C.get();
  return nullptr;
}

// Enabled() depends on the handler, so registering notifies; an empty function makes the command
// disabled again.
bool TOfferteCommands::Register(const QString &AName, std::function<void()> AHandler)
{
  TOfferteCommand *C = Find(AName);
  if (!C)
    return false;
  C->Handler = std::move(AHandler);
  Notify(AName);
  return true;
}

bool TOfferteCommands::HasHandler(const QString &AName) const
{
  const TOfferteCommand *C = Find(AName);
  return C && C->Handler;
}

bool TOfferteCommands::IsEnabled(const QString &AName) const
{
  const TOfferteCommand *C = Find(AName);
  return C && C->Enabled();
}

bool TOfferteCommands::IsVisible(const QString &AName) const
{
  const TOfferteCommand *C = Find(AName);
  return C && C->Visible;
}

bool TOfferteCommands::IsDown(const QString &AName) const
{
  const TOfferteCommand *C = Find(AName);
  return C && C->Down;
}

// Unchanged values send no notification.
void TOfferteCommands::SetRule(const QString &AName, bool AValue)
{
  TOfferteCommand *C = Find(AName);
  if (!C || C->Rule == AValue)
    return;
  C->Rule = AValue;
  Notify(AName);
}

void TOfferteCommands::SetVisible(const QString &AName, bool AValue)
{
  TOfferteCommand *C = Find(AName);
  if (!C || C->Visible == AValue)
    return;
  C->Visible = AValue;
  Notify(AName);
}

void TOfferteCommands::SetCaption(const QString &AName, const QString &ACaption)
{
  TOfferteCommand *C = Find(AName);
  if (!C || C->Caption == ACaption)
    return;
  C->Caption = ACaption;
  Notify(AName);
}

// The others of the group go up even when this one is already down; group 0 never touches other
// commands. Example: with mbDispoGruppe1 down, SetDown("mbDispoGruppe3", true) puts Gruppe1 up
// (Changed for it) and Gruppe3 down (Changed for it). Putting a grouped command up leaves the
// whole group up.
void TOfferteCommands::SetDown(const QString &AName, bool AValue)
{
  TOfferteCommand *C = Find(AName);
  if (!C)
    return;
  if (AValue && C->Group != 0)
    for (const auto &Other : FItems)
      if (Other.get() != C && Other->Group == C->Group && Other->Down) {
        Other->Down = false;
        Notify(Other->Name);
      }
  if (C->Down == AValue)
    return;
  C->Down = AValue;
  Notify(AName);
}

// A grouped checkable command always goes down, so clicking it twice leaves it down; an ungrouped
// one toggles. The down state changes before the handler runs, so the handler already sees it.
// Enabled() includes a non-empty handler, so there is one to call below.
bool TOfferteCommands::Click(const QString &AName)
{
  TOfferteCommand *C = Find(AName);
  if (!C || !C->Enabled() || !C->Visible)
    return false;
  if (C->Checkable)
    SetDown(AName, C->Group != 0 ? true : !C->Down);
  // A copy: the handler may replace itself.
  const std::function<void()> Handler = C->Handler;
  Handler();
  return true;
}

void TOfferteCommands::BeginUpdate() { ++FUpdate; }

void TOfferteCommands::EndUpdate()
{
  // Unbalanced calls with a count of 0 do nothing; only the outermost EndUpdate emits, and only
  // when some change was noted in between.
  if (FUpdate > 0 && --FUpdate == 0 && FPending) {
    FPending = false;
    Q_EMIT ChangedAll();
  }
}

void TOfferteCommands::Notify(const QString &AName)
{
  // During an update the name is not kept; receivers of ChangedAll reread every command.
  if (FUpdate > 0) {
    FPending = true;
    return;
  }
  Q_EMIT Changed(AName);
}
