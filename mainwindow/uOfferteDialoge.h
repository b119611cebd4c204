#pragma once
// The dialogs the main window's entry actions and commands open, as one
// port without widgets: each is a call with the arguments and results the
// caller needs. The window wires the dialogs that exist; an empty call
// keeps its command greyed out (or its entry action doing nothing). Tests
// answer the calls themselves.
//
//   TOfferteDialoge &D = Eintrag.Dialoge();
//   D.Person = [](TDataSet &APerson) { return RunPersonDialog(APerson); };
//   D.Transfer = [](int AContract, int &AResult, int &ADirection) { ... };
//   Eintrag.InstallCommands();   // after wiring: registers what is wired
#include "database/uCopyCalculation.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TDataSet;

// EditRichText's answers.
enum TOfferteEditResult { erCancel = 0, erOK = 1, erLoadFailed = -1 };

struct TOfferteDialoge
{
  // The person dialog on the current row of APerson (a tPerson query under
  // the person logic); true on OK, the row then posted.
  std::function<bool(TDataSet &APerson)> Person;
  // The person dialog on the own firm (tPerson 1 under the person logic),
  // titled for it; true on OK, the row then posted.
  std::function<bool(TDataSet &AFirm)> OwnFirm;
  // The cleaning-group, resource and plan dialogs on the current row of
  // their quote dataset; true on OK.
  std::function<bool(TDataSet &AGroups)> Reinigungsgruppe;
  std::function<bool(TDataSet &AResources)> Ressource;
  std::function<bool(TDataSet &APlans)> Dispositionsplan;
  // "Neues Dokument einfügen" on the appended row of the documents; true on
  // OK (the row's fields are filled, not yet posted).
  std::function<bool(TDataSet &ADocuments)> DocumentNew;
  // The simple rich-text editor on a document's stored bytes with the
  // database's style sheet AStyles. erOK puts the edited document into
  // AResult; erLoadFailed names the reason in AError (no editor showed).
  std::function<TOfferteEditResult(const QByteArray &ABlob, const QString &AStyles, QByteArray &AResult,
                                   QString &AError)>
      EditRichText;

  // The database import (AImport) or export dialog; true when an import was
  // accepted.
  std::function<bool(bool AImport)> ImportExport;
  // The transfer wizard for AContract (0: none); true when it finished,
  // with its direction (0 import) and the contract it leaves.
  std::function<bool(int AContract, int &AResultContract, int &ADirection)> Transfer;
  // The translation dialog: true on OK with the source and target language.
  std::function<bool(QString &ASource, QString &ATarget)> Uebersetzen;
  // Translates the quote AContract; false with AError when it failed.
  std::function<bool(int AContract, const QString &ASource, const QString &ATarget, QString &AError)> Translate;
  // "Daten aus Vorlage übernehmen" for AContract: true with the parts copied.
  std::function<bool(int AContract, TCopyCalculationDataItems &AItems)> DatenUebernehmen;
  // Backup, restore and reorganisation of the embedded database whose
  // connection string was AConnectionString.
  std::function<void(const QString &AConnectionString)> DatabaseFunctions;
  // The options dialog: true on OK; ARestart when a saved page asks for a
  // restart.
  std::function<bool(const QString &ADefaultPage, int AOptions, bool AShowCategories, bool &ARestart)> Options;
  // The help at a context.
  std::function<void(int AContext)> Help;
  // The product information; 4 asks for the updater.
  std::function<int()> ProductInfo;
  // The remote-support program and the consultation dialog.
  std::function<void()> RemoteSupport;
  std::function<void()> Beratung;
};
