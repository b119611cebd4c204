#pragma once
// TOfferteTranslate: turns the texts a quote's user typed or took over from
// templates (cleaning groups, deployment plans, floor coverings, document
// positions, service-list categories and activities) into another language
// through the translation memory beside the program (<program>.qtmx).
//
//   QString Memory, Reason;
//   if (!TOfferteTranslate::MemoryReady(Memory, &Reason)) ... warn, naming Memory
//   TOfferteTranslate T;
//   if (!T.Translate(Data, Contract, "de", "fr")) ... T.LastError()
//
// The whole run is one transaction: a failing row leaves the quote as it
// was, never half translated. Texts the memory lacks stay as they are.
#include <QString>

class TbfwDataModule;

class TOfferteTranslate
{
public:
  // The memory file beside the program.
  static QString MemoryFilename();
  // True when the memory file exists and parses; AFilename names it and
  // AReason says why not.
  static bool MemoryReady(QString &AFilename, QString *AReason = nullptr);

  // Translates every text of the contract AObjektVertragID from
  // ALanguageFrom to ALanguageTo. False, with nothing changed, when a query
  // or a row failed (LastError says why).
  bool Translate(TbfwDataModule &ADataModule, int AObjektVertragID, const QString &ALanguageFrom,
                 const QString &ALanguageTo);
  QString LastError() const { return FLastError; }
  // Rows written by the last run.
  int ChangedRows() const { return FChangedRows; }

private:
  QString FLastError;
  int FChangedRows = 0;
};
