#pragma once
// The stored result rows of a calculation scheme (tArbeitspositionBerechnung)
// name the scheme position they were calculated for. When positions go -
// a scheme taken over from a template or imported from another quote
// replaces the old one - their rows name nothing: a copy of the quote could
// not map them and would fail. These functions remove such rows and mark
// the quote's figures as out of date, so that "Berechnen" writes them anew.
// Portable SQL: the embedded engine and SQL Server run the same statements.
//
//   Data.TransBegin();
//   ... DELETE FROM tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = 12 ...
//   if (!TSchemeResults::PositionsReplaced(Data, 12)) ... Data.LastErrorMsg()
//   Data.TransCommit();
//
//   TSchemeResults::RemoveOrphans(Data, Error);   // a file from before, when it is opened
#include <QString>

class TbfwDataModule;

class TSchemeResults
{
public:
  // The schemes of contract AObjektVertragID were replaced: the result rows
  // of its room book whose position is gone are deleted and its
  // KalkulationDirty is set. Runs in the caller's transaction; false with
  // the module's LastErrorMsg.
  static bool PositionsReplaced(TbfwDataModule &AData, int AObjektVertragID);

  // Result rows of any contract whose position is gone, as files written
  // before the replace cleaned up after itself hold: the contracts that
  // have them are marked out of date and the rows deleted, in one
  // transaction. Writes nothing when there are none. The number of rows
  // deleted, or -1 with AError (the file left as it was).
  static int RemoveOrphans(TbfwDataModule &AData, QString &AError);
};
