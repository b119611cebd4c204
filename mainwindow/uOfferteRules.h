#pragma once
// The main window's rules as pure functions of its state, so each can be
// checked row by row without a window or a database: which commands are
// enabled (UpdateActions), what the title parts show (UpdateTitle), which
// database the start opens, and the window bounds asked for on the command
// line.
#include "mainwindow/uOfferteState.h"

#include <QRect>
#include <QString>

class TOfferteCommands;

// Entry actions a page offers (the commands "Neu", "Bearbeiten", "Löschen",
// "Kopieren", "Einfügen").
enum TOfferteEntryAction { eaNeu = 1, eaDetails = 2, eaLoeschen = 4, eaKopieren = 8, eaEinfuegen = 16 };
using TOfferteEntryActions = int;

struct TOfferteActionState
{
  TOpenState State = osClosed;
  int Page = pgiLeer;              // the page shown
  TModificatedItems Modifications = 0;
  bool PrintPreviewActive = false;
  bool HasCleaningGroups = false;  // the contract has at least one cleaning group
  bool EmbeddedDatabase = false;   // the data module's DatabaseSystem is dbsACR
  TOfferteEntryActions PageEntryActions = 0; // what the page shown offers
};

// Sets the rule (and where the rule decides it, the visibility) of every
// command UpdateActions governs, inside one update of ACommands.
void ApplyOfferteActionRules(TOfferteCommands &ACommands, const TOfferteActionState &AState);

struct TOfferteTitleState
{
  QString ApplicationName;
  TOpenState State = osClosed;
  int Page = pgiLeer;        // the page shown
  QString QuoteText;         // site address, ", " and contract number; empty without a contract row
  bool Connected = false;    // a data module is connected
  QString ShortConnection;   // file name without extension, or the server database's document
  QString LongConnection;    // full path, or "document (host)" [", user"]
};

// What UpdateTitle shows.
struct TOfferteTitle
{
  QString Caption;                        // application title and window caption
  QString QuoteText;
  bool CalcTitleRegisterVisible = false;  // laCalcTitleRegister
  bool BarCloseButton = false;            // the close button of the bar manager
  bool KalkulationSchliessenVisible = false; // btnKalkulationSchliessen
  QString ContentCaption;                 // nbgContent
  QString CalcTitle;                      // mbCalcTitle
  bool FilterVisible = false;             // mbFilter
  QString CalcTitle2;                     // mbCalcTitle2
  bool CalcCloseButtonVisible = false;    // mbCalcCloseButton
  int CalcTitleImage = pgiLeer;           // laCalcTitle shows the image of this page
  QString StatusConnection;               // status-bar panel 2
  QString DocumentName;                   // the ribbon's document name

  bool operator==(const TOfferteTitle &) const = default;
};

TOfferteTitle OfferteTitle(const TOfferteTitleState &AState);

// What the start opens.
struct TOfferteStartInput
{
  QString FirstParameter;            // parameter 1 as an absolute path; empty without parameters
  bool FirstParameterIsFile = false; // it names an existing file
  QString DbMru1;                    // the per-user registry value "db-mru1"
  QString NewestRecentURI;           // URI of the newest recent entry; empty for an empty list
  QString DefaultFile;               // documents folder + "/Meine Tralo Kalkulationen.qldb"
  bool DefaultFileExists = false;
  bool AppServer = false;            // the switch "appserver"
};

enum TOfferteStartAction { saOpen, saCreate, saOpenDialog };

struct TOfferteStartChoice
{
  TOfferteStartAction Action = saOpenDialog;
  QString URI; // empty for saOpenDialog
};

TOfferteStartChoice ChooseStartDatabase(const TOfferteStartInput &AInput);

// The bounds asked for by "window-width" and "window-height" (0 when missing
// or not numeric): only when both are non-zero, left 10, top 10 and that size.
bool OfferteFormShowBounds(int AWidth, int AHeight, QRect &ABounds);
