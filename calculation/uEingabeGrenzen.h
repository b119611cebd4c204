#pragma once
// What the figures a user enters into a quote may be: areas, counts and
// quantities are never negative, an hourly rate lies between 0 and 10,000,
// operating weeks between 0 and 53, amounts well inside what a Currency
// holds. A value outside is refused at input with a German message that
// names the figure, before a calculation fails on it or quietly turns it
// into nonsense; a room-book node needs a name. Program writes
// (calculations, loads, saves) are not checked: the limits sit in each
// field's InputCheck, which only the data-aware controls ask.
//
//   InstallEingabeGrenzen(*Vertrag, etVertrag);     // the fields' InputCheck
//   const QString Fehler = EingabeFehler(etRaumbuch, "Flaeche", -30);
//   if (!Fehler.isEmpty()) ShowMessageDialog(Fehler, mtWarning, mbOK);
#include <QString>
#include <QVariant>

class TDataSet;

// The table a field belongs to: the same name may mean other things
// (a node's operating weeks -1 take the contract's, which has no -1).
enum TEingabeTabelle { etVertrag, etRaumbuch, etReinigungsgruppe, etDispositionsplan, etRaumZusatz };

struct TEingabeGrenze
{
  const char *Feld; // the field's name, any case
  const char *Name; // what the message calls it, with its article
  double Min;
  double Max;
};

// The limit of AFeld in ATabelle; null when the field has none.
const TEingabeGrenze *EingabeGrenze(TEingabeTabelle ATabelle, const QString &AFeld);

// Whether AFeld of ATabelle needs a text: a node of the room book is known
// by its name ("Bezeichnung").
bool EingabePflicht(TEingabeTabelle ATabelle, const QString &AFeld);

// Why AWert cannot go into AFeld; empty when it may. A field that needs a
// text refuses Null and blanks; a figure refuses what lies outside its
// limit (Null and empty text may; a text that is no number is left to the
// field's own conversion).
QString EingabeFehler(TEingabeTabelle ATabelle, const QString &AFeld, const QVariant &AWert);

// Gives every field of ADataSet that has a limit or needs a text in
// ATabelle its InputCheck.
void InstallEingabeGrenzen(TDataSet &ADataSet, TEingabeTabelle ATabelle);
