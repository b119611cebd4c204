// docprint-bench [DOCS] [PAGES] [ROWS]: a quote written by the sqlite3
// program with DOCS text documents (default 20) of about PAGES pages each
// (default 15), full of fields, and the room-book report over ROWS rows
// (default 12,000) as a report document; all of them printed by the
// print-documents job into one PDF file, as "Dokumente drucken" does.
//
// Output: "documents=... pages=... resolve_s=... prepare_s=... print_s=...
// peak_mb=...": resolving the texts' fields into RTF, laying the reports
// out, and painting the one job.
#include "bench/BenchPeak.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ufrxTraloQuery.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteController.h"
#include "tests/buildroots/BuildRoots.h"
#include "mainwindow/uOfferteReports.h"
#include "mainwindow/uOfferteSession.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// The single style id of every generated document. Document declares it once in the style table,
// and each paragraph, run and field refers to it, so all of them must use the same string.
const char *kStandard = "{F5584971-CDC4-4977-8C4A-A13B992C8291}";

// A field of the variable "Field" with that parameter, in the stored form.
QByteArray Field(const char *AKey)
{
  // Builds one self-closing field element whose data pairs a fixed id under 0 with AKey under 10.
  // The key is pasted in unescaped, so callers pass only the brace-delimited ids used below.
  return QByteArray("<field style=\"") + kStandard +
         "\" data=\"0={EB490E3E-4CF1-4D18-8420-635DBD0D5631},10=" + AKey + "\" display=\"{Field}\"/>";
}

// Wraps AText in a run element of the standard style. The text is not escaped, so it must hold no
// '<', '&' or '"'.
QByteArray Run(const QByteArray &AText) { return QByteArray("<r style=\"") + kStandard + "\">" + AText + "</r>"; }

// A text document of about APages pages: paragraphs of three lines, each
// with four fields.
QByteArray Document(int ANumber, int APages)
{
  // The document is assembled as UTF-8 bytes: the header and style table come first, then the body
  // of paragraphs.
  QByteArray X = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext version=\"1\"><styles><style id=\"";
  X += kStandard;
  X += "\" kind=\"text\" fnam=\"Liberation Serif\" fsiz=\"11\" fcol=\"0\" fbol=\"0\" fita=\"0\" fund=\"0\"/></styles><body>";
  // Fourteen paragraphs stand for one page. With the defaults (15 pages), each document has 210
  // paragraphs and 840 fields, so 20 documents give 16,800 fields to resolve.
  const int Paragraphs = APages * 14;
  for (int P = 0; P < Paragraphs; ++P) {
    // Each paragraph alternates text and fields: five runs around four fields, starting and ending
    // with a run.
    X += QByteArray("<p style=\"") + kStandard + "\">";
    // The document and section numbers make each paragraph's text differ from every other.
    X += Run("Dokument " + QByteArray::number(ANumber) + ", Abschnitt " + QByteArray::number(P + 1) +
             ": Die Reinigung der Offerte ");
    X += Field("{493DAC75-1F8E-4D49-82C3-4B6CF94F06A5}");
    X += Run(" umfasst alle Räume des Objekts ");
    X += Field("{30FB2164-D79F-4948-84E6-50BAF480437B}");
    X += Run(" gemäss Raumbuch, Reinigungsgruppen und Dispositionsplänen. Auftraggeber ist ");
    X += Field("{487217A1-6026-4CA1-A700-0C50D5BAA4C9}");
    X += Run(", vertreten durch ");
    X += Field("{6BF98395-9507-4A69-BA91-6622203C3B9D}");
    X += Run(". Die Preise verstehen sich pro Monat, ohne Mehrwertsteuer und ohne Material.");
    X += "</p>";
  }
  X += "</body></richtext>";
  return X;
}

// Turns AText into an SQL string literal by doubling each single quote and wrapping the result in
// single quotes, so "it's" becomes 'it''s'. UTF-8 bytes such as those in "Räume" pass through
// unchanged.
QByteArray Quoted(const QByteArray &AText)
{
  QByteArray Q = AText;
  Q.replace('\'', "''");
  return '\'' + Q + '\'';
}

// Builds one sqlite3 script for a single transaction: an address format, a salutation, three
// persons, object 1 with persons 201 and 202, contract 1, ARows work positions, ADocs text
// documents and one report document. In the tree, rows 1–10 have no folder. Rows 11–110 hang under
// 100000 + (i - 11) / 10 + 1, so rows 11–20 fall under building 100001. Rows from 111 on cycle
// through folders 100011–100110, which are the floors.
QByteArray QuoteSQL(int ADocs, int APages, int ARows)
{
  QByteArray S = "BEGIN;\n"
                 "INSERT OR REPLACE INTO tAdressFormat (AdressformatID, Bezeichnung, Format) VALUES (91, 'Bench', "
                 "'<<Vorname>> <<Name>>' || char(13, 10) || '<<Adresse>>' || char(13, 10) || '<<PLZOrt>>');\n"
                 "INSERT OR REPLACE INTO tAnrede (AnredeID, FkGeschlecht, FkSprache, PerDu, Bezeichnung, "
                 "AnredeAdresse, AnredeBrief) VALUES (91, 0, 0, 0, 'Firma', NULL, 'Sehr geehrte Damen und Herren');\n"
                 "INSERT OR REPLACE INTO tPerson (PersonID, FkAnrede, FkAdressformat, Name, Vorname, Adresse, PLZOrt, "
                 "LogLocked, FkStandardAdresse, HoralisID, LogVersion) VALUES "
                 "(1, 91, 91, 'Reinigung Muster AG', NULL, 'Seestrasse 5', '8000 Zürich', 0, 0, 0, 1), "
                 "(201, 91, 91, 'Immobilien Kunz AG', NULL, 'Marktgasse 3', '3011 Bern', 0, 0, 0, 1), "
                 "(202, 91, 91, 'Kunz', 'Peter', 'Marktgasse 3', '3011 Bern', 0, 0, 0, 1);\n"
                 "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, "
                 "Adresse, PLZOrt, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) "
                 "VALUES (1, 10, 1, 201, 202, 0, 'Bahnhofstrasse 1', '8001 Zürich', 0, 0, 1, 0);\n"
                 "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, "
                 "ObjektVertragNr, StundensatzBasis, Betriebswochen) VALUES (1, 1, 10, 0, 'B-1', 45.5, 48);\n";
  // Ten buildings of ten floors; the other rows are rooms on them.
  S += QStringLiteral(
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
           "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, "
           "FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, "
           "NachBedarf, NachBestellung, wMo, Bezeichnung, LVNr, KFlaecheTotal, AnzahlProJahr, JahrTotalMinuten, "
           "JahrTotalBetrag) "
           "SELECT 100000 + i, 1, CASE WHEN i <= 10 THEN NULL WHEN i <= 110 THEN 100000 + (i - 11) / 10 + 1 "
           "ELSE 100000 + 11 + (i - 111) % 100 END, 15, 0, 0, 0, 0, i, 0, 0, 0, 0, "
           "CASE WHEN i <= 10 THEN 'Gebäude ' || i WHEN i <= 110 THEN 'Geschoss ' || i "
           "ELSE 'Raum ' || i || ' mit Bodenreinigung, Mobiliar abstauben und Abfall entsorgen' END, "
           "'1.' || (i % 40), 10 + i % 90, 52 + i % 200, 60 * (1 + i % 30), 45.5 * (1 + i % 30) FROM n;\n")
           .arg(ARows)
           .toUtf8();
  // Text document D gets id D + 1, type 1 and sort key (D + 1) * 10, so D = 0 gives id 1,
  // 'Dokument 1', sort 10. Its XML is stored as a BLOB through a CAST of the quoted literal.
  for (int D = 0; D < ADocs; ++D)
    S += "INSERT INTO tObjektVertragPosition (ovpID, ovpFkObjektVertrag, ovpFkTyp, ovpBezeichnung, ovpSortierung, "
         "ovpBlob) VALUES (" +
         QByteArray::number(D + 1) + ", 1, 1, 'Dokument " + QByteArray::number(D + 1) + "', " +
         QByteArray::number((D + 1) * 10) + ", CAST(" + Quoted(Document(D + 1, APages)) + " AS BLOB));\n";
  // The report document comes last: id ADocs + 1, type 3, and sort key (ADocs + 1) * 10, so it
  // sorts after every text document. With 20 documents that is id 21, sort 210. Its text column
  // holds the report's id string.
  S += "INSERT INTO tObjektVertragPosition (ovpID, ovpFkObjektVertrag, ovpFkTyp, ovpBezeichnung, ovpSortierung, "
       "ovpText) VALUES (" +
       QByteArray::number(ADocs + 1) + ", 1, 3, 'Raumbuch', " + QByteArray::number((ADocs + 1) * 10) +
       ", '{81499CBA-1E37-468A-9A3A-4377C28471EE}');\n";
  // A single commit writes all rows at once instead of one commit per statement.
  S += "COMMIT;\n";
  return S;
}

// Answers every question with OK, so nothing waits for a window.
class TQuietMessages : public TbfwMessageHandler
{
public:
  // Records the description of every question asked, so that a failed job can print them.
  QStringList Said;
  // Records the question and answers mrOk, with no window and no wait.
  TbfwAnswer Ask(const TbfwQuestion &AQuestion) override
  {
    Said << AQuestion.Describe();
    TbfwAnswer A;
    A.Result = mrOk;
    return A;
  }
};

} // namespace

int main(int argc, char **argv)
{
  // The temporary folder holds the configuration, the database, the report store and the PDF. It
  // is removed when Dir goes out of scope at the end of main.
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  // The registry hive and option files of this run stay in the folder.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
  // Uses the offscreen platform only when the caller has not chosen one, so the run needs no
  // display while an explicit QT_QPA_PLATFORM is still respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  // atoi gives 0 for text that is not a number. Docs is clamped to at least 0, and Pages and Rows
  // to at least 1. For example, "docprint-bench 5 x" gives 5 documents of 1 page over 12,000 rows.
  const int Docs = argc > 1 ? std::max(0, atoi(argv[1])) : 20;
  const int Pages = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
  const int Rows = argc > 3 ? std::max(1, atoi(argv[3])) : 12000;
  // Installed before any controller exists, so every question asked while creating, opening and
  // printing gets an answer. It is removed again before Messages goes out of scope.
  TQuietMessages Messages;
  bfwSetMessageHandler(&Messages);

  const QString File = Dir.filePath(QStringLiteral("quote.qldb"));
  const QString URI = QStringLiteral("file://") + File;
  {
    // This controller only creates the schema and closes it. Its scope ends before sqlite3 writes
    // to the same file.
    TOfferteController C;
    if (C.CreateDatabase(URI) != 0) {
      std::fprintf(stderr, "docprint-bench: creating %s failed\n", qPrintable(File));
      return 1;
    }
    C.CloseDatabase();
  }
  QProcess Sqlite3;
  // The script goes in through stdin. Closing the write channel gives sqlite3 end of input so that
  // it exits. A wait longer than ten minutes (600,000 ms) or a nonzero exit aborts with sqlite3's
  // error output.
  Sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
  Sqlite3.write(QuoteSQL(Docs, Pages, Rows));
  Sqlite3.closeWriteChannel();
  if (!Sqlite3.waitForFinished(600000) || Sqlite3.exitCode() != 0) {
    std::fprintf(stderr, "docprint-bench: sqlite3: %s\n", Sqlite3.readAllStandardError().constData());
    return 1;
  }

  // The report store is built from its XML source into the temporary folder, then registered as
  // the print system's report database.
  const QString Store = Dir.filePath(QStringLiteral("TraloCalculation.qrep"));
  TbfwReportStoreBuilder Builder;
  if (!Builder.Build(TraloBuild::Path(TRALO_SOURCE_DIR "/resources/reports/store.xml"), Store)) {
    std::fprintf(stderr, "docprint-bench: %s\n", qPrintable(Builder.LastError()));
    return 1;
  }
  // Registrations, the program folder and the report file are all set before the controller opens
  // the quote and the job lays out reports.
  RegisterTraloReportClasses();
  RegisterRVFunctionItem();
  RegisterPrintSystemWindows();
  bfwPrintSystem().SetProgramFolder(Dir.path());
  bfwPrintSystem().SetReportDatabaseFilename(Store);

  // Result changes only when the job check fails. The early returns for open failures skip the
  // closing sequence.
  int Result = 0;
  {
    TOfferteController C;
    // FormCreate comes before OpenDatabase, mirroring the end of the block, which runs CloseQuote,
    // CloseDatabase and then FormDestroy.
    C.FormCreate();
    if (C.OpenDatabase(URI) != 0) {
      std::fprintf(stderr, "docprint-bench: opening %s failed\n", qPrintable(File));
      return 1;
    }
    TOfferteSession S(C);
    TOfferteReports Reports(S);
    // Quote 1 is the contract id written by QuoteSQL.
    if (S.OpenQuote(1) != 0) {
      std::fprintf(stderr, "docprint-bench: the quote did not open\n");
      return 1;
    }
    const QList<TOfferteDocument> Documents = Reports.LoadDocuments();
    // Selects every loaded document by index 0 to size - 1, so the job prints them all.
    QList<int> All;
    for (int I = 0; I < Documents.size(); ++I)
      All << I;
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Dir.filePath(QStringLiteral("dokumente.pdf")));
    const TOfferteDocumentJob Job = Reports.PrintDocuments(Documents, All, &Printer);
    // Success means result 0, nothing skipped, and Docs + 1 printed: the text documents plus the
    // report, which is 21 with the defaults.
    if (Job.Result != 0 || !Job.Skipped.isEmpty() || Job.Printed != Docs + 1) {
      std::fprintf(stderr, "docprint-bench: the job failed (%d, %s)\n", Job.Result,
                   qPrintable(Messages.Said.join(QStringLiteral("; "))));
      Result = 1;
    }
    // Printed even after a failed check, so the timings still show. The three times come from the
    // job itself.
    std::printf("documents=%d pages=%d resolve_s=%.3f prepare_s=%.3f print_s=%.3f peak_mb=%.1f\n", Job.Printed,
                Job.Pages, Job.ResolveSeconds, Job.PrepareSeconds, Job.PrintSeconds, Bench::PeakMB());
    S.CloseQuote(false);
    C.CloseDatabase();
    C.FormDestroy();
  }
  // Resets the handler before Messages is destroyed at the end of main.
  bfwSetMessageHandler(nullptr);
  return Result;
}
