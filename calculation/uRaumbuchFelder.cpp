/*
 * Adds the room-book calculator's columns to a data set from one static table of name, field type
 * and size, in the table's order. Only the string column uses a size; every other entry passes 0.
 */
#include "uRaumbuchFelder.h"

#include "platform/data/dataSet.h"

void AddRaumbuchCalculatorFields(TDataSet &ADataSet)
{
  // One column definition: its name as a Latin-1 literal, its field type, and a size that counts
  // only for string fields.
  struct TDef
  {
    const char *Name;
    TFieldType Type;
    int Size;
  };
  // The order of this table is the order the columns are added to the data set. Bezeichnung is the
  // only column with a size, 100.
  static const TDef defs[] = {
      {"treeID", ftInteger, 0},
      {"treeParent", ftInteger, 0},
      {"FkArt", ftInteger, 0},
      {"Bezeichnung", ftString, 100},
      {"Anzahl", ftFloat, 0},
      {"Flaeche", ftFloat, 0},
      {"AufwandMinutenBrutto", ftFloat, 0},
      {"RichtleistungFlaecheProStd", ftFloat, 0},
      {"Stundensatz", ftFloat, 0},
      {"FkAufwandBerechnungsart", ftInteger, 0},
      {"AnzahlProJahr", ftInteger, 0},
      {"Inaktiv", ftBoolean, 0},
      {"FkDetailTyp", ftSmallint, 0},
      {"FkGleicheArbeitenWie", ftInteger, 0},
      {"FkDispositionsplanOfferte", ftInteger, 0},
      {"FkObjektDispositionsplan", ftInteger, 0},
      {"FkObjektDispositionsplan2", ftInteger, 0},
      {"FkObjektDispositionsplan3", ftInteger, 0},
      {"FkObjektVertragReinigungsgruppe", ftInteger, 0},
      {"FkObjektVertragBodenbelag", ftInteger, 0},
      {"FkFaktorVerschmutzung", ftInteger, 0},
      {"FkFaktorSchwierigkeit", ftInteger, 0},
      {"Betriebswochen", ftSmallint, 0},
      {"FkRaumnutzungsart", ftInteger, 0},
      {"LVNr", ftInteger, 0},
      {"LVTyp", ftSmallint, 0},
      {"FakVA", ftFloat, 0},
      {"FakVF", ftFloat, 0},
      {"FakV", ftFloat, 0},
      {"GFlaeche", ftFloat, 0},
      {"KFlaeche", ftFloat, 0},
      {"KFlaecheTotal", ftFloat, 0},
      {"AufwandMinuten", ftFloat, 0},
      {"JahrMinuten", ftFloat, 0},
      {"JahrTotalMinuten", ftFloat, 0},
      {"JahrTotalBetrag", ftFloat, 0},
      {"JahrTotalMinutenWerktag", ftFloat, 0},
      {"JahrTotalMinutenNacht", ftFloat, 0},
      {"JahrTotalMinutenAbend", ftFloat, 0},
      {"JahrTotalMinutenSamstag", ftFloat, 0},
      {"JahrTotalMinutenSonntag", ftFloat, 0},
      {"JahrTotalBetragWerktag", ftFloat, 0},
      {"JahrTotalBetragNacht", ftFloat, 0},
      {"JahrTotalBetragAbend", ftFloat, 0},
      {"JahrTotalBetragSamstag", ftFloat, 0},
      {"JahrTotalBetragSonntag", ftFloat, 0},
  };
  // Each definition becomes one AddField call. The name is wrapped with QLatin1String, so names
  // must stay plain ASCII-range literals.
  for (const TDef &d : defs)
    ADataSet.AddField(QLatin1String(d.Name), d.Type, d.Size);
}
