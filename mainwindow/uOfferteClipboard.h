#pragma once
// "Kopieren" and "Einfügen" of document positions and cleaning groups:
// the current row of the open quote's dataset travels as an XML dataset in
// the program's clipboard format, so it can be pasted into the same quote,
// another quote or another running program.
//
//   TOfferteClipboard::CopyReinigungsgruppe(Session);   // the current group
//   switch (TOfferteClipboard::PasteReinigungsgruppe(Session)) {
//   case 0: ...      // pasted
//   case -1: ...     // nothing of ours on the clipboard
//   case -2: ...     // another kind of data (a document position)
//   case -10: ...    // failed: the message was shown, nothing changed
//   }
//
// A paste runs in one transaction: when any of its rows fails, the file and
// the session's datasets stay as they were.
#include <QString>
#include <QUuid>

class TOfferteSession;

class TOfferteClipboard
{
public:
  // Paste results.
  enum { cpOK = 0, cpNoData = -1, cpOtherData = -2, cpFailed = -10 };

  static const QUuid DocumentPositionID;
  static const QUuid ReinigungsgruppeID;
  static const QUuid LeistungsverzeichnisID;

  // Where a copy comes from: the database (the file's canonical path, or
  // host and database of a server, never user or password), "-" and the
  // open contract's key. Equal origins paste into the quote copied from.
  static QString Origin(const TOfferteSession &ASession);

  // False when there is no current row to copy.
  static bool CopyDocumentPosition(TOfferteSession &ASession);
  static bool CopyReinigungsgruppe(TOfferteSession &ASession);
  static int PasteDocumentPosition(TOfferteSession &ASession);
  static int PasteReinigungsgruppe(TOfferteSession &ASession);

  TOfferteClipboard() = delete;
};
