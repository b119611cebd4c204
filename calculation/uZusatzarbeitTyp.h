#pragma once
// Additional-work types of a contract (tObjektVertragRaumZusatzTyp, prefix
// orzt): their codes with the texts the lists show, what the type dialog
// shows for a calculation kind, the filter of the page's two tabs, new rows,
// and writing the page's copy back into the window's dataset.
//
//   for (const TZusatzarbeitCode &C : ZusatzarbeitBerechnungen()) Combo->AddItem(C.Value, C.Text, 0);
//   const TZusatzarbeitArt A = ZusatzarbeitArt(20);   // "Zeit pro Ausführung", minutes format
//   if (!SaveZusatzarbeiten(Offerte, Copy, Error)) ... Error
#include <QList>
#include <QString>
#include <QVariant>

class TBCSyncDataset;
class TDataSet;
class TOfferteDaten;

struct TZusatzarbeitCode
{
  QVariant Value;
  QString Text;
};

// The lists in the order of their values as the dialog offers them; joined
// texts are put together from translated words.
QList<TZusatzarbeitCode> ZusatzarbeitTypen();       // orztFkArt, "Typ"
QList<TZusatzarbeitCode> ZusatzarbeitBerechnungen(); // orztBerechnung, "Art"
QList<TZusatzarbeitCode> ZusatzarbeitErfassungen(); // orztErfassung
QList<TZusatzarbeitCode> ZusatzarbeitStatus();      // orztStatus
QList<TZusatzarbeitCode> ZusatzarbeitStufen();      // orztBerechnungsstufe, "Einrechnen in"
// The fixed entries of "Disposition" (orztFkIntervall) before the plans.
QList<TZusatzarbeitCode> ZusatzarbeitDispositionen();

// What the type dialog shows for a calculation kind.
struct TZusatzarbeitArt
{
  QString PreisLabel;    // "Zeit pro Ausführung" or "Preis", without colon
  QString DisplayFormat; // of the price edit
  bool PreisSichtbar = false;
  int Standardstufe = 0; // orztBerechnungsstufe after the user chose the kind
};
TZusatzarbeitArt ZusatzarbeitArt(const QVariant &ABerechnung);

// The contract's hourly rates of rate type 100 and its deployment plans.
QString ZusatzarbeitStundensatzSQL(int AObjektVertragID);
QString ZusatzarbeitDispositionsplanSQL(int AObjektVertragID);

// The page's tabs: "Raumeigenschaft" shows the types entered as a room
// property (orztErfassung 1), "Raumzusatz" all others, Null included, as the
// room details dialog offers those as additions.
enum TZusatzarbeitTab { ztRaumeigenschaft = 0, ztRaumzusatz = 1 };
bool ZusatzarbeitImTab(const QVariant &AErfassung, int ATab);

// Appends a new type for the tab: active, no calculation stage, entered as
// property (tab "Raumeigenschaft") or as addition, of the contract.
void NeueZusatzarbeit(TDataSet &ADataset, int ATab, int AObjektVertragID);

// Writes the page's copy back into the open quote's type dataset in one
// transaction of its data module; deleting a type deletes its room
// additions. On failure everything is rolled back, the type dataset is read
// again from the database (rows posted inside the rolled-back transaction
// would look stored) and AError holds the database's message.
bool SaveZusatzarbeiten(TOfferteDaten &AOfferte, TBCSyncDataset &AZusatzarbeiten, QString &AError);
