#pragma once
// TInstallationCheck: what TraloCalculation started with the switch
// "-check-installation" reports once its window has started: the database
// the start opened or created, the quick help the window shows, an offline
// template and the report store beside the program, the help folder, the
// translation memory "Übersetzen" reads, and the updater that "Tralo Updates
// starten..." would start. A package's test, an administrator or a support
// call runs the program so on an installation and reads one line per part;
// nothing waits for the user, since every question of the start is answered
// with Cancel and reported.
//
//   TInstallationCheck Check;                 // before the window is made
//   QObject::connect(W, &TChldOfferteUH::Started, [&] {
//     const QList<TInstallationCheckItem> Items = Check.Run(*W, Help);
//     std::fputs(TInstallationCheck::Format(Items).toLocal8Bit(), stdout);
//     Result = TInstallationCheck::AllOk(Items) ? 0 : 1;
//     W->close();
//   });
#include "framework/ubfwMessages.h"

#include <QList>
#include <QString>

class TbfwHTMLHelp;
class TChldOfferteUH;

struct TInstallationCheckItem
{
  QString Name;   // "database", "quickhelp", ...
  bool Ok = false;
  QString Detail; // the file or folder looked at, or what went wrong
  QString Failure = QStringLiteral("missing"); // the word printed when not Ok
};

class TInstallationCheck
{
public:
  // The switch "-check-installation" is among the arguments (a params file
  // does not count: a normal start must never end at once).
  static bool Requested();

  // Looks at the started window and the files it uses.
  QList<TInstallationCheckItem> Run(TChldOfferteUH &AWindow, const TbfwHTMLHelp &AHelp) const;
  // A start that ended before its window, as an update stopped midway in
  // the program folder: "update: interrupted" with the staging folders,
  // and the questions the start asked.
  QList<TInstallationCheckItem> RunInterrupted(const QStringList &AStagingFolders) const;

  // "<name>: ok <detail>" or "<name>: missing <detail>" (or the item's own
  // failure word), one line each.
  static QString Format(const QList<TInstallationCheckItem> &AItems);
  static bool AllOk(const QList<TInstallationCheckItem> &AItems);

private:
  TInstallationCheckItem Messages() const;
  // Installed while the check lives: questions are kept, not shown.
  TbfwRecordingMessageHandler FMessages;
};
