// The window's reports without a window: the request of every report
// command, the options every report gets (read back by Python's XML
// parser), the commands with a recording runner, the report browser, the
// document variables, the order of the documents (read back by sqlite3),
// the guidance text and the template information.
#include "TraloTest.h"

#include "database/ubfwOptionsStorageDB.h"
#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ubfwVarFuncDocumentInfo.h"
#include "documents/ubfwVarFuncSystem.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwOptions.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataSet.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "tests/mainwindow/ReportsTestSupport.h"

#include <QImage>
#include <QTextDocument>

using namespace ReportsTest;

namespace {

// Report GUIDs are written in braces and upper case, the form Upper() produces, so they compare
// directly with what the runner records.
const QString kRaumbuch = QStringLiteral("{81499CBA-1E37-468A-9A3A-4377C28471EE}");
const QString kKunden = QStringLiteral("{22F5C199-057F-4874-AA36-FAEE14958370}");
const QString kObjekte = QStringLiteral("{265EEE25-CB39-4792-A3DC-5DF7BB4EDA03}");
const QString kDokument = QStringLiteral("{B17B65D5-F65F-4506-8945-CE321A4A2A18}");
const QString kWegleitung = QStringLiteral("{61A49DBF-E1BD-47F0-9429-467AEE13847D}");
// This is the filter for contract 12, the quote each TFixture opens by default.
const QString kContract = QStringLiteral("tObjektVertrag.ObjektVertragID = 12");

// A QUuid is turned into braces and upper case, so GUIDs read from the runner can be compared with
// the constants above.
QString Upper(const QUuid &AGuid) { return AGuid.toString(QUuid::WithBraces).toUpper(); }

// The fields of the document variable "Field" with a parameter, as a
// document keeps them.
QString FieldText(const QString &AKey, const QString &AFormat = QString(), int AOptions = 0)
{
  // A "Field" function item is built with AKey as its first parameter. The format and options are
  // set only when given, so their defaults stay otherwise. FieldText() returns the text resolved
  // against whatever quote is open at the time.
  TbfwRVFunctionItemInfo Item;
  Item.SetByIndex(TbfwRVFunctionItemInfo::idxFunctionID, Upper(VarFuncDocumentInfo::FieldID()));
  Item.SetByIndex(TbfwRVFunctionItemInfo::idxParam1, AKey);
  if (!AFormat.isEmpty())
    Item.SetByIndex(TbfwRVFunctionItemInfo::idxDisplayFormat, AFormat);
  if (AOptions)
    Item.SetByIndex(TbfwRVFunctionItemInfo::idxOptionen, QString::number(AOptions));
  return Item.FieldText();
}

// Values of the options XML by path, read by Python's own parser.
QStringList PythonValues(const TbfwXMLDoc &AXML, const QStringList &APaths)
{
  const QString File = TraloTest::NewSandboxFile(QStringLiteral("reports"), QStringLiteral("options.xml"));
  AXML.SaveToFile(File);
  QString Script = QStringLiteral("import sys, xml.etree.ElementTree as E\nr = E.parse(sys.argv[1]).getroot()\n"
                                  "for p in sys.argv[2:]:\n"
                                  "    n = r.find(p)\n"
                                  "    print('<none>' if n is None else (n.text or '').replace('\\r', '\\\\r'))\n");
  QByteArray Out, Err;
  const int Rc = TraloTest::RunProgram(TraloTest::Python3(), QStringList{QStringLiteral("-c"), Script, File} + APaths,
                                       &Out, &Err);
  // A failing script is only logged. The caller's count check then catches the missing lines.
  if (Rc != 0)
    qWarning("%s", Err.constData());
  QStringList Lines = QString::fromUtf8(Out).split(QLatin1Char('\n'));
  // The final newline would leave an empty last entry. Removing it makes the line count equal the
  // number of paths, for example 19 in reportOptions.
  if (!Lines.isEmpty() && Lines.last().isEmpty())
    Lines.removeLast();
  return Lines;
}

} // namespace

// These tests drive TOfferteReports against a recording runner. The runner records previews,
// prints, document dialogs and embedded previews instead of showing them.
class OfferteReports : public QObject
{
  Q_OBJECT

  struct TFixture
  {
    // The members are built in the order they are declared. Q must exist before Reports takes Q.S,
    // and the runner is attached in the constructor body once both members exist.
    QString File;
    QuoteTest::TQuote Q;
    TOfferteReports Reports{Q.S};
    TRecordingRunner Runner;

    // AOpen opens contract 12. Passing false leaves the database open with no quote, as the
    // "without quote" tests need.
    explicit TFixture(const QString &AFile, bool AOpen = true) : File(AFile), Q(AFile)
    {
      Reports.SetRunner(&Runner);
      if (AOpen)
        Q.S.OpenQuote(12);
    }
  };

  QString NewFile(const QString &AName) { return NewDocumentsDatabase(QStringLiteral("reports"), AName); }

private Q_SLOTS:
  void initTestCase()
  {
    // Option 5-1 holds the user name that later shows up as the report's author and as repuser.
    // Option 8-1 starts out false; browser sets it to true around one click and back again.
    OfferteTest::FillIdentity();
    QVERIFY(UseDeliveredReports(QStringLiteral("reports")));
    bfwApplication().Options().RegistryCurrent()->GetOption(5, 1)->SetAsString(QStringLiteral("Anna Muster"));
    bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->SetAsBoolean(false);
  }

  void request_data()
  {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("filterIndex");
    // A docTyp of -1 leaves HasDocument false, so the document fields are ignored.
    QTest::addColumn<int>("docTyp"); // -1: no document
    QTest::addColumn<QString>("docText");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("printDocuments");

    const QString Any = QString();
    // A non-zero tag decides on its own: tag 1 on the Kunden page still gives the Raumbuch report
    // with the contract filter.
    QTest::newRow("tag 1") << 1 << int(pgiKunden) << 0 << -1 << Any << kRaumbuch << kContract << Any << int(orsNone) << false;
    QTest::newRow("tag 13") << 13 << int(pgiAllgemein) << 0 << -1 << Any << "{B8CDA40A-4EA6-4EE2-95B4-51A57EF5C902}"
                            << kContract << Any << int(orsNone) << false;
    QTest::newRow("tag 19") << 19 << int(pgiAllgemein) << 0 << -1 << Any << kWegleitung << kContract
                            << "Wegleitung" << int(orsWegleitung) << false;
    // The "Kalkulation" page asks for no report at all. It sets PrintDocuments instead.
    QTest::newRow("Kalkulation") << 0 << int(pgiAllgemein) << 0 << -1 << Any << Any << kContract << Any
                                 << int(orsNone) << true;
    QTest::newRow("Kunden: no filter") << 0 << int(pgiKunden) << 0 << -1 << Any << kKunden << Any << Any
                                       << int(orsNone) << false;
    // On the Objekte list, filter index 0 to 2 select a status filter or the templates
    // (FkObjektArt = -1). Index 3 gives no filter.
    QTest::newRow("Objekte Aktive") << 0 << int(pgiKalkulationen) << 0 << -1 << Any << kObjekte
                                    << "tObjekt.FkObjektArt <> -1 AND tObjektVertrag.FkStatus = 10" << Any
                                    << int(orsNone) << false;
    QTest::newRow("Objekte Inaktive") << 0 << int(pgiKalkulationen) << 1 << -1 << Any << kObjekte
                                      << "tObjekt.FkObjektArt <> -1 AND tObjektVertrag.FkStatus = 21" << Any
                                      << int(orsNone) << false;
    QTest::newRow("Objekte Vorlagen") << 0 << int(pgiKalkulationen) << 2 << -1 << Any << kObjekte
                                      << "tObjekt.FkObjektArt = -1" << Any << int(orsNone) << false;
    QTest::newRow("Objekte Alle") << 0 << int(pgiKalkulationen) << 3 << -1 << Any << kObjekte << Any << Any
                                  << int(orsNone) << false;
    QTest::newRow("Raumbuch") << 0 << int(pgiRaumdaten) << 0 << -1 << Any << kRaumbuch << kContract << Any
                              << int(orsNone) << false;
    QTest::newRow("Reinigungsgruppen") << 0 << int(pgiSdReinigungsgruppen) << 0 << -1 << Any
                                       << "{1711F04E-2D30-4E92-A8CE-4DA33CD1E6F4}" << kContract << Any
                                       << int(orsNone) << false;
    // Document type 1 gives the document report, with orsDocument and the document's name as the
    // title. Type 3 uses its trimmed text as the GUID even when that text is no GUID, as "kein
    // GUID" shows. Type 2 and an absent document give no GUID.
    QTest::newRow("Dokumente text") << 0 << int(pgiUnterlagen) << 0 << 1 << Any << kDokument << kContract
                                    << "Doc" << int(orsDocument) << false;
    QTest::newRow("Dokumente report") << 0 << int(pgiUnterlagen) << 0 << 3 << " " + kRaumbuch + " " << kRaumbuch
                                      << kContract << "Doc" << int(orsNone) << false;
    QTest::newRow("Dokumente report, no GUID") << 0 << int(pgiUnterlagen) << 0 << 3 << "kein GUID" << "kein GUID"
                                               << kContract << "Doc" << int(orsNone) << false;
    QTest::newRow("Dokumente calculation") << 0 << int(pgiUnterlagen) << 0 << 2 << Any << Any << kContract << Any
                                           << int(orsNone) << false;
    QTest::newRow("Dokumente empty") << 0 << int(pgiUnterlagen) << 0 << -1 << Any << Any << kContract << Any
                                     << int(orsNone) << false;
    QTest::newRow("Start page") << 0 << int(pgiLeer) << 0 << -1 << Any << Any << kContract << Any << int(orsNone)
                                << false;
  }

  void request()
  {
    QFETCH(int, tag);
    QFETCH(int, page);
    QFETCH(int, filterIndex);
    QFETCH(int, docTyp);
    QFETCH(QString, docText);
    TOfferteReportContext Ctx;
    Ctx.Tag = tag;
    Ctx.Page = page;
    Ctx.FilterIndex = filterIndex;
    Ctx.ObjektVertragID = 12;
    Ctx.HasDocument = docTyp >= 0;
    Ctx.Document.Typ = docTyp;
    Ctx.Document.Text = docText;
    Ctx.Document.Bezeichnung = QStringLiteral("Doc");
    // The request is derived from the context alone, so no database is needed. Each QTEST compares
    // one field with the current row's column of the same name.
    const TOfferteReportRequest R = OfferteReportRequest(Ctx);
    QTEST(R.GUID, "guid");
    QTEST(R.Filter, "filter");
    QTEST(R.Title, "title");
    QTEST(int(R.Source), "source");
    QTEST(R.PrintDocuments, "printDocuments");
  }

  void variableNames_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // Only letters, including umlauts, and digits are accepted, and not with a digit first. A
    // blank, '/', ':', '[' or an empty name would change or break the XML path the name becomes.
    QTest::newRow("plain") << "flaeche" << true;
    QTest::newRow("umlaut and digits") << "bürofläche2" << true;
    QTest::newRow("blank") << "a b" << false;
    QTest::newRow("path") << "a/b" << false;
    QTest::newRow("prefix") << "x:y" << false;
    QTest::newRow("digit first") << "1a" << false;
    QTest::newRow("predicate") << "a[1]" << false;
    QTest::newRow("empty") << "" << false;
  }

  void variableNames()
  {
    QFETCH(QString, name);
    QTEST(OfferteVariableNameValid(name), "valid");
  }

  void reportOptions_data()
  {
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<bool>("branding");
    QTest::addColumn<QString>("hideBetrag");
    QTest::addColumn<QString>("hideAufwand");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("footer");
    const QString Line2 = QStringLiteral("\\rBahnhofstrasse 1, 8001 Zürich");
    // The customer's name follows the quote number in the subtitle only when a customer is set.
    // The hide flags are "1" for method 1 and method 2 (Betrag), and for method 2 only (Aufwand).
    // The footer resource is present only with branding switched on.
    QTest::newRow("method 0") << 0 << true << false << "" << "" << "240501-10, Immobilien Kunz AG" + Line2 << "<none>";
    QTest::newRow("method 1, no customer, branding")
        << 1 << false << true << "1" << "" << "240501-10" + Line2 << "PARTNER_HOLVARSANBRIO";
    QTest::newRow("method 2") << 2 << true << false << "1" << "1" << "240501-10, Immobilien Kunz AG" + Line2
                              << "<none>";
  }

  void reportOptions()
  {
    QFETCH(int, method);
    QFETCH(bool, customer);
    QFETCH(bool, branding);
    const QString File = NewFile(QStringLiteral("options.qldb"));
    QVERIFY(!File.isEmpty());
    // The method, the branding option and FkVerwaltung of object 7 are set per row. A value of 0
    // leaves the object with no customer, which drops the name from the subtitle.
    Sqlite3(File, QStringLiteral("UPDATE tObjektVertrag SET FkBerechnungsmethode = %1, Bearbeitungsoptionen = '%2' "
                                 "WHERE ObjektVertragID = 12; UPDATE tObjekt SET FkVerwaltung = %3 WHERE ObjektID = 7;")
                      .arg(method)
                      .arg(branding ? QStringLiteral("holvar-branding-aktiv=1") : QString())
                      .arg(customer ? 201 : 0));
    TFixture F(File);
    QCOMPARE(F.Q.C.OpenState(), osKalkulation);
    auto R = F.Runner.LoadReport(QUuid(kRaumbuch));
    // GetReportOptions fills the report's author and name as well as its options XML.
    F.Reports.GetReportOptions(*R);
    // After the options are filled, the variables dataset must sit on its first record.
    QCOMPARE(F.Q.S.qVariable()->RecNo(), 1);
    QCOMPARE(R->Report()->Author, QStringLiteral("Anna Muster"));
    QCOMPARE(R->Report()->Name, R->Title());
    const QStringList Values = PythonValues(
        *R->Options(),
        {"export/title", "export/producer", "export/author", "export/subject", "variables/reptitle",
         "variables/repsubtitle", "variables/dpw", "variables/hpw", "variables/wpy", "variables/flaeche",
         "variables/titel", "variables/stock", "variables/anz", "variables/repuser", "variables/repsectiontitle",
         "corporateidentity/logofilename", "corporateidentity/footer-logo-resourcename", "variables/opthidebetrag",
         "variables/opthideaufwand"});
    // The 19 values appear in the order of the paths above, so each index below names one path.
    QCOMPARE(Values.size(), 19);
    QCOMPARE(Values.at(0), R->Title());
    QCOMPARE(Values.at(1), QStringLiteral("Tralo Kalkulation"));
    QCOMPARE(Values.at(2), QStringLiteral("Anna Muster"));
    QCOMPARE(Values.at(3), QStringLiteral("240501-10, Bahnhofstrasse 1, 8001 Zürich"));
    QTEST(Values.at(5), "subtitle");
    // dpw, hpw and wpy come back as "5", "40" and "52".
    QCOMPARE(Values.mid(6, 3), QStringList({"5", "40", "52"}));
    QCOMPARE(Values.at(9), QStringLiteral("12.5"));
    QCOMPARE(Values.at(10), QStringLiteral("Büro & Co"));
    QCOMPARE(Values.at(11), QStringLiteral("4"));
    QCOMPARE(Values.at(12), QString()); // type 1 reads the text value, which is empty
    QCOMPARE(Values.at(13), QStringLiteral("Anna Muster"));
    QCOMPARE(Values.at(14), QString());
    QCOMPARE(Values.at(15), QString());
    QTEST(Values.at(16), "footer");
    QTEST(Values.at(17), "hideBetrag");
    QTEST(Values.at(18), "hideAufwand");
    // The partner mark the footer shows is a picture of the program.
    QVERIFY(!QImage::fromData(bfwProgramResource(QStringLiteral("PARTNER_HOLVARSANBRIO"))).isNull());
    // "a b" would address other nodes: it is left out.
    QVERIFY(!R->Options()->XML().contains(QStringLiteral("leer")));
    // Without option 5-2 the print default is the corporate identity.
    QCOMPARE(R->Options()->PathText(QStringLiteral("corporateidentity/styles")), bfwTextStylesPrintDefault());
  }

  void reportOptionsWithoutQuote()
  {
    const QString File = NewFile(QStringLiteral("noquote.qldb"));
    TFixture F(File, false);
    // Database options 5-2 and 5-3 are copied as they stand into the styles and the logo file
    // name.
    F.Q.C.DatabaseOptions()->GetOption(5, 2)->SetAsString(QStringLiteral("<styles/>"));
    F.Q.C.DatabaseOptions()->GetOption(5, 3)->SetAsString(QStringLiteral("/tmp/logo.png"));
    auto R = F.Runner.LoadReport(QUuid(kKunden));
    F.Reports.GetReportOptions(*R);
    TbfwXMLDoc &X = *R->Options();
    // With no quote open, the quote's subject, subtitle, working-time variables and hide flag stay
    // empty.
    QCOMPARE(X.PathText(QStringLiteral("export/subject")), QString());
    QCOMPARE(X.PathText(QStringLiteral("variables/repsubtitle")), QString());
    QCOMPARE(X.PathText(QStringLiteral("variables/dpw")), QString());
    QCOMPARE(X.PathText(QStringLiteral("corporateidentity/styles")), QStringLiteral("<styles/>"));
    QCOMPARE(X.PathText(QStringLiteral("corporateidentity/logofilename")), QStringLiteral("/tmp/logo.png"));
    QCOMPARE(X.PathText(QStringLiteral("variables/opthidebetrag")), QString());
  }

  void commands_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("guid");
    QTest::newRow("Raumbuch") << "mnrdAuswertungRaumbuch" << kRaumbuch;
    QTest::newRow("LV") << "mnrdAuswertungLV" << "{3E69E020-D79C-4C8F-97FE-CD88FADF8B53}";
    QTest::newRow("Legende") << "mnrdAuswertungLegende" << "{52B2E3D6-0909-44B1-BB19-551B031D7906}";
    QTest::newRow("Reinigungsgruppen") << "mbAuswertungReinigungsgruppen" << "{1711F04E-2D30-4E92-A8CE-4DA33CD1E6F4}";
    QTest::newRow("Tätigkeiten") << "mbAuswertungTaetigkeiten" << "{1218EE09-6988-480F-B046-69A7AB6501BF}";
    QTest::newRow("Dispo") << "mbAuswertungDispo" << "{FDE4FB80-800E-485E-85BA-B650A08E0A0F}";
    QTest::newRow("Bodenbeläge") << "mnrdAuswertungBodenbelaege" << "{B8CDA40A-4EA6-4EE2-95B4-51A57EF5C902}";
  }

  void commands()
  {
    QFETCH(QString, command);
    // Each command must preview its report exactly once with the contract filter and no options
    // dialog, and must leave Busy at 0.
    TFixture F(NewFile(QStringLiteral("commands.qldb")));
    QVERIFY(F.Q.C.Commands().HasHandler(command));
    F.Reports.HandleReportClick(command);
    QCOMPARE(F.Runner.Runs.size(), 1);
    QCOMPARE(F.Runner.Runs.at(0).Kind, QStringLiteral("preview"));
    QTEST(Upper(F.Runner.Runs.at(0).GUID), "guid");
    QCOMPARE(F.Runner.Runs.at(0).Filter, kContract);
    QVERIFY(!F.Runner.Runs.at(0).ShowOptions);
    QCOMPARE(F.Q.UI.Busy, 0);
  }

  void pageCommands()
  {
    TFixture F(NewFile(QStringLiteral("pages.qldb")));
    // All four pages are tried on one fixture, so each check reads Runs.last().
    TOfferteController &C = F.Q.C;
    // "Kalkulation": the print-documents command instead of a report.
    C.SwitchView(pgiAllgemein);
    F.Reports.HandleReportClick(QStringLiteral("mbSeitenansicht"));
    QCOMPARE(F.Runner.DocumentDialogs, 1);
    QVERIFY(F.Runner.Runs.isEmpty());
    // "Kunden": the customer report without a filter though a quote is open.
    C.SwitchView(pgiKunden);
    F.Reports.HandleReportClick(QStringLiteral("mbSeitenansichtDetails"));
    QCOMPARE(Upper(F.Runner.Runs.last().GUID), kKunden);
    QCOMPARE(F.Runner.Runs.last().Filter, QString());
    // "Objekte" follows the list's filter.
    C.SwitchView(pgiKalkulationen);
    C.SetFilterIndex(2);
    F.Reports.HandleReportClick(QStringLiteral("mbSeitenansicht"));
    QCOMPARE(Upper(F.Runner.Runs.last().GUID), kObjekte);
    QCOMPARE(F.Runner.Runs.last().Filter, QStringLiteral("tObjekt.FkObjektArt = -1"));
    // "Dokumente": the focused document decides.
    C.SwitchView(pgiUnterlagen);
    TDataSet *Doc = F.Q.S.qDoc();
    // Document 81 is a text document. Its text is resolved before the runner gets it.
    QVERIFY(Doc->Locate(QStringLiteral("ovpID"), 81));
    F.Reports.HandleReportClick(QStringLiteral("mbSeitenansicht"));
    QCOMPARE(Upper(F.Runner.Runs.last().GUID), kDokument);
    QCOMPARE(F.Runner.Runs.last().Title, QStringLiteral("Offerte"));
    // The text was resolved: the quote number is in the RTF.
    QVERIFY(F.Runner.Runs.last().RichText.contains("240501-10"));
    QVERIFY(F.Runner.Runs.last().RichText.contains("Immobilien Kunz AG"));
    // Document 82 is a report document. Printing it runs its report under the document's own
    // title.
    QVERIFY(Doc->Locate(QStringLiteral("ovpID"), 82));
    F.Reports.HandleReportClick(QStringLiteral("mbDrucken"));
    QCOMPARE(F.Runner.Runs.last().Kind, QStringLiteral("print"));
    QCOMPARE(Upper(F.Runner.Runs.last().GUID), kRaumbuch);
    QCOMPARE(F.Runner.Runs.last().Title, QStringLiteral("Raumbuch"));
    // A report document whose text is no GUID ends without a word.
    const int Runs = int(F.Runner.Runs.size());
    QVERIFY(Doc->Locate(QStringLiteral("ovpID"), 82));
    Doc->Edit();
    // Replacing the text with a plain word leaves a report document with no GUID.
    Doc->FieldByName(QStringLiteral("ovpText")).SetAsString(QStringLiteral("Raumbuch"));
    Doc->Post();
    F.Reports.HandleReportClick(QStringLiteral("mbSeitenansicht"));
    QCOMPARE(F.Runner.Runs.size(), Runs);
    QVERIFY(F.Q.Messages.Questions.isEmpty());
  }

  void results_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    // Preview result 6 draws the no-data message, and print results -2 and -3 the print failure
    // message. Results 0 and -100 pass silently. Either way, exactly one run is recorded.
    QTest::newRow("preview 0") << "mnrdAuswertungRaumbuch" << 0 << "";
    QTest::newRow("preview 6") << "mnrdAuswertungRaumbuch" << 6 << "Es sind keine Daten vorhanden.";
    QTest::newRow("preview -100") << "mnrdAuswertungRaumbuch" << -100 << "";
    QTest::newRow("print 0") << "mbDrucken" << 0 << "";
    QTest::newRow("print -2") << "mbDrucken" << -2 << "Der Bericht konnte nicht gedruckt werden.";
    QTest::newRow("print -3") << "mbDrucken" << -3 << "Der Bericht konnte nicht gedruckt werden.";
    QTest::newRow("print -100") << "mbDrucken" << -100 << "";
  }

  void results()
  {
    QFETCH(QString, command);
    QFETCH(int, result);
    QFETCH(QString, message);
    TFixture F(NewFile(QStringLiteral("results.qldb")));
    F.Q.C.SwitchView(pgiRaumdaten);
    F.Runner.PreviewResults << result;
    F.Runner.PrintResult = result;
    F.Reports.HandleReportClick(command);
    QCOMPARE(F.Runner.Runs.size(), 1);
    if (message.isEmpty()) {
      QVERIFY(F.Q.Messages.Questions.isEmpty());
    } else {
      QCOMPARE(F.Q.Messages.Questions.size(), 1);
      QCOMPARE(F.Q.Messages.Questions.at(0).Content + F.Q.Messages.Questions.at(0).Instruction,
               message);
    }
    QCOMPARE(F.Q.UI.Busy, 0);
  }

  void unreadableText()
  {
    const QString File = NewFile(QStringLiteral("unreadable.qldb"));
    // Document 81 gets bytes that are no readable document, and the guidance gets an unfinished
    // tag. Each attempt must show "Das Dokument kann nicht geöffnet werden." and reach no runner.
    Sqlite3(File, QStringLiteral("UPDATE tObjektVertragPosition SET ovpBlob = X'00FF00FF1234' WHERE ovpID = 81;"
                                 "UPDATE tObjektVertrag SET Wegleitung = '<richtext' WHERE ObjektVertragID = 12;"));
    TFixture F(File);
    F.Q.C.SwitchView(pgiUnterlagen);
    QVERIFY(F.Q.S.qDoc()->Locate(QStringLiteral("ovpID"), 81));
    F.Reports.HandleReportClick(QStringLiteral("mbSeitenansicht"));
    F.Reports.HandleReportClick(QStringLiteral("mbAuswertungWegleitung"));
    QVERIFY(F.Runner.Runs.isEmpty());
    QCOMPARE(F.Q.Messages.Questions.size(), 2);
    for (const TbfwQuestion &Q : F.Q.Messages.Questions)
      QVERIFY(Q.Content.contains(QStringLiteral("Das Dokument kann nicht geöffnet werden.")));
    // The preview of the page stays empty.
    F.Reports.ShowDocumentPreview();
    QCOMPARE(F.Runner.EmbeddedShown, 0);
    QCOMPARE(F.Q.UI.Busy, 0);
  }

  void wegleitungReport()
  {
    TFixture F(NewFile(QStringLiteral("wegleitung.qldb")));
    F.Reports.HandleReportClick(QStringLiteral("mbAuswertungWegleitung"));
    QCOMPARE(F.Runner.Runs.size(), 1);
    QCOMPARE(Upper(F.Runner.Runs.at(0).GUID), kWegleitung);
    QCOMPARE(F.Runner.Runs.at(0).Title, QStringLiteral("Wegleitung"));
    QVERIFY(F.Runner.Runs.at(0).RichText.contains("240501-10"));
    // "Eingang Nord" comes from the guidance stored in the test database.
    QVERIFY(F.Runner.Runs.at(0).RichText.contains("Eingang Nord"));
  }

  void browser_data()
  {
    // State 1 opens a database without a quote, and state 0 has no file at all. Level "3" on an
    // open quote wraps the contract filter in parentheses, while level "2" gives no filter.
    QTest::addColumn<int>("state"); // 0 no database, 1 database, 2 quote
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("maxState");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("guid");
    QTest::newRow("quote, level 3") << 2 << "3" << 2 << "(" + kContract + ")" << kRaumbuch;
    QTest::newRow("quote, level 2") << 2 << "2" << 2 << "" << kRaumbuch;
    QTest::newRow("database") << 1 << "" << 1 << "" << kKunden;
    QTest::newRow("none") << 0 << "" << 0 << "" << kKunden;
  }

  void browser()
  {
    QFETCH(int, state);
    QFETCH(QString, level);
    TFixture F(state ? NewFile(QStringLiteral("browser.qldb")) : QString(), state == 2);
    F.Runner.VisibleLevel = level;
    // No BrowseAnswer has been set yet, so the browser is cancelled and no report is loaded.
    F.Reports.mnrdAuswertungenClick(); // cancelled
    QVERIFY(F.Runner.Loaded.isEmpty());
    QFETCH(QString, guid);
    F.Runner.BrowseAnswer = QUuid(guid);
    // Option 8-1 is on only for this second click. It goes back to false because initTestCase left
    // it false for the other tests.
    bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->SetAsBoolean(true);
    F.Reports.mnrdAuswertungenClick();
    bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->SetAsBoolean(false);
    QFETCH(int, maxState);
    // Both browser calls must record the same highest state: 2 with a quote, 1 with a database, 0
    // with none.
    QCOMPARE(F.Runner.BrowseStates, QList<int>({maxState, maxState}));
    QCOMPARE(F.Runner.Runs.size(), 1);
    QTEST(F.Runner.Runs.at(0).Filter, "filter");
    QVERIFY(F.Runner.Runs.at(0).ShowOptions);
  }

  void provider_data()
  {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("text");
    // M marks rows whose result does not depend on the calculation method.
    const int M = 0;
    QTest::newRow("Nummer") << M << "{493DAC75-1F8E-4D49-82C3-4B6CF94F06A5}" << "" << 0 << "240501-10";
    // Option 2 turns the result to upper case, which leaves digits unchanged. Option 1 turns it to
    // lower case, as "peter kunz" shows.
    QTest::newRow("Nummer upper case") << M << "{493DAC75-1F8E-4D49-82C3-4B6CF94F06A5}" << "" << 2 << "240501-10";
    QTest::newRow("Dienstleistung") << M << "{24D26927-2669-4DBA-A6DF-37D231B9BCD0}" << "" << 2
                                    << "UNTERHALTSREINIGUNG";
    QTest::newRow("Datum") << M << "{571713E3-D882-40D9-B397-5812D9C31259}" << "dd.mm.yyyy" << 0 << "01.05.2024";
    // The format "#,0.00" groups thousands with an apostrophe, giving "1'234.50".
    QTest::newRow("Stundensatz") << M << "{7E19CE72-2C1B-4A29-BF3C-0411F196C554}" << "#,0.00" << 0 << "1'234.50";
    // Betrag and Aufwand give different results for different methods of the same contract.
    QTest::newRow("Betrag method 0") << 0 << "{9F49F687-1B56-4DBE-AFED-48E0807A6CF8}" << "#,0.00" << 0 << "189.58";
    QTest::newRow("Betrag method 1") << 1 << "{9F49F687-1B56-4DBE-AFED-48E0807A6CF8}" << "#,0.00" << 0
                                     << "2'500.00";
    QTest::newRow("Aufwand method 0") << 0 << "{846C553B-D0ED-4377-B3FE-309A276BE56F}" << "#,0.00" << 0 << "4.17";
    QTest::newRow("Aufwand method 2") << 2 << "{846C553B-D0ED-4377-B3FE-309A276BE56F}" << "#,0.00" << 0
                                      << "1'234.50";
    QTest::newRow("Objekt Adresse") << M << "{30FB2164-D79F-4948-84E6-50BAF480437B}" << "" << 0
                                    << "Bahnhofstrasse 1";
    QTest::newRow("Objekt Ort") << M << "{8D8082CE-A988-4A51-81D4-D091D8BDBF4D}" << "" << 0 << "8001 Zürich";
    QTest::newRow("Objekt Titel") << M << "{5387AD30-9A2E-4EA2-856E-2F8EDDD3AE94}" << "" << 0 << "Bürohaus Nord";
    QTest::newRow("Kunde Anrede") << M << "{2628B9AB-D819-4764-8C19-203443B1E7B0}" << "" << 0
                                  << "Sehr geehrte Damen und Herren";
    // Multi-line addresses are joined with "\r\n".
    QTest::newRow("Kunde Adresse") << M << "{755229FA-5781-4494-B16D-545B2CF9675E}" << "" << 0
                                   << "Immobilien Kunz AG\r\nMarktgasse 3\r\n3011 Bern";
    QTest::newRow("Kunde Name") << M << "{487217A1-6026-4CA1-A700-0C50D5BAA4C9}" << "" << 0 << "Immobilien Kunz AG";
    QTest::newRow("Kontakt Anrede") << M << "{1AD5F271-C39D-4AD2-B052-1F2B23829F5D}" << "" << 0
                                    << "Sehr geehrter Herr Kunz";
    QTest::newRow("Kontakt Adresse") << M << "{DEBEE9A9-8E0E-4B29-A0A9-40443B9484E5}" << "" << 0
                                     << "Herr\r\nPeter Kunz\r\nMarktgasse 3\r\n3011 Bern";
    QTest::newRow("Kontakt Name") << M << "{6BF98395-9507-4A69-BA91-6622203C3B9D}" << "" << 1 << "peter kunz";
    QTest::newRow("Mandant Adresse") << M << "{C7349F9D-3A07-4AE5-91F7-CFCD3FBA4ADA}" << "" << 0
                                     << "Reinigung Muster AG\r\nSeestrasse 5\r\n8000 Zürich";
    QTest::newRow("Mandant Name") << M << "{C65F3028-945E-42B1-BB7E-B27A87706B7B}" << "" << 0
                                  << "Reinigung Muster AG";
    QTest::newRow("Mandant Ort") << M << "{708BEB46-C69F-4781-B956-2D65E928FE49}" << "" << 0 << "Zürich";
    // A key the provider does not know resolves to an empty string.
    QTest::newRow("unknown key") << M << "{00000000-0000-0000-0000-000000000001}" << "" << 0 << "";
  }

  void provider()
  {
    QFETCH(int, method);
    QFETCH(QString, key);
    QFETCH(QString, format);
    QFETCH(int, options);
    const QString File = NewFile(QStringLiteral("provider.qldb"));
    Sqlite3(File, QStringLiteral("UPDATE tObjektVertrag SET FkBerechnungsmethode = %1 WHERE ObjektVertragID = 12")
                      .arg(method));
    TFixture F(File);
    QTEST(FieldText(key, format, options), "text");
  }

  void providerWithoutQuote()
  {
    TFixture F(NewFile(QStringLiteral("provider-noquote.qldb")), false);
    // Without a quote, the quote's and the customer's fields are empty, while the own firm's name
    // still resolves.
    QCOMPARE(FieldText(QStringLiteral("{493DAC75-1F8E-4D49-82C3-4B6CF94F06A5}")), QString());
    QCOMPARE(FieldText(QStringLiteral("{487217A1-6026-4CA1-A700-0C50D5BAA4C9}")), QString());
    QCOMPARE(FieldText(QStringLiteral("{C65F3028-945E-42B1-BB7E-B27A87706B7B}")), QStringLiteral("Reinigung Muster AG"));
    // "User" gives the user of option 5-1.
    TbfwRVFunctionItemInfo Item;
    // The "User" function with the user-name key returns option 5-1. Option 2 turns it to upper
    // case.
    Item.SetByIndex(TbfwRVFunctionItemInfo::idxFunctionID, Upper(VarFuncSystem::UserID()));
    Item.SetByIndex(TbfwRVFunctionItemInfo::idxParam1, VarFuncSystem::UserNameKey());
    QCOMPARE(Item.FieldText(), QStringLiteral("Anna Muster"));
    Item.SetByIndex(TbfwRVFunctionItemInfo::idxOptionen, QStringLiteral("2"));
    QCOMPARE(Item.FieldText(), QStringLiteral("ANNA MUSTER"));
  }

  void ownFirmPlace_data()
  {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("town");
    // A leading four-digit postcode is dropped only when text follows it and it is not "0000".
    // Letters before it, five digits, or a postcode alone keep the whole value.
    QTest::newRow("four digits") << "8000 Zürich" << "Zürich";
    QTest::newRow("letters first") << "CH-8000 Zürich" << "CH-8000 Zürich";
    QTest::newRow("zero postcode") << "0000 Nirgends" << "0000 Nirgends";
    QTest::newRow("five digits") << "80000 Paris" << "80000 Paris";
    QTest::newRow("postcode only") << "8000" << "8000";
  }

  void ownFirmPlace()
  {
    QFETCH(QString, place);
    const QString File = NewFile(QStringLiteral("place.qldb"));
    // The quoting in '%1' is safe for these rows only because none of them holds an apostrophe.
    Sqlite3(File, QStringLiteral("UPDATE tPerson SET PLZOrt = '%1' WHERE PersonID = 1").arg(place));
    TFixture F(File, false);
    QTEST(F.Reports.FormatPersonText(1, 30), "town");
  }

  // An own firm still without a name prints none: its name field is empty
  // and its address lacks the placeholder's line; a real name that merely
  // contains the word prints.
  void ownFirmPlaceholder_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("address");
    // "MANDANT" and " Mandant " are both treated as the placeholder, so case and surrounding
    // blanks do not matter. A longer name that only contains the word is printed, both in the name
    // field and as the address's first line.
    QTest::newRow("new database") << "MANDANT" << "" << "Seestrasse 5\r\n8000 Zürich";
    QTest::newRow("made by the program") << " Mandant " << "" << "Seestrasse 5\r\n8000 Zürich";
    QTest::newRow("empty") << "" << "" << "Seestrasse 5\r\n8000 Zürich";
    QTest::newRow("named") << "Mandanten-Service AG" << "Mandanten-Service AG"
                           << "Mandanten-Service AG\r\nSeestrasse 5\r\n8000 Zürich";
  }

  void ownFirmPlaceholder()
  {
    QFETCH(QString, name);
    const QString File = NewFile(QStringLiteral("placeholder.qldb"));
    Sqlite3(File, QStringLiteral("UPDATE tPerson SET Name = '%1' WHERE PersonID = 1").arg(name));
    TFixture F(File);
    QTEST(FieldText(QStringLiteral("{C65F3028-945E-42B1-BB7E-B27A87706B7B}")), "printed");
    QTEST(FieldText(QStringLiteral("{C7349F9D-3A07-4AE5-91F7-CFCD3FBA4ADA}")), "address");
  }

  void documentOrder()
  {
    const QString File = NewFile(QStringLiteral("order.qldb"));
    // Deleting 84 leaves four documents. Their order is 85, 81, 83, 82.
    Sqlite3(File, QStringLiteral("DELETE FROM tObjektVertragPosition WHERE ovpID = 84"));
    TFixture F(File);
    QList<qint64> Ids;
    for (const TOfferteDocument &D : F.Reports.Documents())
      Ids << D.ID;
    QCOMPARE(Ids, QList<qint64>({85, 81, 83, 82}));
    // The 4th onto the 2nd: 10, 20, 30, 40, then 19 for the dragged one.
    QVERIFY(F.Reports.MoveDocument(82, 81));
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT group_concat(ovpID || '=' || ovpSortierung, ' ') FROM "
                                          "(SELECT * FROM tObjektVertragPosition ORDER BY ovpID)")),
             QStringLiteral("81=20 82=19 83=30 85=10"));
    // The 1st onto the 3rd gives 31.
    QVERIFY(F.Reports.MoveDocument(85, 81));
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT group_concat(ovpID || '=' || ovpSortierung, ' ') FROM "
                                          "(SELECT * FROM tObjektVertragPosition ORDER BY ovpID)")),
             QStringLiteral("81=30 82=20 83=40 85=31"));
    // The moved document stays focused. Moving a document onto itself reports false and shows no
    // message.
    QCOMPARE(F.Q.S.qDoc()->FieldByName(QStringLiteral("ovpID")).AsInteger(), 85);
    QVERIFY(!F.Reports.MoveDocument(85, 85));
    QVERIFY(F.Q.Messages.Questions.isEmpty());
  }

  void documentOrderRollsBack()
  {
    // The starting numbers 1 to 5 all change under renumbering, so the third update is reached.
    // The trigger counts updates in tUpdates and aborts on the third.
    const QString File = NewFile(QStringLiteral("order-fail.qldb"));
    // Every row moves, and the third update fails.
    Sqlite3(File, QStringLiteral("UPDATE tObjektVertragPosition SET ovpSortierung = CASE ovpID WHEN 85 THEN 1 "
                                 "WHEN 81 THEN 2 WHEN 83 THEN 3 WHEN 82 THEN 4 ELSE 5 END;"
                                 "CREATE TABLE tUpdates (n INTEGER); INSERT INTO tUpdates VALUES (0);"
                                 "CREATE TRIGGER tFail BEFORE UPDATE OF ovpSortierung ON tObjektVertragPosition "
                                 "BEGIN UPDATE tUpdates SET n = n + 1; "
                                 "SELECT RAISE(ABORT, 'Reihenfolge gesperrt') WHERE (SELECT n FROM tUpdates) = 3; END;"));
    const QString Before = Sqlite3(File, QStringLiteral("SELECT group_concat(ovpID || '=' || ovpSortierung, ' ') "
                                                        "FROM (SELECT * FROM tObjektVertragPosition ORDER BY ovpID)"));
    TFixture F(File);
    // Every earlier update must be undone: the stored order equals Before. The reason reaches the
    // message, either in its content or in its details.
    QVERIFY(!F.Reports.MoveDocument(82, 85));
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT group_concat(ovpID || '=' || ovpSortierung, ' ') FROM "
                                          "(SELECT * FROM tObjektVertragPosition ORDER BY ovpID)")),
             Before);
    QCOMPARE(F.Q.Messages.Questions.size(), 1);
    QVERIFY(F.Q.Messages.Questions.at(0).Content.contains(QStringLiteral("Die Reihenfolge konnte nicht gespeichert werden.")));
    QVERIFY(F.Q.Messages.Questions.at(0).Content.contains(QStringLiteral("Reihenfolge gesperrt")) ||
            F.Q.Messages.Questions.at(0).Details.contains(QStringLiteral("Reihenfolge gesperrt")));
    // The window shows the stored order again.
    QList<int> Sort;
    for (const TOfferteDocument &D : F.Reports.Documents())
      Sort << D.Sortierung;
    // The documents are read again, which gives the stored 1 to 5. Document 84 is the fifth,
    // because its number is 5.
    QCOMPARE(Sort, QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(F.Q.S.qDoc()->State(), dsBrowse);
  }

  void rename()
  {
    const QString File = NewFile(QStringLiteral("rename.qldb"));
    TFixture F(File);
    QVERIFY(F.Q.S.qDoc()->Locate(QStringLiteral("ovpID"), 83));
    // A 51-character name draws a warning, and the dialog asks again. That makes three questions,
    // the first showing the current name "Begleitbrief".
    F.Q.Messages.AddAnswer(mrOk, QString(51, QLatin1Char('x')));
    F.Q.Messages.AddAnswer(mrOk); // the warning
    F.Q.Messages.AddAnswer(mrOk, QStringLiteral("Brief an Kunz"));
    QVERIFY(F.Reports.RenameDocument());
    QCOMPARE(F.Q.Messages.Questions.at(0).Title, QStringLiteral("Umbenennen"));
    QCOMPARE(F.Q.Messages.Questions.at(0).InputText, QStringLiteral("Begleitbrief"));
    QCOMPARE(F.Q.Messages.Questions.size(), 3);
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT ovpBezeichnung FROM tObjektVertragPosition WHERE ovpID = 83")),
             QStringLiteral("Brief an Kunz"));
    // Cancel keeps the name; a failing post shows the reason and keeps the old one.
    F.Q.Messages.Questions.clear();
    // With no answer queued, the rename counts as cancelled and returns false.
    QVERIFY(!F.Reports.RenameDocument());
    Sqlite3(File, QStringLiteral("CREATE TRIGGER tNoRename BEFORE UPDATE OF ovpBezeichnung ON tObjektVertragPosition "
                                 "BEGIN SELECT RAISE(ABORT, 'Name gesperrt'); END;"));
    F.Q.Messages.AddAnswer(mrOk, QStringLiteral("Neu"));
    // The trigger refuses the update. The field goes back to "Brief an Kunz", the dataset returns
    // to browse, and the reason appears in the last question's details.
    QVERIFY(!F.Reports.RenameDocument());
    QCOMPARE(F.Q.S.qDoc()->FieldByName(QStringLiteral("ovpBezeichnung")).AsString(), QStringLiteral("Brief an Kunz"));
    QCOMPARE(F.Q.S.qDoc()->State(), dsBrowse);
    QVERIFY(F.Q.Messages.Questions.last().Details.contains(QStringLiteral("Name gesperrt")));
  }

  void wegleitungEdit()
  {
    const QString File = NewFile(QStringLiteral("wegleitung-edit.qldb"));
    TFixture F(File);
    int Reloads = 0;
    connect(&F.Reports, &TOfferteReports::DetailTabsReload, this, [&] { ++Reloads; });
    QString Styles;
    // The editor gets the stored data and the styles. It returns 1 after saving a new text into
    // AData, 0 for cancel, and -1 with AError when the data cannot be loaded.
    F.Runner.Editor = [&](QByteArray &AData, const QString &AStyles, QString &AError) {
      Styles = AStyles;
      QTextDocument Doc;
      TRichTextDocumentFormat Format;
      if (!Format.Load(AData, Doc)) {
        AError = Format.LastError();
        return -1;
      }
      Doc.setPlainText(QStringLiteral("Neue Wegleitung: Schlüssel beim Hauswart"));
      AData = TRichTextDocumentFormat::Save(Doc, nullptr);
      return 1;
    };
    F.Reports.mbWegleitungBearbeitenClick();
    QCOMPARE(Styles, bfwTextStylesDialogsDefault());
    // Exactly one reload follows a saved edit. A cancelled edit below adds none.
    QCOMPARE(Reloads, 1);
    // sqlite3 reads our stored form; Python parses it.
    const QString Stored =
        Sqlite3(File, QStringLiteral("SELECT Wegleitung FROM tObjektVertrag WHERE ObjektVertragID = 12"));
    QVERIFY(Stored.contains(QStringLiteral("<richtext")));
    const QString Xml = TraloTest::NewSandboxFile(QStringLiteral("reports"), QStringLiteral("wegleitung.xml"));
    QVERIFY(TraloTest::WriteFile(Xml, Stored.toUtf8()));
    QByteArray Out;
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                                   "print(''.join(E.parse(sys.argv[1]).getroot().itertext()))"),
                                    Xml},
                                   &Out),
             0);
    QVERIFY(QString::fromUtf8(Out).contains(QStringLiteral("Schlüssel beim Hauswart")));

    // Cancel changes nothing.
    F.Runner.Editor = [](QByteArray &, const QString &, QString &) { return 0; };
    F.Reports.mbWegleitungBearbeitenClick();
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT Wegleitung FROM tObjektVertrag WHERE ObjektVertragID = 12")),
             Stored);
    QCOMPARE(Reloads, 1);
    QVERIFY(F.Q.Messages.Questions.isEmpty());
  }

  void wegleitungPostFails()
  {
    const QString File = NewFile(QStringLiteral("wegleitung-post.qldb"));
    // Every update of the guidance is aborted, so the save fails after the editor has accepted its
    // text.
    Sqlite3(File, QStringLiteral("CREATE TRIGGER tNoGuide BEFORE UPDATE OF Wegleitung ON tObjektVertrag "
                                 "BEGIN SELECT RAISE(ABORT, 'Wegleitung gesperrt'); END;"));
    TFixture F(File);
    const QByteArray New = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext version=\"1\"><body><p><r>Neu</r>"
                           "</p></body></richtext>";
    F.Runner.Editor = [&](QByteArray &AData, const QString &, QString &) {
      AData = New;
      return 1;
    };
    F.Reports.mbWegleitungBearbeitenClick();
    QCOMPARE(F.Q.Messages.Questions.size(), 1);
    QVERIFY(F.Q.Messages.Questions.at(0).Details.contains(QStringLiteral("Wegleitung gesperrt")));
    // The new text stays in the edited contract, to be saved again.
    TDataSet *V = F.Q.S.qObjektVertrag();
    // The contract stays in edit mode with the new text, so saving can be tried again. The file
    // still holds the old guidance with "Eingang Nord".
    QCOMPARE(V->State(), dsEdit);
    QCOMPARE(V->FieldByName(QStringLiteral("Wegleitung")).AsString(), QString::fromUtf8(New));
    QVERIFY(Sqlite3(File, QStringLiteral("SELECT Wegleitung FROM tObjektVertrag WHERE ObjektVertragID = 12"))
                .contains(QStringLiteral("Eingang Nord")));
  }

  void wegleitungUnreadable()
  {
    const QString File = NewFile(QStringLiteral("wegleitung-bad.qldb"));
    // The stored guidance is an unfinished rich text, which the editor's Load rejects.
    Sqlite3(File, QStringLiteral("UPDATE tObjektVertrag SET Wegleitung = '<richtext><body>' WHERE ObjektVertragID = 12"));
    TFixture F(File);
    bool Opened = false;
    F.Runner.Editor = [&](QByteArray &AData, const QString &, QString &AError) {
      QTextDocument Doc;
      TRichTextDocumentFormat Format;
      if (!Format.Load(AData, Doc)) {
        AError = Format.LastError();
        return -1;
      }
      Opened = true;
      return 1;
    };
    F.Reports.mbWegleitungBearbeitenClick();
    // A load failure returns -1. The editor never gets as far as Opened, one "cannot be opened"
    // message is shown, and the stored value is unchanged.
    QVERIFY(!Opened);
    QCOMPARE(F.Q.Messages.Questions.size(), 1);
    QVERIFY(F.Q.Messages.Questions.at(0).Content.contains(QStringLiteral("Das Dokument kann nicht geöffnet werden.")));
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT Wegleitung FROM tObjektVertrag WHERE ObjektVertragID = 12")),
             QStringLiteral("<richtext><body>"));
  }

  void templateInfo_data()
  {
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("resources");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("text");
    // Visible follows "holvar-branding-aktiv=1" alone. Text also needs a readable resource file.
    QTest::newRow("branding 1") << "holvar-branding-aktiv=1" << true << true << true;
    QTest::newRow("branding 0") << "holvar-branding-aktiv=0" << true << false << false;
    QTest::newRow("no option") << "" << true << false << false;
    QTest::newRow("branding 1, resources unreadable") << "holvar-branding-aktiv=1" << false << true << false;
  }

  void templateInfo()
  {
    QFETCH(QString, options);
    QFETCH(bool, resources);
    const QString File = NewFile(QStringLiteral("template.qldb"));
    Sqlite3(File, QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = '%1' WHERE ObjektVertragID = 12")
                      .arg(options));
    TFixture F(File);
    const QString Missing = TraloTest::SandboxFolder(QStringLiteral("reports")) + QStringLiteral("/missing.qres");
    TbfwAppResourceFile Res(resources ? TraloTest::Path(TRALO_CALCULATION_QRES) : Missing, false, true);
    // ResourceFile is replaced so the test can supply either the delivered resource file or a path
    // that does not exist.
    F.Reports.ResourceFile = [&] { return &Res; };
    const TOfferteTemplateInfo Info = F.Reports.ShowTemplateInfo();
    QVERIFY(Info.Known);
    QTEST(Info.Visible, "visible");
    QTEST(!Info.Text.isEmpty(), "text");
    if (!Info.Text.isEmpty())
      QVERIFY(QString::fromUtf8(Info.Text).contains(QStringLiteral("Vorlage-Information")));
    // Without a quote the tab stays as it was.
    F.Q.S.CloseQuote(false);
    // After CloseQuote, Known is false: the tab has no quote to describe.
    QVERIFY(!F.Reports.ShowTemplateInfo().Known);
  }

  void printDocumentsCommand()
  {
    TFixture F(NewFile(QStringLiteral("unterlagen.qldb")));
    // Editing the address leaves an unsaved change, so the command first asks whether to save.
    F.Q.S.qObjekt()->Edit();
    F.Q.S.qObjekt()->FieldByName(QStringLiteral("Adresse")).SetAsString(QStringLiteral("Neue Adresse 2"));
    QVERIFY(F.Q.C.Modifications() != 0);
    F.Q.Messages.AddAnswer(mrCancel);
    // Cancel opens no document dialog. No opens it without saving.
    F.Reports.mbUnterlagenErstellenClick();
    QCOMPARE(F.Runner.DocumentDialogs, 0);
    F.Q.Messages.AddAnswer(mrNo);
    F.Reports.mbUnterlagenErstellenClick();
    QCOMPARE(F.Runner.DocumentDialogs, 1);
    QCOMPARE(F.Q.Messages.Questions.at(0).Content + F.Q.Messages.Questions.at(0).Instruction,
             QStringLiteral("Wollen Sie die Änderungen speichern?"));
  }

  void documentPreview()
  {
    TFixture F(NewFile(QStringLiteral("docpreview.qldb")));
    // Only on the page "Dokumente".
    F.Reports.ShowDocumentPreview();
    QCOMPARE(F.Runner.EmbeddedShown, 0);
    F.Q.C.SwitchView(pgiUnterlagen);
    QVERIFY(F.Q.S.qDoc()->Locate(QStringLiteral("ovpID"), 85));
    F.Reports.ShowDocumentPreview();
    QCOMPARE(F.Runner.EmbeddedShown, 1);
    QCOMPARE(F.Runner.Runs.last().Filter, kContract);
    QCOMPARE(F.Runner.Runs.last().Title, QStringLiteral("Deckblatt"));
    QVERIFY(F.Runner.Runs.last().RichText.contains("Reinigung Muster AG"));
    // A page switch and closing the database free it.
    const int Cleared = F.Runner.EmbeddedCleared;
    F.Q.C.SwitchView(pgiRaumdaten);
    F.Reports.ShowDocumentPreview();
    QVERIFY(F.Runner.EmbeddedCleared > Cleared);
    QCOMPARE(F.Runner.EmbeddedShown, 1);
    const int Cleared2 = F.Runner.EmbeddedCleared;
    F.Q.C.CloseDatabase(false);
    QVERIFY(F.Runner.EmbeddedCleared > Cleared2);
  }

  void cleanupTestCase() { bfwPrintSystem().SetData(nullptr); }
};

TRALO_TEST(OfferteReports)

#include "tst_OfferteReports.moc"
