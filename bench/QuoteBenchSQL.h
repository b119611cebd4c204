#pragma once
// The contract of quote-bench and roombook-bench --command: contract 1 with
// a room book of N nodes (a root, buildings of up to 50 rooms of 40 m² with
// a plan, a cleaning group and a floor covering), as SQL for sqlite3.
#include <QByteArray>
#include <QString>

namespace Bench {

// The contract's rows as SQL, in one transaction.
inline QByteArray QuoteSQL(int ANodes)
{
  QByteArray S;
  S.reserve(ANodes * 200);
  S += "BEGIN;\n"
       "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, Adresse, "
       "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor) VALUES (1, 10, 1, 0, 0, 0, 'Bench', 0, 0, 1, 0);\n"
       "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr, "
       "StundensatzBasis, Betriebswochen) VALUES (1, 1, 10, 0, 'B-1', 45.5, 48);\n"
       "INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Intervall, ProWoche, "
       "AnzahlWerktage, AnzahlGesamt) VALUES (1, 1, 1, 5, 5, 5);\n"
       "INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgRichtleistungBelag1) "
       "VALUES (1, 1, 250);\n"
       "INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag) VALUES (1, 1, 1);\n";
  const QByteArray Head = "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, "
                          "Bezeichnung, FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, "
                          "Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo, Flaeche, "
                          "FkObjektDispositionsplan, FkObjektVertragReinigungsgruppe, FkObjektVertragBodenbelag) "
                          "VALUES ";
  int Building = 0;
  for (int Id = 1; Id <= ANodes; ++Id) {
    S += Head;
    if (Id == 1)
      S += "(1, 1, 0, 0, 'Raumbuch', -1, 0, 0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, NULL);\n";
    else if ((Id - 2) % 51 == 0) {
      Building = Id;
      S += "(" + QByteArray::number(Id) + ", 1, 1, 10, 'Gebäude " + QByteArray::number(Id) +
           "', -1, 0, 0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, NULL);\n";
    } else
      S += "(" + QByteArray::number(Id) + ", 1, " + QByteArray::number(Building) + ", 15, 'Raum " +
           QByteArray::number(Id) + "', 0, 0, 0, 0, " + QByteArray::number(Id - Building) +
           ", 0, 0, 0, 0, 40, 1, 1, 1);\n";
  }
  S += "COMMIT;\n";
  return S;
}

} // namespace Bench
