#pragma once
// Saving a contract option page that edits in-memory copies: the copies go
// back into their queries, the page's contract option is set and the
// contract row is posted, all in one transaction. When anything fails, the
// file stays as it was, the queries and the contract row are read again,
// and the copies keep the user's edits and their keys as before (a new row
// stays new), so the next save writes each change once.
// A written value that goes into a figure (KalkulationsEingaben) marks the
// quote's figures out of date once the transaction is committed.
//
//   if (!SaveOfferteKopien(*Offerte, {{Schemes, SchemeQuery}, {Positions, PositionQuery}},
//                          "berechnungsschema-aktiv", "1", Error)) ... Error (the engine's message)
#include <QString>
#include <vector>

class TBCSyncDataset;
class TDataSet;
class TOfferteDaten;

struct TOfferteKopie
{
  TBCSyncDataset *Kopie;
  TDataSet *Ziel;
};

bool SaveOfferteKopien(TOfferteDaten &AOfferte, const std::vector<TOfferteKopie> &AKopien, const QString &AOption,
                       const QString &AValue, QString &AError);
