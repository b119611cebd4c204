#pragma once
// The quote's exchange commands, without a widget: "Daten exportieren"
// (mbDatenExport) writes the open quote into a workbook the user names and
// opens it with the desktop's program; "Kopieren" and "Einfügen" on the
// pages "Reinigungsgruppen" and "Dokumente" go through the quote clipboard.
//
//   new TOfferteDatenExport(Session);   // a child of the session
//   Controller.Commands().Click("mbDatenExport");
//
// Tests put their own document opener in through OpenDocumentHook.
#include <QObject>
#include <QString>
#include <functional>

class TOfferteController;
class TOfferteSession;

class TOfferteDatenExport : public QObject
{
  Q_OBJECT
public:
  // Registers the command and the entry actions; the session owns it.
  explicit TOfferteDatenExport(TOfferteSession &ASession);
  ~TOfferteDatenExport() override;

  // Save prompt, save dialog, export with the window's progress, then the
  // workbook opens; errors and a workbook nothing opens are told.
  void mbDatenExportClick();
  // "Kalkulation <contract number>.xlsx" in the documents folder.
  QString DefaultFileName() const;

  // Set: used instead of TbfwWindows::OpenDocument.
  static std::function<bool(const QString &AFileName)> &OpenDocumentHook();

private:
  void CopyEntry(bool ADocument);
  void PasteEntry(bool ADocument);

  TOfferteSession &FSession;
  TOfferteController &FController;
};
