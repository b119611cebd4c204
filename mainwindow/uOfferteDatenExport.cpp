/*
 * Wires the workbook export and the copy and paste entry actions of the cleaning-group and
 * documents pages into the session's controller. The constructor registers three command names to
 * one export handler and four page entry actions to the clipboard helpers. The destructor
 * registers empty handlers under the same names and slots, so the controller keeps no lambda that
 * captures this object. An export asks to save, asks for a file name, runs the exporter with the
 * controller's progress and busy state, and then opens the workbook through the hook or the
 * desktop.
 */
#include "mainwindow/uOfferteDatenExport.h"

#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "mainwindow/uOfferteClipboard.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteExport.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/os/osShellFolders.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TOfferteDatenExport", AText); }

} // namespace

std::function<bool(const QString &AFileName)> &TOfferteDatenExport::OpenDocumentHook()
{
  // A function-local static: every instance shares one hook, which is empty until someone assigns
  // it through the returned reference.
  static std::function<bool(const QString &)> Hook;
  return Hook;
}

TOfferteDatenExport::TOfferteDatenExport(TOfferteSession &ASession) : QObject(&ASession), FSession(ASession), FController(ASession.Controller())
{
  TOfferteController &C = FController;
  // "Exportieren" and its first entry write the same workbook.
  for (const char *Name : {"mbDatenExport", "mbKalkulationExportieren", "mbExportExcel"})
    C.Commands().Register(QString::fromLatin1(Name), [this] { mbDatenExportClick(); });
  // ADocument false selects the cleaning-group clipboard calls and true the document-position
  // ones; the same flag drives paste.
  C.SetPageEntryAction(pgiSdReinigungsgruppen, eaKopieren, [this] { CopyEntry(false); });
  C.SetPageEntryAction(pgiSdReinigungsgruppen, eaEinfuegen, [this] { PasteEntry(false); });
  C.SetPageEntryAction(pgiUnterlagen, eaKopieren, [this] { CopyEntry(true); });
  C.SetPageEntryAction(pgiUnterlagen, eaEinfuegen, [this] { PasteEntry(true); });
}

TOfferteDatenExport::~TOfferteDatenExport()
{
  // The session may be gone already (this is its child): only the controller is used.
  TOfferteController &C = FController;
  for (const char *Name : {"mbDatenExport", "mbKalkulationExportieren", "mbExportExcel"})
    C.Commands().Register(QString::fromLatin1(Name), {});
  // Only the copy and paste slots of these two pages are emptied; the other entry actions of these
  // pages are left as they are.
  for (const int Page : {int(pgiSdReinigungsgruppen), int(pgiUnterlagen)}) {
    C.SetPageEntryAction(Page, eaKopieren, {});
    C.SetPageEntryAction(Page, eaEinfuegen, {});
  }
}

QString TOfferteDatenExport::DefaultFileName() const
{
  QString Nr;
  if (const TDataSet *V = FSession.qObjektVertrag())
    Nr = V->FieldByName(QStringLiteral("ObjektVertragNr")).AsString();
  // For contract number 4711 this gives "<documents folder>/Kalkulation 4711.xlsx", with the word
  // translated; only the name part goes through GetValidFilenamePart, never the folder.
  return GetSpecialFolder(CSIDL_PERSONAL) + QLatin1Char('/') +
         TbfwWindows::GetValidFilenamePart(Tr("Kalkulation") + QLatin1Char(' ') + Nr) + QStringLiteral(".xlsx");
}

void TOfferteDatenExport::mbDatenExportClick()
{
  TOfferteController &C = FController;
  // Without a loaded quote or an open data module the command does nothing.
  if (!FSession.Loaded() || !C.DataModule())
    return;
  // The export reads the file: unsaved edits would be missing from it.
  if (!C.AskSaveChanges(sgExport))
    return;
  QString FileName;
  if (!C.UserInterface().SaveFileDialog(Tr("Daten exportieren"), Tr("Excel-Arbeitsmappe (*.xlsx)"),
                                        QStringLiteral("xlsx"), DefaultFileName(), FileName))
    return;
  // The exporter reads through the data module by contract ID, not from the session's open
  // datasets, which is why unsaved edits must be saved first.
  TOfferteExport Export(*C.DataModule(), C.ObjektVertragID());
  Export.SetFileName(FileName);
  // C is captured by reference; Export lives only inside this function, so the callback cannot
  // outlive the controller reference.
  Export.SetOnProgress([&C](const TbfwProgressInfo &AInfo) { C.HandleProgress(AInfo); });
  C.UserInterface().BeginBusy();
  bool OK = false;
  // The catch ends the busy state and rethrows, so an export that throws never leaves the window
  // busy.
  try {
    OK = Export.Execute(oefExcel, 0);
  } catch (...) {
    C.UserInterface().EndBusy();
    throw;
  }
  C.UserInterface().EndBusy();
  if (!OK) {
    ShowMessageDialog(Tr("Beim Einfügen ist ein Fehler aufgetreten.") + QLatin1Char('\n') + Export.LastErrorMsg(),
                      mtError, mbOK);
    return;
  }
  // A hook that is set replaces the desktop opener completely; a false result from either one
  // shows the same information message.
  const bool Opened = OpenDocumentHook() ? OpenDocumentHook()(FileName) : TbfwWindows::OpenDocument(FileName);
  if (!Opened)
    ShowMessageDialog(Tr("Die Arbeitsmappe \"%1\" wurde gespeichert. Es ist kein Programm eingerichtet, das sie "
                         "öffnet.")
                          .arg(FileName),
                      mtInformation, mbOK);
}

void TOfferteDatenExport::CopyEntry(bool ADocument)
{
  // A failed copy is reported with the exception text; paste has no such catch, so its exceptions
  // reach whoever ran the action.
  try {
    if (ADocument)
      TOfferteClipboard::CopyDocumentPosition(FSession);
    else
      TOfferteClipboard::CopyReinigungsgruppe(FSession);
  } catch (const std::exception &E) {
    ShowMessageDialog(Tr("Der Eintrag kann nicht kopiert werden.") + QLatin1Char(' ') + QString::fromUtf8(E.what()),
                      mtError, mbOK);
  }
}

void TOfferteDatenExport::PasteEntry(bool ADocument)
{
  if (ADocument)
    TOfferteClipboard::PasteDocumentPosition(FSession);
  else
    TOfferteClipboard::PasteReinigungsgruppe(FSession);
}
