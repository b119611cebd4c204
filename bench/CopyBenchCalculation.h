/*
 * Builds the test calculation as one SQL script. C++ only works out the fan-out and splices it,
 * with the node count, into fixed text; sqlite3 then generates every row itself with recursive
 * common table expressions, so no row data passes through this process. Keys are small consecutive
 * integers starting at 1. References point back to rows inserted earlier in the script, or earlier
 * in the same statement for parents.
 */
#pragma once
// The calculation copy-bench copies, also the database other benchmarks
// work on: contract 1 with a room book of N nodes (a tree of depth 5 whose
// inner nodes are folders), N/10 room additions, scheme results for every
// fifth node, cleaning groups, deployment plans, a service list, documents
// and variables, as one SQL script for the sqlite3 program.
//
//   sqlite3 -batch File < Bench::CalculationSQL(100000)
#include <QByteArray>

namespace Bench {

// The calculation, generated inside sqlite3. Node i's parent is
// (i - 2) / F + 1, so the tree has depth 5 with fan-out F.
inline QByteArray CalculationSQL(int ANodes)
{
  // F starts at 2 and grows until five levels (1 + F + F² + F³ + F⁴ nodes) can hold ANodes. For
  // 100000, F = 17 holds only 88741 nodes and F = 18 holds 111151, so F = 18.
  int F = 2;
  while (1 + F + F * F + F * F * F + F * F * F * F < ANodes)
    ++F;
  // N and Fan are the only spliced parts. The fixed part always makes 3 plans and 5 coverings. It
  // makes 20 cleaning groups with default plan 1 + i % 3, so plans 1 to 3. It makes 10 categories,
  // 100 activities and their full cross product of 2000 service-list rows with all 20 groups. It
  // makes 20 documents: 1 to 5 get NULL parents, because a CASE without ELSE gives NULL, and 6 to
  // 20 hang under 1 + i % 5.
  const QByteArray N = QByteArray::number(ANodes), Fan = QByteArray::number(F);
  // Node 1 is the root, with parent and kind 0. Node i's first child would be (i - 1) * F + 2, so
  // a node gets kind 10 when that child exists and 15 otherwise. With F = 18 and N = 100000, node
  // 2 has children 20 to 37, and node 5600 (first child 100784 > N) is a leaf. Scheme results go
  // to nodes 5, 10, ... and additions to nodes 10, 20, .... Each recursive CTE yields its anchor
  // row 1 and stops at N / 10 or N / 5 by integer division.
  QByteArray S = "BEGIN;\n"
                 "INSERT INTO tPerson (PersonID, FkAnrede, FkAdressformat, Name, LogLocked, FkStandardAdresse, "
                 "HoralisID, LogVersion) VALUES (1000, 1, 1, 'Kunde Bench AG', 0, 0, 1, 1);\n"
                 "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, "
                 "Adresse, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor, ObjektNr, Text) VALUES "
                 "(1, 10, 1, 1000, 1000, 1000, 'Bench', 0, 0, 1, 0, 900, 'Notiz');\n"
                 "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, "
                 "ObjektVertragNr, StundensatzBasis, Wegleitung) VALUES (1, 1, 10, 0, 'B-1', 45.5, 'Eingang');\n"
                 "INSERT INTO tObjektVertragStundensatz (ovsID, ovsFkObjektVertrag, ovsBezeichnung, ovsStundensatz) "
                 "VALUES (1, 1, 'Normal', 38.5), (2, 1, 'Nacht', 45.25);\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) "
                 "INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Bezeichnung, "
                 "Intervall, ProWoche) SELECT i, 1, 'Plan ' || i, 1, i FROM n;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
                 "INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag, obtBezeichnung) "
                 "SELECT i, i, 1, 'Belag ' || i FROM n;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                 "INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgBezeichnung, orgNr, "
                 "orgRichtleistungBelag1, orgRichtleistungBelag1B, orgFkDispositionsplanStandard) "
                 "SELECT i, 1, 'Gruppe ' || i, i, 200 + i, 180.5, 1 + i % 3 FROM n;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                 "INSERT INTO tObjektVertragLVKategorie (olkID, olkFkObjektVertrag, olkBezeichnung, olkSortierung) "
                 "SELECT i, 1, 'Kategorie ' || i, i FROM n;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                 "INSERT INTO tObjektVertragLVTaetigkeit (oltID, oltFkKategorie, oltBezeichnung, oltSortierung) "
                 "SELECT i, 1 + i % 10, 'Tätigkeit ' || i, i FROM n;\n"
                 "INSERT INTO tObjektVertragLV (olvFkTaetigkeit, olvFkReinigungsgruppe, olvFkObjektDispositionsplan, "
                 "olvDispoGruppe, olvQualitaetsstandard) SELECT oltID, orgID, 1 + (oltID + orgID) % 3, 1, 2 "
                 "FROM tObjektVertragLVTaetigkeit, tObjektVertragReinigungsgruppe;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                 "INSERT INTO tObjektVertragPosition (ovpID, ovpFkParent, ovpFkObjektVertrag, ovpBezeichnung, "
                 "ovpSortierung, ovpText) SELECT i, CASE WHEN i > 5 THEN 1 + i % 5 END, 1, 'Dokument ' || i, i, "
                 "'Text' || char(13, 10) || i FROM n;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                 "INSERT INTO tObjektVertragVariable (ovvID, ovvKurz, ovvDatentyp, ovvValueDouble, ovvFkObjektVertrag) "
                 "SELECT i, 'V' || i, 2, i * 1.5, 1 FROM n;\n"
                 "INSERT INTO tObjektVertragBerechnungsschema (obsID, obsName, obsFkObjektVertrag, obsStandardSchema) "
                 "VALUES (1, 'Standard', 1, 1), (2, 'Variante', 1, 0);\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                 "INSERT INTO tObjektVertragBerechnungsschemaPos (obspID, obspPosition, obspBezeichnung, "
                 "obspFkBerechnungsschema, obspEinzelpreis) SELECT i, i, 'Position ' || i, 1 + i % 2, i * 0.25 FROM n;\n"
                 "INSERT INTO tObjektVertragRaumZusatzTyp (orztID, orztFkObjektVertrag, orztFkArt, orztBezeichnung, "
                 "orztBerechnung, orztFkStundensatz) VALUES (1, 1, 0, 'Abfall', 11, 1), (2, 1, 0, 'Glas', 11, 2);\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + N + ") "
                 "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung, "
                 "Position, FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, "
                 "NachAufwand, NachBedarf, NachBestellung, wMo, wDi, wMi, wDo, wFr, Flaeche, Text, Stundensatz, "
                 "TotalBetrag, RichtleistungFlaecheProStd, JahrMinuten, JahrTotalMinuten, JahrTotalBetrag, "
                 "FkObjektDispositionsplan, FkObjektVertragBodenbelag, FkObjektVertragReinigungsgruppe, Nr, "
                 "Gruppierung1) SELECT i, 1, CASE WHEN i = 1 THEN 0 ELSE (i - 2) / " + Fan + " + 1 END, "
                 "CASE WHEN i = 1 THEN 0 WHEN (i - 1) * " + Fan + " + 2 <= " + N + " THEN 10 ELSE 15 END, "
                 "'Raum ' || i, i, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 10 + i % 90, 'Bemerkung zum Raum', 45.5, "
                 "i * 0.75, 250, 3125, 3125, 2369.79, 1 + i % 3, 1 + i % 5, 1 + i % 20, 'R' || i, i % 7 FROM n;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + N + " / 10) "
                 "INSERT INTO tObjektVertragRaumZusatz (orzID, orzFkArbeitsposition, orzFkObjektVertrag, orzFkTyp, "
                 "orzText, orzMenge, orzEinzelpreis, orzFkIntervall) SELECT i, i * 10, 1, 1 + i % 2, 'Zusatz', 2, "
                 "1.25, 0 FROM n;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + N + " / 5) "
                 "INSERT INTO tArbeitspositionBerechnung (apbID, apbFkArbeitsposition, "
                 "apbFkObjektVertragBerechnungsschemaPos, apbAufwandStdJahr, apbBetragJahr) SELECT i, i * 5, "
                 "1 + i % 20, i * 0.5, i * 1.25 FROM n;\n"
                 "COMMIT;\n";
  // With the counts above, N = 100000 gives 100000 nodes, 10000 additions and 20000 scheme
  // results, all between one BEGIN and COMMIT.
  return S;
}

} // namespace Bench
