// The main window's rules without a database: command enabling line by
// line, the title parts, the start choice, the window bounds, view
// switching with the save prompt, "Weitere", the gallery and the progress.
#include "OfferteTestSupport.h"

#include "framework/ubfwMessages.h"

#include <QSignalSpy>

using namespace OfferteTest;

namespace {

// Every command gets a handler, so only the rules decide.
void RegisterAll(TOfferteCommands &C)
{
  // Only commands that still lack a handler get an empty one, so any handler already registered is
  // kept. With every command handled, the enabling seen after ApplyOfferteActionRules depends only
  // on the rules and never on whether the real work exists.
  for (int I = 0; I < C.Count(); ++I)
    if (!C.Item(I).Handler)
      C.Item(I).Handler = [] {};
}

// Any text other than "quote" or "db" maps to osClosed. That includes "closed", but a misspelt
// state in a data row would also quietly test the closed case.
TOpenState StateOf(const QString &AText)
{
  return AText == QLatin1String("quote") ? osKalkulation : AText == QLatin1String("db") ? osDB : osClosed;
}

} // namespace

// Each private slot is a Qt Test function, run in declaration order. A slot ending in _data only
// builds rows, which QFETCH reads back by column name in the slot of the same name without the
// suffix. Most tests use a fresh TOfferteController or TOfferteCommands, so they share no state.
// The exception is FFile, which only NextView opens.
class OfferteRules : public QObject
{
  Q_OBJECT

  QString FFile; // a database for the rules that need one open

private Q_SLOTS:
  // Runs once before every other slot. NewDatabase creates the file in the sandbox folder "rules".
  // If it returns an empty path, the QVERIFY below ends the run here rather than letting NextView
  // fail later on a missing file.
  void initTestCase()
  {
    FillIdentity();
    FFile = NewDatabase(TraloTest::SandboxFolder(QStringLiteral("rules")) + QStringLiteral("/n.qldb"));
    QVERIFY(!FFile.isEmpty());
  }

  // One row per line of the enabling table (and its edges).
  void UpdateActions_data()
  {
    // The column order must match the order in which Row streams its values below, because QTest
    // binds each value to the next column.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("modifications");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<bool>("enabled");

    // The row name becomes the label in test output, so a failing line of the enabling table can
    // be told apart by name.
    auto Row = [](const char *AName, const char *ACommand, const char *AState, int APage, int AMods, bool APreview,
                  bool AGroups, bool AEmbedded, bool AEnabled) {
      QTest::newRow(AName) << QString::fromLatin1(ACommand) << QString::fromLatin1(AState) << APage << AMods
                           << APreview << AGroups << AEmbedded << AEnabled;
    };
    // K, R and A are short aliases for the pages used most, which keeps each row on one line.
    const int K = pgiKalkulationen, R = pgiRaumdaten, A = pgiAllgemein;
    // The pair of rows shows that saving needs both an open quote and a modification. Example:
    // with miObjekt the command is enabled, while the same row with 0 modifications expects it
    // disabled.
    Row("Speichern: quote, changes", "mbSpeichern", "quote", A, miObjekt, false, false, true, true);
    Row("Speichern: no changes", "mbSpeichern", "quote", A, 0, false, false, true, false);
    // Abbrechen is disabled while the print preview is active, even with miRaumbuch pending. The
    // next row expects it disabled as well when only the database is open.
    Row("Abbrechen: preview", "mbAbbrechen", "quote", A, miRaumbuch, true, false, true, false);
    Row("Abbrechen: no quote", "mbAbbrechen", "db", A, miRaumbuch, false, false, true, false);
    Row("rdNeuRaum: quote, Raumbuch", "mbrdNeuRaum", "quote", R, 0, false, false, true, true);
    Row("rdNeu: quote, other page", "mbrdNeu", "quote", A, 0, false, false, true, false);
    Row("rdNeuAussenflaeche: database only", "mbrdNeuAussenflaeche", "db", R, 0, false, false, true, false);
    Row("TabellenErfassung: Raumbuch", "mbTabellenErfassung", "quote", R, 0, false, false, true, true);
    Row("TabellenErfassung: other page", "mbTabellenErfassung", "quote", A, 0, false, false, true, false);
    Row("Kunden: database", "mbKunden", "db", K, 0, false, false, true, true);
    Row("KalkulationNeu: closed", "mbKalkulationNeu", "closed", pgiLeer, 0, false, false, false, false);
    Row("Kalkulationen: quote", "mbKalkulationen", "quote", A, 0, false, false, true, true);
    Row("Stammdaten: quote", "mbStammdaten", "quote", K, 0, false, false, true, true);
    Row("Ressourcen: database", "mbRessourcen", "db", K, 0, false, false, true, false);
    // Berechnen is enabled on the Raumbuch and Reinigungsgruppen pages, but not on the Objekte
    // page (K), although a quote is open in all three rows.
    Row("Berechnen: Raumbuch page", "mbBerechnen", "quote", R, 0, false, false, true, true);
    Row("Berechnen: Reinigungsgruppen", "mbBerechnen", "quote", pgiSdReinigungsgruppen, 0, false, false, true, true);
    Row("Berechnen: Objekte", "mbBerechnen", "quote", K, 0, false, false, true, false);
    // Only the groups flag differs between these two rows, so the Leistungsverzeichnis command
    // follows HasCleaningGroups alone.
    Row("LV: groups", "mbLeistungsverzeichnis", "quote", A, 0, false, true, true, true);
    Row("LV: no groups", "mbLeistungsverzeichnis", "quote", A, 0, false, false, true, false);
    Row("Auswertung Raumbuch: quote", "mnrdAuswertungRaumbuch", "quote", A, 0, false, false, true, true);
    Row("Auswertung Legende: database", "mnrdAuswertungLegende", "db", K, 0, false, false, true, false);
    Row("Dokumente drucken: quote", "mbUnterlagenErstellen", "quote", A, 0, false, false, true, true);
    Row("Auswertungen: database", "mnrdAuswertungen", "db", K, 0, false, false, true, true);
    Row("Auswertungen: closed", "mnrdAuswertungen", "closed", pgiLeer, 0, false, false, false, false);
    Row("Beratung: quote", "mbBeratungStart", "quote", A, 0, false, false, true, true);
    Row("Import: database", "mbImport", "db", K, 0, false, false, true, false);
    Row("Ausschreibung Einstellungen: db", "mbAusschreibungEinstellungen", "db", K, 0, false, false, true, true);
    Row("Ausschreibung Einstellungen: quote", "mbAusschreibungEinstellungen", "quote", K, 0, false, false, true,
        false);
    Row("Schliessen: quote", "mnbSchliessen", "quote", A, 0, false, false, true, true);
    Row("Export Excel: preview", "mbExportExcel", "quote", A, 0, true, false, true, false);
    Row("Wegleitung bearbeiten: quote", "mbWegleitungBearbeiten", "quote", A, 0, false, false, true, true);
    Row("Seitenansicht: quote", "mbSeitenansicht", "quote", A, 0, false, false, true, true);
    Row("Drucken: preview", "mbDrucken", "quote", A, 0, true, false, true, false);
    // The pair differs only in the embedded flag: database functions are enabled for an embedded
    // database and disabled otherwise.
    Row("Datenbankfunktionen: embedded", "mbDatenbankFunktionen", "db", K, 0, false, false, true, true);
    Row("Datenbankfunktionen: server", "mbDatenbankFunktionen", "db", K, 0, false, false, false, false);
    Row("Datenbank schliessen: db", "mbDatenbankSchliessen", "db", K, 0, false, false, true, true);
    Row("Transfer: closed", "mbTransfer", "closed", pgiLeer, 0, false, false, false, false);
    // The enabling of the entry command depends on the page more than on the state. It is enabled
    // on Kunden even when closed, and on Objekte with only a database open. It is disabled on the
    // Kalkulation page (A), although every entry action is offered in all rows.
    Row("Eintrag Neu: Objekte without quote", "mbEintragNeu", "db", K, 0, false, false, true, true);
    Row("Eintrag Neu: Kunden closed", "mbEintragNeu", "closed", pgiKunden, 0, false, false, false, true);
    Row("Eintrag Neu: Raumbuch quote", "mbEintragNeu", "quote", R, 0, false, false, true, true);
    Row("Eintrag Neu: Kalkulation page", "mbEintragNeu", "quote", A, 0, false, false, true, false);
    Row("Eintrag Loeschen: Bodenbelag quote", "mbEintragLoeschen", "quote", pgiSdBodenbelag, 0, false, false, true,
        true);
    Row("Eintrag Details: Start", "mbEintragDetails", "db", pgiLeer, 0, false, false, true, false);
    Row("Eintrag Kopieren: Dokumente", "mbEintragKopieren", "quote", pgiUnterlagen, 0, false, false, true, true);
    Row("Eintrag Einfuegen: Raumbuch", "mbEintragEinfuegen", "quote", R, 0, false, false, true, false);
    Row("rdExpand: Raumbuch", "mbrdExpand", "quote", R, 0, false, false, true, true);
    Row("Uebersetzen: quote", "mbUebersetzen", "quote", A, 0, false, false, true, true);
    Row("Uebersetzen: database", "mbUebersetzen", "db", K, 0, false, false, true, false);
    // Start is expected to be enabled even with nothing open and embedded false.
    Row("Start: closed", "mbStart", "closed", pgiLeer, 0, false, false, false, true);
  }

  // Each row starts from a new command set with every handler filled in. The row's values go into
  // a TOfferteActionState, the rules are applied once, and then the named command's enabling is
  // compared.
  void UpdateActions()
  {
    QFETCH(QString, command);
    QFETCH(QString, state);
    QFETCH(int, page);
    QFETCH(int, modifications);
    QFETCH(bool, preview);
    QFETCH(bool, groups);
    QFETCH(bool, embedded);
    QFETCH(bool, enabled);
    TOfferteCommands C;
    RegisterAll(C);
    TOfferteActionState S;
    S.State = StateOf(state);
    S.Page = page;
    S.Modifications = modifications;
    S.PrintPreviewActive = preview;
    S.HasCleaningGroups = groups;
    S.EmbeddedDatabase = embedded;
    // All five entry actions are offered for the page, so whether an entry command comes out
    // enabled is decided by the page and state rules, not by a missing action.
    S.PageEntryActions = eaNeu | eaDetails | eaLoeschen | eaKopieren | eaEinfuegen;
    ApplyOfferteActionRules(C, S);
    // A row naming a command that does not exist fails here, before IsEnabled is asked about it.
    QVERIFY(C.Find(command));
    QCOMPARE(C.IsEnabled(command), enabled);
    // Only the translate command is also checked for visibility, which must equal its enabling:
    // the rows expect it hidden whenever it is disabled.
    if (command == QLatin1String("mbUebersetzen"))
      QCOMPARE(C.IsVisible(command), enabled);
    // In every row, whatever its state or page, these two commands must stay visible.
    QVERIFY(C.IsVisible(QStringLiteral("mbEintragNeu")));
    QVERIFY(C.IsVisible(QStringLiteral("mbrdNeu")));
  }

  // A command whose work nobody has built stays disabled; the page must
  // offer an entry action for its command to be enabled.
  void CommandWithoutHandlerStaysDisabled()
  {
    // This uses a real controller, so only the handlers that FormCreate registered exist. Commands
    // without one are disabled, and Click on them returns false.
    TOfferteController Ctl;
    Ctl.FormCreate();
    TOfferteCommands &C = Ctl.Commands();
    QVERIFY(!C.IsEnabled(QStringLiteral("mbKalkulationNeu")));
    QVERIFY(!C.Click(QStringLiteral("mbKalkulationNeu")));
    QVERIFY(!C.IsEnabled(QStringLiteral("mbConnectServer")));
    QVERIFY(!C.IsEnabled(QStringLiteral("mbTraloUpdates")));
    QVERIFY(C.IsEnabled(QStringLiteral("mbDatenbankOeffnen")));
    QVERIFY(C.IsEnabled(QStringLiteral("mbStart")));

    int Ran = 0;
    // Registering a handler enables the command at once, without an UpdateActions call. The
    // command after it waits for a recompute instead.
    C.Register(QStringLiteral("mbConnectServer"), [&Ran] { ++Ran; });
    QVERIFY(C.IsEnabled(QStringLiteral("mbConnectServer")));
    QVERIFY(C.Click(QStringLiteral("mbConnectServer")));
    QCOMPARE(Ran, 1);
    // Setting the updater service by itself does not change the command. Only the explicit
    // UpdateActions call that follows makes mbTraloUpdates enabled.
    Ctl.Services.StartUpdater = [](TOfferteUpdaterStart) {};
    Ctl.UpdateActions();
    QVERIFY(C.IsEnabled(QStringLiteral("mbTraloUpdates")));

    // Entry commands follow the page shown ("Start" offers nothing).
    QVERIFY(!C.IsEnabled(QStringLiteral("mbEintragNeu")));
    // The Start page is still shown, so an action registered for Kunden does not enable the
    // command. Registering one for pgiLeer does not help either, because Start is no entry page.
    Ctl.SetPageEntryAction(pgiKunden, eaNeu, [&Ran] { ++Ran; });
    QVERIFY(!C.IsEnabled(QStringLiteral("mbEintragNeu")));
    Ctl.SetPageEntryAction(pgiLeer, eaNeu, [&Ran] { ++Ran; });
    QVERIFY(!C.IsEnabled(QStringLiteral("mbEintragNeu"))); // not an entry page
  }

  // The columns after "quote" are the expected outputs. Example from the "quote, Raumbuch" row:
  // the content is the page caption, ", " and the quote text. CalcTitle2 is "-  " followed by the
  // quote text, and among these rows it is filled only on Raumbuch.
  void UpdateTitle_data()
  {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("content");   // nbgContent
    QTest::addColumn<QString>("title2");    // mbCalcTitle2
    QTest::addColumn<bool>("titleRegister");     // laCalcTitleRegister and the bar's close button
    QTest::addColumn<bool>("closeX");       // btnKalkulationSchliessen
    QTest::addColumn<bool>("closeButton");  // mbCalcCloseButton
    QTest::addColumn<bool>("filter");       // mbFilter

    QTest::newRow("closed, Start") << "closed" << int(pgiLeer) << "" << false << "" << "" << false << false << false
                                   << false;
    QTest::newRow("database, Objekte") << "db" << int(pgiKalkulationen) << "" << true << "Objekte" << "" << false
                                       << false << false << true;
    QTest::newRow("database, Kunden") << "db" << int(pgiKunden) << "" << true << "Kunden" << "" << false << false
                                      << false << false;
    QTest::newRow("quote, Raumbuch") << "quote" << int(pgiRaumdaten) << "Bahnhofstr. 1, 2024-07" << true
                                     << "Raumbuch, Bahnhofstr. 1, 2024-07" << "-  Bahnhofstr. 1, 2024-07" << true
                                     << true << true << false;
    QTest::newRow("quote, Objekte") << "quote" << int(pgiKalkulationen) << "Bahnhofstr. 1, 2024-07" << true
                                    << "Objekte, Bahnhofstr. 1, 2024-07" << "" << true << true << false << true;
    QTest::newRow("quote, Kunden") << "quote" << int(pgiKunden) << "X, 1" << true << "Kunden, X, 1" << "" << true
                                   << true << false << false;
    // With a quote open but empty quote text, the content still ends in ", ". The title register
    // is hidden, but the close X stays visible.
    QTest::newRow("quote without contract row") << "quote" << int(pgiAllgemein) << "" << true << "Kalkulation, "
                                                << "" << false << true << false << false;
    // With only the database open, the quote text is not used: the content is the bare page
    // caption.
    QTest::newRow("database, quote text ignored") << "db" << int(pgiAllgemein) << "X, 1" << true << "Kalkulation"
                                                  << "" << false << false << false << false;
  }

  // The application name and both connection texts are the same for every row. Only the row's
  // state, page, quote text and connection vary. Every other field of TOfferteTitle is derived
  // from these.
  void UpdateTitle()
  {
    QFETCH(QString, state);
    QFETCH(int, page);
    QFETCH(QString, quote);
    QFETCH(bool, connected);
    QFETCH(QString, content);
    QFETCH(QString, title2);
    QFETCH(bool, titleRegister);
    QFETCH(bool, closeX);
    QFETCH(bool, closeButton);
    QFETCH(bool, filter);
    TOfferteTitleState S;
    S.ApplicationName = QStringLiteral("Tralo Kalkulation");
    S.State = StateOf(state);
    S.Page = page;
    S.QuoteText = quote;
    S.Connected = connected;
    S.ShortConnection = QStringLiteral("Meine Tralo Kalkulationen");
    S.LongConnection = QStringLiteral("/home/u/Meine Tralo Kalkulationen.qldb");
    const TOfferteTitle T = OfferteTitle(S);
    // Caption is expected to equal the application name in every row, whatever the state or page.
    QCOMPARE(T.Caption, QStringLiteral("Tralo Kalkulation"));
    QCOMPARE(T.ContentCaption, content);
    QCOMPARE(T.CalcTitle, OffertePageCaption(page));
    QCOMPARE(T.CalcTitle2, title2);
    QCOMPARE(T.CalcTitleRegisterVisible, titleRegister);
    // BarCloseButton has no column of its own; every row expects it to equal
    // CalcTitleRegisterVisible.
    QCOMPARE(T.BarCloseButton, titleRegister);
    QCOMPARE(T.KalkulationSchliessenVisible, closeX);
    QCOMPARE(T.CalcCloseButtonVisible, closeButton);
    QCOMPARE(T.FilterVisible, filter);
    // The title image is the page index itself, and CalcTitle is the page's caption.
    QCOMPARE(T.CalcTitleImage, page);
    // Only a connected row shows the long path in the status and the short name as document name.
    // The closed row expects both empty.
    QCOMPARE(T.StatusConnection, connected ? S.LongConnection : QString());
    QCOMPARE(T.DocumentName, connected ? S.ShortConnection : QString());
  }

  // Read top-down, the rows give the order of priority. A parameter that is a file wins over
  // db-mru1 and the recent list. A parameter that is no file falls back to db-mru1, and an empty
  // db-mru1 falls back to the newest recent URI. With nothing at all, the default file is created,
  // or with the app server the open dialog is shown with an empty URI. An existing default file is
  // opened even with the app server.
  void StartChoice_data()
  {
    QTest::addColumn<QString>("param");
    QTest::addColumn<bool>("paramIsFile");
    QTest::addColumn<QString>("mru1");
    QTest::addColumn<QString>("recent");
    QTest::addColumn<bool>("defaultExists");
    QTest::addColumn<bool>("appserver");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("uri");

    // D is the file URI of the DefaultFile set in StartChoice. The expected string keeps the
    // spaces of the path as they are.
    const QString D = QStringLiteral("file:///home/u/Dokumente/Meine Tralo Kalkulationen.qldb");
    QTest::newRow("first start") << "" << false << "" << "" << false << false << int(saCreate) << D;
    QTest::newRow("first start, appserver") << "" << false << "" << "" << false << true << int(saOpenDialog) << "";
    QTest::newRow("default file exists") << "" << false << "" << "" << true << true << int(saOpen) << D;
    QTest::newRow("parameter is a file") << "/d/a.qldb" << true << "file:///m.qldb" << "file:///r.qldb" << false
                                         << false << int(saOpen) << "file:///d/a.qldb";
    QTest::newRow("parameter is no file: db-mru1") << "/d/x.qldb" << false << "file:///m.qldb" << "file:///r.qldb"
                                                   << false << false << int(saOpen) << "file:///m.qldb";
    QTest::newRow("no db-mru1: newest recent") << "" << false << "" << "server://h/doc" << false << false
                                               << int(saOpen) << "server://h/doc";
  }

  // The action enum is compared as int, so it matches the int column. The URI is compared as a
  // plain string, so any change in its encoding fails here.
  void StartChoice()
  {
    QFETCH(QString, param);
    QFETCH(bool, paramIsFile);
    QFETCH(QString, mru1);
    QFETCH(QString, recent);
    QFETCH(bool, defaultExists);
    QFETCH(bool, appserver);
    QFETCH(int, action);
    QFETCH(QString, uri);
    TOfferteStartInput In;
    In.FirstParameter = param;
    In.FirstParameterIsFile = paramIsFile;
    In.DbMru1 = mru1;
    In.NewestRecentURI = recent;
    In.DefaultFile = QStringLiteral("/home/u/Dokumente/Meine Tralo Kalkulationen.qldb");
    In.DefaultFileExists = defaultExists;
    In.AppServer = appserver;
    const TOfferteStartChoice C = ChooseStartDatabase(In);
    QCOMPARE(int(C.Action), action);
    QCOMPARE(C.URI, uri);
  }

  // A bound is only set when both width and height are given as numbers. A non-numeric width
  // rejects the pair even though a valid height follows. The rows accept "-" or "/" before the
  // name and a space, "=" or ":" before the value. Every accepted row expects the position 10,10.
  void FormShowBounds_data()
  {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("both") << QStringList{"-window-width", "800", "-window-height", "600"} << true
                          << QRect(10, 10, 800, 600);
    QTest::newRow("with =") << QStringList{"-window-width=640", "/window-height:480"} << true
                            << QRect(10, 10, 640, 480);
    QTest::newRow("width alone") << QStringList{"-window-width", "800"} << false << QRect();
    QTest::newRow("not numeric") << QStringList{"-window-width", "breit", "-window-height", "600"} << false
                                 << QRect();
    QTest::newRow("none") << QStringList{} << false << QRect();
  }

  // SetArguments replaces the arguments the controller reads. R is compared only when a bound was
  // reported, because it is meaningless otherwise. The arguments are cleared at the end so that
  // later tests see none.
  void FormShowBounds()
  {
    QFETCH(QStringList, args);
    QFETCH(bool, set);
    QFETCH(QRect, bounds);
    SetArguments(args);
    TOfferteController C;
    QRect R;
    QCOMPARE(C.FormShowBounds(R), set);
    if (set)
      QCOMPARE(R, bounds);
    SetArguments({});
  }

  // ------------------------------------------------------------ views

  void ViewSwitch()
  {
    // The recording handler collects questions instead of showing dialogs. It also answers them
    // with whatever AddAnswer has queued.
    TbfwRecordingMessageHandler Messages;
    TOfferteController C;
    QSignalSpy Refresh(&C, &TOfferteController::PageRefresh);
    C.FormCreate();
    QCOMPARE(C.ActivePage(), int(pgiLeer));
    QVERIFY(C.Commands().IsDown(QStringLiteral("mbStart")));
    // The spy is cleared so that signals sent during FormCreate do not count toward the refresh
    // counts checked below.
    Refresh.clear();
    // Without a database only "Start" may be chosen.
    QVERIFY(!C.Commands().Click(QStringLiteral("mbKunden")));
    // The page already shown: nothing, also with unsaved parts.
    C.SetModifications(miObjekt);
    // Clicking the view already shown returns true but does nothing: no refresh and no save
    // question, even though miObjekt is pending.
    QVERIFY(C.Commands().Click(QStringLiteral("mbStart")));
    QCOMPARE(Refresh.count(), 0);
    QVERIFY(Messages.Questions.isEmpty());
    QVERIFY(C.Commands().IsDown(QStringLiteral("mbStart")));
    // The modifications are cleared so that the switch below does not ask to save. The direct
    // SwitchView call succeeds although clicking mbKunden was refused without a database.
    C.SetModifications(0);
    C.SwitchView(pgiKunden);
    QCOMPARE(C.ActivePage(), int(pgiKunden));
    QCOMPARE(C.PageIndex(), int(pgiKunden));
    QCOMPARE(Refresh.count(), 1);
    // The PageRefresh signal's first argument is the new page index.
    QCOMPARE(Refresh.first().first().toInt(), int(pgiKunden));
    QCOMPARE(C.Title().CalcTitle, QStringLiteral("Kunden"));
  }

  void ViewSwitchSavePrompt_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("discarded");
    // Yes calls SaveRecord once and No calls DiscardChanges once. Cancel calls neither and leaves
    // the page unchanged.
    QTest::newRow("Yes saves") << int(mrYes) << true << 1 << 0;
    QTest::newRow("No discards") << int(mrNo) << true << 0 << 1;
    QTest::newRow("Cancel stays") << int(mrCancel) << false << 0 << 0;
  }

  // The answer is queued before the controller exists, so the single save question picks it up.
  // Both hooks only count their calls.
  void ViewSwitchSavePrompt()
  {
    QFETCH(int, answer);
    QFETCH(bool, switched);
    QFETCH(int, saved);
    QFETCH(int, discarded);
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(answer);
    TOfferteController C;
    int Saved = 0, Discarded = 0;
    C.QuoteHooks.SaveRecord = [&Saved] {
      ++Saved;
      return true;
    };
    C.QuoteHooks.DiscardChanges = [&Discarded](bool AAsk) {
      // Discarding after "No" must not ask the user a second time, so the flag passed to the hook
      // has to be false.
      QVERIFY(!AAsk);
      ++Discarded;
    };
    C.FormCreate();
    C.SwitchView(pgiKunden);
    // mbKunden is marked down by hand to match the shown page, because SwitchView alone is not
    // relied on to set it.
    C.Commands().SetDown(QStringLiteral("mbKunden"), true);
    C.SetModifications(miObjektVertrag);
    // As the button does: the clicked command goes down, then its handler.
    C.Commands().SetDown(QStringLiteral("mbKalkulationen"), true);
    C.SwitchView(pgiKalkulationen);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Wollen Sie die Änderungen speichern?"));
    QCOMPARE(Messages.Questions.first().Buttons.size(), 3);
    // On Cancel, the page and the down state both go back to Kunden, undoing the SetDown on
    // mbKalkulationen done before the switch. On Yes or No the new view stays down.
    QCOMPARE(C.ActivePage(), int(switched ? pgiKalkulationen : pgiKunden));
    QCOMPARE(C.Commands().IsDown(QStringLiteral("mbKunden")), !switched);
    QCOMPARE(C.Commands().IsDown(QStringLiteral("mbKalkulationen")), switched);
    QCOMPARE(Saved, saved);
    QCOMPARE(Discarded, discarded);
  }

  // "Nein" throws every unsaved part away: when they lie on more than one
  // page, the question names the pages, the one shown first.
  void SavePromptNamesPages_data()
  {
    // Which page each part belongs to can be read from the rows. miObjekt and miObjektVertrag give
    // "Kalkulation", miRaumbuch and miKalkulation give "Raumbuch", and miLeistungsverzeichnis
    // gives "Leistungsverzeichnis". Two parts on the same page keep the plain question. Example:
    // with miObjektVertrag and miKalkulation on the Kalkulation page, the text is "in der
    // Kalkulation und auch im Raumbuch".
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("where"); // empty: the plain question
    QTest::newRow("one page") << int(pgiAllgemein) << int(miObjekt | miObjektVertrag) << QString();
    QTest::newRow("room book and its figures") << int(pgiAllgemein) << int(miRaumbuch | miKalkulation) << QString();
    QTest::newRow("rate and figures, on Kalkulation")
        << int(pgiAllgemein) << int(miObjektVertrag | miKalkulation) << "in der Kalkulation und auch im Raumbuch";
    QTest::newRow("rate and rooms, on Raumbuch")
        << int(pgiRaumdaten) << int(miObjektVertrag | miRaumbuch) << "im Raumbuch und auch in der Kalkulation";
    // With three pages, the shown one comes first, the others are joined by a comma, and "und
    // auch" goes before the last. On Dokumente, where no part lies on the shown page, the row
    // expects Raumbuch before Leistungsverzeichnis.
    QTest::newRow("three pages, on Leistungsverzeichnis")
        << int(pgiLeistungsverzeichnis) << int(miObjekt | miRaumbuch | miLeistungsverzeichnis)
        << "im Leistungsverzeichnis, in der Kalkulation und auch im Raumbuch";
    QTest::newRow("two pages, on Dokumente")
        << int(pgiUnterlagen) << int(miLeistungsverzeichnis | miKalkulation)
        << "im Raumbuch und auch im Leistungsverzeichnis";
  }

  // Cancel is answered, so AskSaveChanges returns false and nothing is saved or discarded. The
  // expected text is the question, a blank line, "Ungespeicherte Änderungen gibt es ", the page
  // list, and a full stop.
  void SavePromptNamesPages()
  {
    QFETCH(int, page);
    QFETCH(int, parts);
    QFETCH(QString, where);
    TbfwRecordingMessageHandler Messages;
    TOfferteController C;
    C.FormCreate();
    C.SwitchView(page);
    C.SetModifications(parts);
    Messages.AddAnswer(mrCancel);
    QVERIFY(!C.AskSaveChanges(sgNewQuote));
    QCOMPARE(Messages.Questions.size(), 1);
    const QString Question = QStringLiteral("Wollen Sie die Änderungen speichern?");
    QCOMPARE(Messages.Questions.first().Content,
             where.isEmpty() ? Question
                             : Question + QStringLiteral("\n\nUngespeicherte Änderungen gibt es ") + where + u'.');
  }

  // A failed save keeps the changes: the command stops.
  void FailedSaveStops()
  {
    // "Yes" is answered, but SaveRecord reports failure, so AskSaveChanges returns false and the
    // calling command must not go on.
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrYes);
    TOfferteController C;
    C.QuoteHooks.SaveRecord = [] { return false; };
    C.SetModifications(miRaumbuch);
    QVERIFY(!C.AskSaveChanges(sgNewQuote));
    // Transfer asks only with a quote open.
    QVERIFY(C.AskSaveChanges(sgTransfer));
    QCOMPARE(Messages.Questions.size(), 1);
  }

  // After "No", only the new-quote and options guards call DiscardChanges, once each, and the row
  // still expects miObjekt afterwards. Closing the quote clears the modifications to 0 without the
  // hook. Translate, printing documents and closing the window leave both alone.
  void SavePromptNo_data()
  {
    QTest::addColumn<int>("guard");
    QTest::addColumn<int>("discards");
    QTest::addColumn<int>("modsAfter");
    QTest::newRow("new quote") << int(sgNewQuote) << 1 << int(miObjekt);
    QTest::newRow("options") << int(sgOptions) << 1 << int(miObjekt);
    QTest::newRow("close quote") << int(sgCloseQuote) << 0 << 0;
    QTest::newRow("translate") << int(sgTranslate) << 0 << int(miObjekt);
    QTest::newRow("print documents") << int(sgPrintDocuments) << 0 << int(miObjekt);
    QTest::newRow("close window") << int(sgCloseWindow) << 0 << int(miObjekt);
  }

  // Every guard row expects "No" to let the command go on. Only the discard count and the
  // modifications left behind differ.
  void SavePromptNo()
  {
    QFETCH(int, guard);
    QFETCH(int, discards);
    QFETCH(int, modsAfter);
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrNo);
    TOfferteController C;
    int Discarded = 0;
    C.QuoteHooks.DiscardChanges = [&Discarded](bool) { ++Discarded; };
    C.SetModifications(miObjekt);
    QVERIFY(C.AskSaveChanges(TOfferteSaveGuard(guard)));
    QCOMPARE(Discarded, discards);
    QCOMPARE(C.Modifications(), modsAfter);
  }

  // The first call comes while a print preview is open. It closes the preview once and refuses to
  // close the window without asking anything. The two questions counted at the end come from the
  // Cancel and the No that follow.
  void FormCloseQuery()
  {
    TbfwRecordingMessageHandler Messages;
    TOfferteController C;
    bool Preview = true;
    int Closed = 0;
    C.Queries.PrintPreviewActive = [&Preview] { return Preview; };
    C.Queries.ClosePrintPreview = [&Preview, &Closed] {
      ++Closed;
      Preview = false;
    };
    QVERIFY(!C.FormCloseQuery());
    QCOMPARE(Closed, 1);
    C.SetModifications(miObjekt);
    Messages.AddAnswer(mrCancel);
    // Cancel refuses the close. No allows it, and the pending miObjekt is left as it is rather
    // than discarded.
    QVERIFY(!C.FormCloseQuery());
    Messages.AddAnswer(mrNo);
    QVERIFY(C.FormCloseQuery());
    QCOMPARE(C.Modifications(), int(miObjekt)); // "No" closes without a word
    QCOMPARE(Messages.Questions.size(), 2);
  }

  // "Weitere" takes the next enabled view after the one that is down and
  // wraps to the first.
  void NextView_data()
  {
    // The rows show that only Objekte and Kunden are enabled views with just a database open,
    // since each leads to the other. With a quote open, Kunden is followed by mbStammdaten. When
    // Start is down, no view is down and mbStart stays down.
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("next");
    QTest::newRow("Objekte -> Kunden") << "mbKalkulationen" << "db" << "mbKunden";
    QTest::newRow("Kunden wraps to Objekte") << "mbKunden" << "db" << "mbKalkulationen";
    QTest::newRow("quote: Kunden -> Kalkulation") << "mbKunden" << "quote" << "mbStammdaten";
    QTest::newRow("quote: last view wraps") << "mbUnterlagen" << "quote" << "mbKalkulationen";
    QTest::newRow("none down") << "mbStart" << "db" << "mbStart";
  }

  // Each row opens the shared database and forces the quote state when the row asks for it.
  // UpdateActions then recomputes the enabling, because the next view is chosen among enabled
  // commands. The database is closed at the end, so the next row starts from the same point.
  void NextView()
  {
    QFETCH(QString, down);
    QFETCH(QString, state);
    QFETCH(QString, next);
    TOfferteController C;
    C.FormCreate();
    // OpenDatabase is expected to return 0 for a database that opened.
    QCOMPARE(C.OpenDatabase(FileURI(FFile)), 0);
    if (state == QLatin1String("quote"))
      C.SetOpenState(osKalkulation);
    C.UpdateActions();
    C.Commands().SetDown(down, true);
    // mbAnsicht is the "Weitere" command. The page it switches to must equal the Tag of the view
    // command that ends up down.
    C.Commands().Click(QStringLiteral("mbAnsicht"));
    QVERIFY(C.Commands().IsDown(next));
    if (next != QLatin1String("mbStart"))
      QCOMPARE(C.ActivePage(), C.Commands().Find(next)->Tag);
    C.CloseDatabase();
  }

  // FormCreate builds four groups. With no quote open, only the last one, "Anwendung", is visible.
  void Gallery()
  {
    TOfferteController C;
    QSignalSpy Changed(&C, &TOfferteController::GalleryChanged);
    C.FormCreate();
    const QList<TOfferteGalleryGroup> &G = C.Gallery();
    QCOMPARE(G.size(), 4);
    QCOMPARE(G.at(0).Caption, QStringLiteral("Kalkulation"));
    QCOMPARE(G.at(3).Caption, QStringLiteral("Anwendung"));
    QCOMPARE(G.at(1).Items.size(), 4);
    // Without a quote only "Anwendung" shows.
    QCOMPARE(G.at(0).Visible, false);
    QCOMPARE(G.at(2).Visible, false);
    QCOMPARE(G.at(3).Visible, true);
    // Without an open database, asking for the quote state leaves the window closed, so the
    // Kalkulation group stays hidden after the refresh.
    C.SetOpenState(osKalkulation); // no database: stays closed
    C.RefreshGallery();
    QCOMPARE(C.Gallery().at(0).Visible, false);
    // Selected follows the down command, enabled the visible one.
    C.Commands().SetDown(QStringLiteral("mbKunden"), true);
    C.Commands().SetVisible(QStringLiteral("mbKalkulationen"), false);
    C.RefreshGallery();
    // In this group, item 1 turns selected once mbKunden is down, and item 0 turns disabled once
    // mbKalkulationen is hidden. So the down state drives Selected, and visibility drives Enabled.
    QVERIFY(C.Gallery().at(3).Items.at(1).Selected);
    QVERIFY(!C.Gallery().at(3).Items.at(0).Enabled);
    QVERIFY(Changed.count() > 0);
    // Clicks while it refreshes are ignored; otherwise they click the command.
    int Clicked = 0;
    C.Commands().Register(QStringLiteral("mbAuswertungWegleitung"), [&Clicked] { ++Clicked; });
    C.SetOpenState(osDB);
    C.Commands().SetRule(QStringLiteral("mbAuswertungWegleitung"), true);
    // The connection clicks the item from inside the GalleryChanged signal, that is, while
    // RefreshGallery is still running. The count staying at 0 shows that such a click is dropped,
    // while the direct call afterwards runs the handler once.
    QObject::connect(&C, &TOfferteController::GalleryChanged, &C,
                     [&C] { C.GalleryItemClick(QStringLiteral("mbAuswertungWegleitung")); });
    C.RefreshGallery();
    QCOMPARE(Clicked, 0);
    C.GalleryItemClick(QStringLiteral("mbAuswertungWegleitung"));
    QCOMPARE(Clicked, 1);
  }

  void Progress()
  {
    // Each progress call sends one ProgressChanged: begin, end, initialize, two running steps, the
    // step to 9, and deinitialize. That makes the 7 checked at the end.
    TOfferteController C;
    QSignalSpy Changed(&C, &TOfferteController::ProgressChanged);
    QVERIFY(!C.ProgressShown());
    // Maximum 0: only the text.
    C.ProgressBegin(QStringLiteral("Berechnen"), 0);
    QCOMPARE(C.Progress().Text, QStringLiteral("Berechnen"));
    QVERIFY(!C.Progress().BarVisible);
    QVERIFY(C.ProgressShown());
    C.ProgressEnd();
    TbfwProgressInfo Info;
    Info.State = pisInitialize;
    Info.Text = QStringLiteral("Kalkulation öffnen");
    Info.Max = 14;
    C.HandleProgress(Info);
    QVERIFY(C.Progress().BarVisible);
    QCOMPARE(C.Progress().Max, 14);
    Info.State = pisRunning;
    // A position of -1 advances by one step per call. Starting from 0, two calls give 2, while an
    // explicit 9 is taken as it is.
    Info.Position = -1;
    C.HandleProgress(Info);
    C.HandleProgress(Info);
    QCOMPARE(C.Progress().Position, 2);
    Info.Position = 9;
    C.HandleProgress(Info);
    QCOMPARE(C.Progress().Position, 9);
    // Deinitialize hides the progress, hides the bar and clears the text.
    Info.State = pisDeinitialize;
    C.HandleProgress(Info);
    QVERIFY(!C.ProgressShown());
    QVERIFY(!C.Progress().BarVisible);
    QVERIFY(C.Progress().Text.isEmpty());
    QCOMPARE(Changed.count(), 7);
  }

  void EntryActionsFollowThePage()
  {
    // Only Neu and Loeschen get actions for Kunden, so after switching there, Details stays
    // disabled. Clicking it returns false and runs nothing. The list records the actions that ran,
    // in their order.
    TOfferteController C;
    C.FormCreate();
    QList<int> Ran;
    C.SetPageEntryAction(pgiKunden, eaNeu, [&Ran] { Ran << 1; });
    C.SetPageEntryAction(pgiKunden, eaLoeschen, [&Ran] { Ran << 3; });
    C.SwitchView(pgiKunden);
    QVERIFY(C.Commands().IsEnabled(QStringLiteral("mbEintragNeu")));
    QVERIFY(!C.Commands().IsEnabled(QStringLiteral("mbEintragDetails")));
    QVERIFY(C.Commands().Click(QStringLiteral("mbEintragNeu")));
    QVERIFY(C.Commands().Click(QStringLiteral("mbEintragLoeschen")));
    QVERIFY(!C.Commands().Click(QStringLiteral("mbEintragDetails")));
    QCOMPARE(Ran, (QList<int>{1, 3}));
    // Passing an empty function removes the action, and the command turns disabled at once, with
    // no page switch needed.
    C.SetPageEntryAction(pgiKunden, eaNeu, {});
    QVERIFY(!C.Commands().IsEnabled(QStringLiteral("mbEintragNeu")));
  }

  void CommandGroups()
  {
    // A bare command set with every handler filled in, so clicks always run. This tests grouping,
    // view commands and signal batching without a controller.
    TOfferteCommands C;
    RegisterAll(C);
    QSignalSpy Changed(&C, &TOfferteCommands::Changed);
    // Inside a group, a click moves the down state to the clicked member. Clicking the member that
    // is already down keeps it down, as a radio button does.
    QVERIFY(C.IsDown(QStringLiteral("mbDispoGruppe1")));
    QVERIFY(C.Click(QStringLiteral("mbDispoGruppe2")));
    QVERIFY(!C.IsDown(QStringLiteral("mbDispoGruppe1")));
    QVERIFY(C.IsDown(QStringLiteral("mbDispoGruppe2")));
    // A checked button of a group clicked again stays down.
    QVERIFY(C.Click(QStringLiteral("mbDispoGruppe2")));
    QVERIFY(C.IsDown(QStringLiteral("mbDispoGruppe2")));
    // One without a group toggles.
    QVERIFY(C.Click(QStringLiteral("mbSchnellhilfe")));
    QVERIFY(C.IsDown(QStringLiteral("mbSchnellhilfe")));
    QVERIFY(C.Click(QStringLiteral("mbSchnellhilfe")));
    QVERIFY(!C.IsDown(QStringLiteral("mbSchnellhilfe")));
    // View commands carry their page index.
    for (int Page = pgiLeer; Page < pgiCount; ++Page) {
      QVERIFY(C.ViewCommand(Page));
      QCOMPARE(C.ViewCommand(Page)->Name, OffertePageViewCommand(Page));
      QCOMPARE(C.ViewCommand(Page)->Group, OfferteViewGroup);
    }
    // The tags of these two commands are fixed values that the test pins down.
    QCOMPARE(C.Find(QStringLiteral("mbrdNeuAussenflaeche"))->Tag, 16);
    QCOMPARE(C.Find(QStringLiteral("mbrdNeuStandort"))->Tag, 9);
    // Changes inside an update come as one signal.
    Changed.clear();
    QSignalSpy All(&C, &TOfferteCommands::ChangedAll);
    // Between BeginUpdate and EndUpdate, the two changes send no Changed signal. EndUpdate sends a
    // single ChangedAll for both.
    C.BeginUpdate();
    C.SetRule(QStringLiteral("mbBerechnen"), false);
    C.SetVisible(QStringLiteral("mbBerechnen"), false);
    C.EndUpdate();
    QCOMPARE(Changed.count(), 0);
    QCOMPARE(All.count(), 1);
  }
};

// The moc file included after this line holds the meta-object code for OfferteRules. Qt Test needs
// it to find the private slots, because the Q_OBJECT class is defined in this .cpp file.
TRALO_TEST(OfferteRules)
#include "tst_OfferteRules.moc"
