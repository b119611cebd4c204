#pragma once
// The room book and lookups an import works on, as memory tables; used by
// the import tests and the import's fuzz target, so it needs no test library.
#include "calculation/uImportRaumbuch.h"

namespace ImportTest {

// The room book and the three lookups as memory tables, wired into an import:
// a root node, plans "Täglich" (21) and "Wöchentlich" (22), the floor covering
// "Teppich" (31), the groups "Büro" (41, Nr "1"), "Nasszellen" (42, Nr "02")
// and "Küche" (43, Nr "I007").
struct TRaumbuch
{
  TMemTable Book, Dispo, Belag, RG;
  int NextTreeID = 1;
  TImportRaumbuch Import;

  TRaumbuch()
  {
    for (const char *F : {"treeID", "treeParent", "FkArt", "FkAufwandBerechnungsart", "Position",
                          "FkObjektVertragBodenbelag", "FkObjektDispositionsplan", "FkObjektVertragReinigungsgruppe"})
      Book.AddField(QLatin1String(F), ftInteger);
    Book.AddField(QStringLiteral("Bezeichnung"), ftString, 100);
    Book.AddField(QStringLiteral("Nr"), ftString, 10);
    Book.AddField(QStringLiteral("Flaeche"), ftFloat);
    Book.Open();
    Book.AfterInsert = [this](TDataSet &D) { D.FieldByName(QStringLiteral("treeID")).SetAsInteger(NextTreeID++); };
    Book.Append();
    Book.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("Raumbuch"));
    Book.FieldByName(QStringLiteral("FkArt")).SetAsInteger(0);
    Book.Post();

    Dispo.AddField(QStringLiteral("ObjektDispositionsplanID"), ftAutoInc);
    Dispo.AddField(QStringLiteral("FkObjektVertrag"), ftInteger);
    Dispo.AddField(QStringLiteral("Bezeichnung"), ftString, 50);
    Dispo.AddField(QStringLiteral("Code"), ftString, 5);
    Dispo.Open();
    Dispo.AppendRecord({21, 12, QStringLiteral("Täglich"), QStringLiteral("T")});
    Dispo.AppendRecord({22, 12, QStringLiteral("Wöchentlich"), QStringLiteral("W")});
    Belag.AddField(QStringLiteral("obtID"), ftAutoInc);
    Belag.AddField(QStringLiteral("obtFkBelagstyp"), ftInteger);
    Belag.AddField(QStringLiteral("obtFkObjektVertrag"), ftInteger);
    Belag.AddField(QStringLiteral("obtBezeichnung"), ftString, 50);
    Belag.Open();
    Belag.AppendRecord({31, 1, 12, QStringLiteral("Teppich")});
    RG.AddField(QStringLiteral("orgID"), ftAutoInc);
    RG.AddField(QStringLiteral("orgFkObjektVertrag"), ftInteger);
    RG.AddField(QStringLiteral("orgBezeichnung"), ftString, 100);
    RG.AddField(QStringLiteral("orgNr"), ftString, 10);
    RG.Open();
    RG.AppendRecord({41, 12, QStringLiteral("Büro"), QStringLiteral("1")});
    RG.AppendRecord({42, 12, QStringLiteral("Nasszellen"), QStringLiteral("02")});
    RG.AppendRecord({43, 12, QStringLiteral("Küche"), QStringLiteral("I007")});

    Import.Arbeitspositionen = &Book;
    Import.Dispoplan = &Dispo;
    Import.Bodenbelag = &Belag;
    Import.Reinigungsgruppe = &RG;
    Import.ObjektVertragID = 12;
  }
};

} // namespace ImportTest
