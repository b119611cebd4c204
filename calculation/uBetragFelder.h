#pragma once
// The Float columns of a quote that hold amounts: the room book's annual
// amounts and its rate, which the calculator works out as Currency, and the
// contract's base rate and flat amount, which it reads as Currency. The
// schema keeps them as Float, so a query types them as plain numbers;
// marked as amounts (TField::Amount) they are shown from their four places,
// as Currency columns are:
//
//   auto Q = Data.CreateQuery("SELECT * FROM tArbeitsposition ...");
//   MarkBetragFelder(*Q);   // JahrTotalBetrag 166.075 shows 166.08
class TDataSet;
class QString;

bool IsBetragFeld(const QString &AFieldName);
// Marks ADataSet's fields named so; the others are left as they are.
void MarkBetragFelder(TDataSet &ADataSet);
