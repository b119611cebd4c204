/*
 * Turns a snapshot of the main window's state into command rules, title parts, a start-database
 * choice and window bounds, without touching a window or a database. ApplyOfferteActionRules works
 * out three flags from the state (a quote is open, a database is open, no print preview) and sets
 * each command's rule from them and from the page shown. All of these rules are set inside one
 * BeginUpdate/EndUpdate pair on the command set. OfferteTitle builds a comparable TOfferteTitle
 * value. ChooseStartDatabase picks between opening, creating and asking in a fixed order of
 * preference, and OfferteFormShowBounds fills a rectangle only for a non-zero size.
 */
#include "mainwindow/uOfferteRules.h"

#include "mainwindow/uOfferteCommands.h"

#include <QStringList>
#include <initializer_list>

namespace {

// Gives every named command the same rule value, converting each Latin-1 literal to a QString on
// the way; an empty list sets nothing.
void Rule(TOfferteCommands &C, std::initializer_list<const char *> ANames, bool AValue)
{
  for (const char *Name : ANames)
    C.SetRule(QString::fromLatin1(Name), AValue);
}

// Linear membership test over a short literal list, e.g. PageIn(pgiAllgemein, {pgiRaumdaten,
// pgiAllgemein}) is true at the second element and any page not listed gives false.
bool PageIn(int APage, std::initializer_list<int> APages)
{
  for (int P : APages)
    if (P == APage)
      return true;
  return false;
}

} // namespace

void ApplyOfferteActionRules(TOfferteCommands &C, const TOfferteActionState &S)
{
  // Database is true both in osDB and in osKalkulation, since only osClosed clears it.
  const bool Quote = S.State == osKalkulation;
  const bool Database = S.State != osClosed;
  const bool NoPreview = !S.PrintPreviewActive;
  const int P = S.Page;

  // Every rule below is set inside this one update of the command set, so an early return added
  // before EndUpdate would leave the update open.
  C.BeginUpdate();
  // Saving and cancelling need an open quote, at least one modification bit and no print preview
  // at the same time.
  Rule(C, {"mbSpeichern", "mbAbbrechen"}, Quote && S.Modifications != 0 && NoPreview);
  // The outdoor area is a new-node command like its siblings.
  Rule(C,
       {"mbrdNeu", "mbrdNeuObjekt", "mbrdNeuStockwerk", "mbrdNeuRaum", "mbrdNeuStandort", "mbrdNeuRaumgruppe",
        "mbrdNeuAussenflaeche", "mbTabellenErfassung"},
       Quote && P == pgiRaumdaten);
  // These commands work with a database open, whether or not a quote is loaded, but not with the
  // database closed.
  Rule(C, {"mbKunden", "mbKalkulationen", "mbKalkulationNeu", "mbKalkulationOeffnen"}, S.State == osDB || S.State == osKalkulation);
  Rule(C,
       {"mbStammdaten", "mbRaumbuch", "mbUnterlagen", "mbReinigungsgruppen", "mbTaetigkeiten", "mbBodenbelag",
        "mbDispositionsplan", "mbParameter", "mbRessourcen"},
       Quote);
  // Calculating depends on the page alone, not on the open state.
  Rule(C, {"mbBerechnen"}, PageIn(P, {pgiRaumdaten, pgiAllgemein, pgiSdReinigungsgruppen, pgiLeistungsverzeichnis}));
  Rule(C, {"mbLeistungsverzeichnis"}, Quote && S.HasCleaningGroups);
  Rule(C,
       {"mnrdStammdaten", "mnrdAuswertungRaumbuch", "mnrdAuswertungLV", "mnrdAuswertungLegende",
        "mbAuswertungReinigungsgruppen", "mbAuswertungTaetigkeiten", "mbAuswertungDispo", "mbAuswertungWegleitung", "mnrdAuswertungBodenbelaege"},
       Quote);
  Rule(C, {"mbUnterlagenErstellen"}, Quote);
  // The evaluation menu needs only an open database, not a quote.
  Rule(C, {"mnrdAuswertungen"}, Database);
  Rule(C,
       {"mbAusschreibungPub", "mbAusschreibungEinlesen", "mbBeratungStart", "mbBeratungEinlesen",
        "mbBeratungBeantworten", "mnVorlageVeroeffentlichen", "mbRaumdatenExportieren", "mbRaumdatenImportieren",
        "mbDatenExport", "mbDatenAusVorlageUebernehmen", "mbImport"},
       Quote);
  // Tender settings are offered only with a database open and no quote loaded.
  Rule(C, {"mbAusschreibungEinstellungen"}, S.State == osDB);
  Rule(C, {"mnbSchliessen", "mbKalkulationExportieren", "mbExportExcel", "mbExportXML", "mbExportTraloKalkulation"},
       Quote && NoPreview);
  Rule(C, {"mbWegleitungBearbeiten", "mbAuswertungWegleitung"}, Quote);
  Rule(C, {"mbSeitenansicht", "mbDrucken", "mbSeitenansichtDetails"}, Quote && NoPreview);
  Rule(C, {"mbDatenbankFunktionen"}, Database && S.EmbeddedDatabase);
  Rule(C, {"mbDatenbankSchliessen", "mbDatenbankExportieren", "mbDatenbankImportieren", "mbDateiFunktionen",
           "mbTransfer"},
       Database);

  // Entry commands: by the page; the page must also offer the action.
  const bool EntryPage =
      (Quote && PageIn(P, {pgiRaumdaten, pgiLeistungsverzeichnis, pgiSdBodenbelag, pgiSdDisposition,
                           pgiSdTaetigkeiten, pgiSdReinigungsgruppen})) ||
      PageIn(P, {pgiKunden, pgiKalkulationen, pgiRessourcen, pgiUnterlagen});
  // Both new-entry commands stay visible in every state; only their rules change, and mbrdNeu gets
  // its rule from the room-book rule above.
  C.SetVisible(QStringLiteral("mbEintragNeu"), true);
  C.SetVisible(QStringLiteral("mbrdNeu"), true);
  // Each entry command needs an entry page and its own bit, e.g. PageEntryActions = eaNeu |
  // eaLoeschen = 5 on pgiKunden enables Neu and Löschen, while Details stays off because 5 & 2 is
  // 0.
  C.SetRule(QStringLiteral("mbEintragNeu"), EntryPage && (S.PageEntryActions & eaNeu));
  C.SetRule(QStringLiteral("mbEintragDetails"), EntryPage && (S.PageEntryActions & eaDetails));
  C.SetRule(QStringLiteral("mbEintragLoeschen"), EntryPage && (S.PageEntryActions & eaLoeschen));
  // Copy and paste depend on these two pages alone, without the quote check of EntryPage.
  const bool CopyPage = PageIn(P, {pgiSdReinigungsgruppen, pgiUnterlagen});
  C.SetRule(QStringLiteral("mbEintragKopieren"), CopyPage && (S.PageEntryActions & eaKopieren));
  C.SetRule(QStringLiteral("mbEintragEinfuegen"), CopyPage && (S.PageEntryActions & eaEinfuegen));
  Rule(C, {"mbrdExpand"}, P == pgiRaumdaten);
  C.SetVisible(QStringLiteral("mbUebersetzen"), Quote);
  Rule(C, {"mbUebersetzen"}, Quote);
  C.EndUpdate();
}

// The quote text is taken over only in osKalkulation, so in any other state every quote-dependent
// part stays empty or false.
TOfferteTitle OfferteTitle(const TOfferteTitleState &S)
{
  TOfferteTitle T;
  T.Caption = S.ApplicationName;
  const bool Quote = S.State == osKalkulation;
  if (Quote)
    T.QuoteText = S.QuoteText;
  // The register and the bar's close button follow the text, not the state: an open quote whose
  // QuoteText is empty hides them.
  T.CalcTitleRegisterVisible = !T.QuoteText.isEmpty();
  T.BarCloseButton = T.CalcTitleRegisterVisible;
  T.KalkulationSchliessenVisible = Quote;
  const QString PageCaption = OffertePageCaption(S.Page);
  T.ContentCaption = PageCaption;
  if (Quote)
    T.ContentCaption += QStringLiteral(", ") + T.QuoteText;
  T.CalcTitle = PageCaption;
  T.FilterVisible = S.Page == pgiKalkulationen;
  // The second title line and its close button appear only off the quote-list and customer pages,
  // and only with a quote text.
  if (S.Page != pgiKalkulationen && S.Page != pgiKunden && !T.QuoteText.isEmpty()) {
    T.CalcTitle2 = QStringLiteral("-  ") + T.QuoteText;
    T.CalcCloseButtonVisible = T.KalkulationSchliessenVisible;
  }
  T.CalcTitleImage = S.Page;
  // Without a connected data module both connection texts stay empty.
  if (S.Connected) {
    T.StatusConnection = S.LongConnection;
    T.DocumentName = S.ShortConnection;
  }
  return T;
}

// Preference order: a file given as the first parameter, then the registry's db-mru1, then the
// newest recent entry, then the default file if it exists, then creating it unless appserver is
// set, otherwise the open dialog.
TOfferteStartChoice ChooseStartDatabase(const TOfferteStartInput &AInput)
{
  QString URI;
  // A first parameter that is not an existing file is passed over and the MRU value is used
  // instead.
  if (!AInput.FirstParameter.isEmpty() && AInput.FirstParameterIsFile)
    URI = QStringLiteral("file://") + AInput.FirstParameter;
  else {
    URI = AInput.DbMru1;
    if (URI.isEmpty())
      URI = AInput.NewestRecentURI;
  }
  if (!URI.isEmpty())
    return {saOpen, URI};
  const QString Default = QStringLiteral("file://") + AInput.DefaultFile;
  if (AInput.DefaultFileExists)
    return {saOpen, Default};
  if (!AInput.AppServer)
    return {saCreate, Default};
  return {saOpenDialog, QString()};
}

// A zero width or height returns false and leaves ABounds as it was; e.g. 800 by 600 gives left
// 10, top 10, 800 by 600.
bool OfferteFormShowBounds(int AWidth, int AHeight, QRect &ABounds)
{
  if (AWidth == 0 || AHeight == 0)
    return false;
  ABounds = QRect(10, 10, AWidth, AHeight);
  return true;
}
