#pragma once
// What a copied calculation must agree on with its source, judged by
// sqlite3 with the source attached as "s": the rows of every child table
// (the columns a copy keeps), what every reference resolves to, and the
// two trees as paths of names.
//
//   const QStringList Diff = CalcCompare::Differences(SourceFile, 12, DestinationFile, Contract);
//   QVERIFY2(Diff.isEmpty(), qPrintable(Diff.join('\n')));
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace CalcCompare {

// One table of a calculation: which rows belong to contract {c} in schema
// {s} (alias {a}), and the columns a copy may change.
struct TCalcTable
{
  QString Name;
  QString Rows;
  QStringList Changed;
};

inline const std::vector<TCalcTable> &ChildTables()
{
  static const std::vector<TCalcTable> Tables = {
      {"tObjektVertragStundensatz", "{a}.ovsFkObjektVertrag = {c}", {"ovsID", "ovsFkObjektVertrag"}},
      {"tObjektVertragRaumnutzungsplan", "{a}.rnpFkObjektVertrag = {c}", {"rnpID", "rnpFkObjektVertrag"}},
      {"tObjektDispositionsplan",
       "{a}.FkObjektVertrag = {c}",
       {"ObjektDispositionsplanID", "FkObjektVertrag", "FkObjektleistungserbringer"}},
      {"tObjektLeistungserbringer", "{a}.FkObjektVertrag = {c}", {"ObjektLeistungserbringerID", "FkObjektVertrag"}},
      {"tObjektVertragBodenbelag", "{a}.obtFkObjektVertrag = {c}", {"obtID", "obtFkObjektVertrag"}},
      {"tObjektVertragRessource", "{a}.resFkObjektVertrag = {c}", {"resID", "resFkObjektVertrag"}},
      {"tObjektVertragRessourcePosition",
       "{a}.respFkRessource IN (SELECT resID FROM {s}.tObjektVertragRessource WHERE resFkObjektVertrag = {c})",
       {"respID", "respFkRessource", "respFkPositionRessource", "respFkLieferant"}},
      {"tObjektVertragLVKategorie", "{a}.olkFkObjektVertrag = {c}", {"olkID", "olkFkObjektVertrag"}},
      {"tObjektVertragLVTaetigkeit",
       "{a}.oltFkKategorie IN (SELECT olkID FROM {s}.tObjektVertragLVKategorie WHERE olkFkObjektVertrag = {c})",
       {"oltID", "oltFkKategorie", "oltFkMaterialRessource"}},
      {"tObjektVertragPosition", "{a}.ovpFkObjektVertrag = {c}", {"ovpID", "ovpFkObjektVertrag", "ovpFkParent"}},
      {"tObjektVertragReinigungsgruppe",
       "{a}.orgFkObjektVertrag = {c}",
       {"orgID", "orgFkObjektVertrag", "orgFkDispositionsplanStandard"}},
      {"tObjektVertragLV",
       "{a}.olvFkReinigungsgruppe IN (SELECT orgID FROM {s}.tObjektVertragReinigungsgruppe WHERE "
       "orgFkObjektVertrag = {c})",
       {"olvFkTaetigkeit", "olvFkReinigungsgruppe", "olvFkObjektDispositionsplan", "olvFkObjektDispositionsplanKR",
        "olvFkMaterialRessource"}},
      {"tArbeitsposition",
       "{a}.FkObjektvertrag = {c}",
       {"ArbeitspositionID", "FkObjektvertrag", "FkOrdner", "FkObjektDispositionsplan", "FkObjektDispositionsplan2",
        "FkObjektDispositionsplan3", "FkObjektLeistungserbringer", "FkObjektVertragBodenbelag",
        "FkObjektVertragReinigungsgruppe", "FkGleicheArbeitenWie", "FkStundensatz", "FkRaumnutzungsplan"}},
      {"tObjektVertragRaumZusatzTyp",
       "{a}.orztFkObjektVertrag = {c}",
       {"orztID", "orztFkObjektVertrag", "orztFkStundensatz", "orztFkIntervall"}},
      {"tObjektVertragRaumZusatz",
       "{a}.orzFkObjektVertrag = {c}",
       {"orzID", "orzFkObjektVertrag", "orzFkArbeitsposition", "orzFkTyp", "orzFkIntervall"}},
      {"tObjektVertragVariable", "{a}.ovvFkObjektVertrag = {c}", {"ovvID", "ovvFkObjektVertrag"}},
      {"tObjektVertragBerechnungsschema", "{a}.obsFkObjektVertrag = {c}", {"obsID", "obsFkObjektVertrag"}},
      {"tObjektVertragBerechnungsschemaPos",
       "{a}.obspFkBerechnungsschema IN (SELECT obsID FROM {s}.tObjektVertragBerechnungsschema WHERE "
       "obsFkObjektVertrag = {c})",
       {"obspID", "obspFkBerechnungsschema", "obspFkIntervall", "obspFkStundensatz", "obspBasisID"}},
      {"tArbeitspositionBerechnung",
       "{a}.apbFkArbeitsposition IN (SELECT ArbeitspositionID FROM {s}.tArbeitsposition WHERE FkObjektvertrag = {c})",
       {"apbID", "apbFkArbeitsposition", "apbFkObjektVertragBerechnungsschemaPos"}},
  };
  return Tables;
}

inline const TCalcTable &Table(const QString &AName)
{
  for (const TCalcTable &T : ChildTables())
    if (T.Name == AName)
      return T;
  qFatal("unknown table");
}

inline QString RowsOf(const TCalcTable &ATable, const QString &ASchema, int AContract, const QString &AAlias = QString())
{
  QString Where = ATable.Rows;
  return Where.replace(QStringLiteral("{a}"), AAlias.isEmpty() ? ASchema + QLatin1Char('.') + ATable.Name : AAlias)
      .replace(QStringLiteral("{s}"), ASchema)
      .replace(QStringLiteral("{c}"), QString::number(AContract));
}

// A reference and the column whose content the referenced row must show.
// Codes: values of 0 and below name no row and stand for themselves. When:
// the column holds a key only in rows where this condition on "t" holds;
// in other rows its value stands for itself.
struct TReference
{
  QString Table, Field, RefTable, RefKey, Content;
  bool Codes = false;
  QString When = QString();
};

inline const std::vector<TReference> &References()
{
  static const std::vector<TReference> Refs = {
      {"tObjektVertragRessourcePosition", "respFkRessource", "tObjektVertragRessource", "resID", "resBezeichnung"},
      {"tObjektVertragRessourcePosition", "respFkPositionRessource", "tObjektVertragRessource", "resID",
       "resBezeichnung"},
      {"tObjektVertragLVTaetigkeit", "oltFkKategorie", "tObjektVertragLVKategorie", "olkID", "olkBezeichnung"},
      {"tObjektVertragLVTaetigkeit", "oltFkMaterialRessource", "tObjektVertragRessource", "resID", "resBezeichnung"},
      {"tObjektVertragPosition", "ovpFkParent", "tObjektVertragPosition", "ovpID", "ovpBezeichnung"},
      {"tObjektVertragReinigungsgruppe", "orgFkDispositionsplanStandard", "tObjektDispositionsplan",
       "ObjektDispositionsplanID", "Bezeichnung"},
      {"tObjektDispositionsplan", "FkObjektleistungserbringer", "tObjektLeistungserbringer",
       "ObjektLeistungserbringerID", "Bezeichnung", true},
      {"tObjektVertragLV", "olvFkTaetigkeit", "tObjektVertragLVTaetigkeit", "oltID", "oltBezeichnung"},
      {"tObjektVertragLV", "olvFkReinigungsgruppe", "tObjektVertragReinigungsgruppe", "orgID", "orgBezeichnung"},
      {"tObjektVertragLV", "olvFkObjektDispositionsplan", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tObjektVertragLV", "olvFkObjektDispositionsplanKR", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tObjektVertragLV", "olvFkMaterialRessource", "tObjektVertragRessource", "resID", "resBezeichnung"},
      {"tArbeitsposition", "FkOrdner", "tArbeitsposition", "ArbeitspositionID", "Bezeichnung"},
      {"tArbeitsposition", "FkObjektDispositionsplan", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tArbeitsposition", "FkObjektDispositionsplan2", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tArbeitsposition", "FkObjektDispositionsplan3", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung"},
      {"tArbeitsposition", "FkGleicheArbeitenWie", "tArbeitsposition", "ArbeitspositionID", "Bezeichnung", true},
      {"tArbeitsposition", "FkStundensatz", "tObjektVertragStundensatz", "ovsID", "ovsBezeichnung", true},
      {"tArbeitsposition", "FkRaumnutzungsplan", "tObjektVertragRaumnutzungsplan", "rnpID", "rnpBezeichnung", true},
      {"tArbeitsposition", "FkObjektLeistungserbringer", "tObjektLeistungserbringer", "ObjektLeistungserbringerID",
       "Bezeichnung"},
      {"tArbeitsposition", "FkObjektVertragBodenbelag", "tObjektVertragBodenbelag", "obtID", "obtBezeichnung"},
      {"tArbeitsposition", "FkObjektVertragReinigungsgruppe", "tObjektVertragReinigungsgruppe", "orgID",
       "orgBezeichnung"},
      {"tObjektVertragRaumZusatzTyp", "orztFkStundensatz", "tObjektVertragStundensatz", "ovsID", "ovsBezeichnung"},
      {"tObjektVertragRaumZusatzTyp", "orztFkIntervall", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung", true},
      {"tObjektVertragRaumZusatz", "orzFkArbeitsposition", "tArbeitsposition", "ArbeitspositionID", "Bezeichnung"},
      {"tObjektVertragRaumZusatz", "orzFkTyp", "tObjektVertragRaumZusatzTyp", "orztID", "orztBezeichnung"},
      {"tObjektVertragRaumZusatz", "orzFkIntervall", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung", true},
      {"tObjektVertragBerechnungsschemaPos", "obspFkBerechnungsschema", "tObjektVertragBerechnungsschema", "obsID",
       "obsName"},
      {"tObjektVertragBerechnungsschemaPos", "obspFkIntervall", "tObjektDispositionsplan", "ObjektDispositionsplanID",
       "Bezeichnung", true},
      {"tObjektVertragBerechnungsschemaPos", "obspFkStundensatz", "tObjektVertragStundensatz", "ovsID",
       "ovsBezeichnung", true},
      // Basis type 4 counts the additions of one type; the other types keep a kind or a number there.
      {"tObjektVertragBerechnungsschemaPos", "obspBasisID", "tObjektVertragRaumZusatzTyp", "orztID",
       "orztBezeichnung", true, "t.obspBasisTyp = 4"},
      {"tArbeitspositionBerechnung", "apbFkArbeitsposition", "tArbeitsposition", "ArbeitspositionID", "Bezeichnung"},
      {"tArbeitspositionBerechnung", "apbFkObjektVertragBerechnungsschemaPos", "tObjektVertragBerechnungsschemaPos",
       "obspID", "obspBezeichnung"},
  };
  return Refs;
}

// The value of a reference that stands for itself (a code, or a column
// that holds no key in that row) as "value <v>"; empty when none does.
inline QString LiteralCase(const TReference &ARef)
{
  QStringList Literal;
  if (!ARef.When.isEmpty())
    Literal << QStringLiteral("NOT (%1)").arg(ARef.When);
  if (ARef.Codes)
    Literal << QStringLiteral("t.%1 <= 0").arg(ARef.Field);
  return Literal.isEmpty() ? QString()
                           : QStringLiteral("WHEN %1 THEN 'value ' || t.%2 ")
                                 .arg(Literal.join(QStringLiteral(" OR ")), ARef.Field);
}

// What a reference of contract AContract's rows resolves to within the
// same calculation, one row each as "resolved": the referenced row's
// content, "NULL", "value <v>" for a value that stands for itself, or
// "outside" for a value that names no row of that calculation.
inline QString ResolvedSelect(const TReference &ARef, const QString &ASchema, int AContract)
{
  return QStringLiteral("SELECT CASE WHEN t.%1 IS NULL THEN 'NULL' %9WHEN r.%2 IS NULL THEN 'outside' ELSE r.%3 END "
                        "AS resolved FROM %4.%5 t LEFT JOIN %4.%6 r ON r.%2 = t.%1 AND %7 WHERE %8")
      .arg(ARef.Field, ARef.RefKey, ARef.Content, ASchema, ARef.Table, ARef.RefTable,
           RowsOf(Table(ARef.RefTable), ASchema, AContract, QStringLiteral("r")),
           RowsOf(Table(ARef.Table), ASchema, AContract, QStringLiteral("t")), LiteralCase(ARef));
}

inline QString ResolvedSQL(const TReference &ARef, const QString &ASchema, int AContract)
{
  return ResolvedSelect(ARef, ASchema, AContract) + QStringLiteral(" ORDER BY 1;");
}

// The references of contract AContract's rows in AFile (of the tables
// ATables, of all without) that name a row outside that calculation (of
// another contract, or none at all), as "table.column: count"; empty when
// every reference stays inside, is Null or stands for itself.
inline QStringList OutsideReferences(const QString &AFile, int AContract, const QStringList &ATables = {})
{
  QString Script;
  for (const TReference &R : References())
    if (ATables.isEmpty() || ATables.contains(R.Table))
      Script += QStringLiteral("SELECT '%1.%2: ' || COUNT(*) FROM (%3) WHERE resolved = 'outside' HAVING COUNT(*) > 0;\n")
                    .arg(R.Table, R.Field, ResolvedSelect(R, QStringLiteral("main"), AContract));
  const QString Out = SQLiteTest::Sqlite3Script(AFile, Script);
  return Out.isEmpty() ? QStringList() : Out.split(u'\n');
}

// The nodes of a tree as paths of names from their roots (a root is a
// node whose parent is not in the calculation).
inline QString TreeSQL(const QString &ATable, const QString &AKey, const QString &AParent, const QString &AName,
                const QString &AContractField, const QString &ASchema, int AContract)
{
  return QStringLiteral("WITH RECURSIVE p(id, path) AS (SELECT %2, %4 FROM %6.%1 WHERE %5 = %7 AND (%3 IS NULL OR %3 "
                        "NOT IN (SELECT %2 FROM %6.%1 WHERE %5 = %7)) UNION ALL SELECT c.%2, p.path || '/' || c.%4 "
                        "FROM %6.%1 c JOIN p ON c.%3 = p.id WHERE c.%5 = %7) SELECT path FROM p ORDER BY path;")
      .arg(ATable, AKey, AParent, AName, AContractField, ASchema)
      .arg(AContract);
}


// sqlite3 on ADestinationFile with ASourceFile attached as "s".
inline QString Judge(const QString &ASourceFile, const QString &ADestinationFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(ADestinationFile, QStringLiteral("ATTACH '%1' AS s;\n").arg(ASourceFile) + ASQL);
}

// Rows of ATable in both files agree on every column but AChanged: EXCEPT
// both ways, same counts. Empty when they agree, else what differs.
inline QString TableDifferences(const QString &ASourceFile, const QString &ADestinationFile, const QString &ATable,
                                const QString &ASourceRows, const QString &ADestinationRows, const QStringList &AChanged)
{
  const QStringList All =
      SQLiteTest::Sqlite3Script(ASourceFile, QStringLiteral("SELECT name FROM pragma_table_info('%1');").arg(ATable))
          .split(u'\n');
  QStringList Kept;
  for (const QString &C : All)
    if (!AChanged.contains(C, Qt::CaseInsensitive))
      Kept << QLatin1Char('"') + C + QLatin1Char('"');
  const QString Cols = Kept.join(QLatin1Char(','));
  const QString Src = QStringLiteral("SELECT %1 FROM s.%2 WHERE %3").arg(Cols, ATable, ASourceRows);
  const QString Dst = QStringLiteral("SELECT %1 FROM main.%2 WHERE %3").arg(Cols, ATable, ADestinationRows);
  auto judge = [&](const QString &ASQL) { return Judge(ASourceFile, ADestinationFile, ASQL); };
  const QString Missing = judge(QStringLiteral("%1 EXCEPT %2;").arg(Src, Dst));
  const QString Extra = judge(QStringLiteral("%2 EXCEPT %1;").arg(Src, Dst));
  if (!Missing.isEmpty() || !Extra.isEmpty())
    return ATable + QStringLiteral(": not copied: ") + Missing + QStringLiteral(" / not in the source: ") + Extra;
  const QString CountSrc = judge(QStringLiteral("SELECT COUNT(*) FROM (%1);").arg(Src));
  const QString CountDst = judge(QStringLiteral("SELECT COUNT(*) FROM (%1);").arg(Dst));
  if (CountSrc != CountDst)
    return ATable + QStringLiteral(": %1 rows, the source has %2").arg(CountDst, CountSrc);
  return QString();
}

// Every child table, every reference and both trees of contract AContract
// in ADestinationFile against contract ASource of ASourceFile; empty when
// they agree.
inline QStringList Differences(const QString &ASourceFile, int ASource, const QString &ADestinationFile, int AContract)
{
  QStringList Diff;
  auto judge = [&](const QString &ASQL) { return Judge(ASourceFile, ADestinationFile, ASQL); };
  for (const TCalcTable &T : ChildTables()) {
    const QString D = TableDifferences(ASourceFile, ADestinationFile, T.Name, RowsOf(T, QStringLiteral("s"), ASource),
                                       RowsOf(T, QStringLiteral("main"), AContract), T.Changed);
    if (!D.isEmpty())
      Diff << D;
  }
  for (const TReference &R : References()) {
    // A parent outside the copied rows (the room book's root has 0) becomes Null.
    QStringList Expected = judge(ResolvedSQL(R, QStringLiteral("s"), ASource))
                               .replace(QStringLiteral("outside"), QStringLiteral("NULL"))
                               .split(u'\n');
    Expected.sort();
    QStringList Got = judge(ResolvedSQL(R, QStringLiteral("main"), AContract)).split(u'\n');
    Got.sort();
    if (Got != Expected)
      Diff << R.Table + u'.' + R.Field + QStringLiteral(": ") + Got.join(u',') + QStringLiteral(" / ") +
                  Expected.join(u',');
  }
  const struct { const char *Table, *Key, *Parent, *Name, *Contract; } Trees[] = {
      {"tArbeitsposition", "ArbeitspositionID", "FkOrdner", "Bezeichnung", "FkObjektvertrag"},
      {"tObjektVertragPosition", "ovpID", "ovpFkParent", "ovpBezeichnung", "ovpFkObjektVertrag"}};
  for (const auto &T : Trees) {
    const QString Got = judge(TreeSQL(T.Table, T.Key, T.Parent, T.Name, T.Contract, QStringLiteral("main"), AContract));
    const QString Expected = judge(TreeSQL(T.Table, T.Key, T.Parent, T.Name, T.Contract, QStringLiteral("s"), ASource));
    if (Got != Expected)
      Diff << QString::fromLatin1(T.Table) + QStringLiteral(" tree: ") + Got + QStringLiteral(" / ") + Expected;
  }
  return Diff;
}

// The calculation itself: contract, site and customer, rows as ChildTables.
inline const std::vector<TCalcTable> &TopTables()
{
  static const std::vector<TCalcTable> Tables = {
      {"tPerson",
       "{a}.PersonID = (SELECT FkVerwaltung FROM {s}.tObjekt WHERE ObjektID = (SELECT FkObjekt FROM "
       "{s}.tObjektVertrag WHERE ObjektVertragID = {c}))",
       {"PersonID"}},
      {"tObjekt", "{a}.ObjektID = (SELECT FkObjekt FROM {s}.tObjektVertrag WHERE ObjektVertragID = {c})", {"ObjektID"}},
      {"tObjektVertrag", "{a}.ObjektVertragID = {c}", {"ObjektVertragID"}},
  };
  return Tables;
}

// Two copies of one calculation - contract AContractA in AFileA, AContractB
// in AFileB - agree row for row in every table on every column, keys
// mapped: a row of A stands for the row of B with the same values outside
// its key and references (rows alike among themselves in key order), and a
// reference to a copied row is compared as the key it maps to (codes, Null
// and rows outside the copy as they are). The change log and
// GID, which the record logic writes at the moment of the copy, are left
// out. Empty when they agree, else the rows found in one copy only. With
// ASameKeys the keys and references are compared as they stand: two copies
// into equal databases that number their rows alike.
inline QString CopyDifferences(const QString &AFileA, int AContractA, const QString &AFileB, int AContractB,
                               bool ASameKeys = false)
{
  std::vector<TCalcTable> Tables = TopTables();
  Tables.insert(Tables.end(), ChildTables().cbegin(), ChildTables().cend());
  // Column -> table it names, besides References().
  QHash<QString, QString> Refs;
  for (const TReference &R : References())
    Refs.insert(R.Table + u'.' + R.Field.toLower(), R.RefTable);
  for (const TCalcTable &T : ChildTables())
    for (const QString &C : T.Changed)
      if (C.endsWith(QLatin1String("FkObjektVertrag"), Qt::CaseInsensitive))
        Refs.insert(T.Name + u'.' + C.toLower(), QStringLiteral("tObjektVertrag"));
  Refs.insert(QStringLiteral("tObjektVertrag.fkobjekt"), QStringLiteral("tObjekt"));
  for (const char *F : {"fkverwaltung", "fkverwalter", "fksachbearbeiter"})
    Refs.insert(QStringLiteral("tObjekt.") + QLatin1String(F), QStringLiteral("tPerson"));
  const QStringList Unstable = {"logcreate", "logcreatedate", "logedit", "logeditdate", "gid", "logversion"};

  QString Maps, Compare;
  for (const TCalcTable &T : Tables) {
    const QString RowsA = RowsOf(T, QStringLiteral("main"), AContractA, QStringLiteral("t"));
    const QString RowsB = RowsOf(T, QStringLiteral("b"), AContractB, QStringLiteral("t"));
    const QString Key = SQLiteTest::Sqlite3Script(
        AFileA, QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk = 1 AND (SELECT COUNT(*) FROM "
                               "pragma_table_info('%1') WHERE pk > 0) = 1;")
                    .arg(T.Name));
    QStringList ColsA, ColsB, Content;
    const QStringList All =
        SQLiteTest::Sqlite3Script(AFileA, QStringLiteral("SELECT name FROM pragma_table_info('%1');").arg(T.Name))
            .split(u'\n');
    for (const QString &C : All) {
      if (Unstable.contains(C.toLower()))
        continue;
      const QString Col = QStringLiteral("t.\"%1\"").arg(C);
      ColsB << Col;
      if (ASameKeys)
        ColsA << Col;
      else if (C.compare(Key, Qt::CaseInsensitive) == 0)
        ColsA << QStringLiteral("(SELECT kb FROM \"m_%1\" WHERE ka = %2)").arg(T.Name, Col);
      else if (const QString Ref = Refs.value(T.Name + u'.' + C.toLower()); !Ref.isEmpty())
        ColsA << QStringLiteral("COALESCE((SELECT kb FROM \"m_%1\" WHERE ka = %2), %2)").arg(Ref, Col);
      else {
        ColsA << Col;
        Content << QStringLiteral("\"%1\"").arg(C);
      }
    }
    if (!Key.isEmpty() && !ASameKeys) {
      QStringList Same;
      for (const QString &C : Content)
        Same << QStringLiteral("a.%1 IS b2.%1").arg(C);
      const QString Ranked = QStringLiteral("SELECT t.%1 AS k, ROW_NUMBER() OVER (PARTITION BY %2 ORDER BY t.%1) AS r, "
                                            "%2 FROM %3.%4 t WHERE %5");
      Maps += QStringLiteral("CREATE TEMP TABLE \"m_%1\" AS SELECT a.k AS ka, b2.k AS kb FROM (%2) a JOIN (%3) b2 ON "
                             "a.r = b2.r AND %4;\n")
                  .arg(T.Name, Ranked.arg(Key, Content.join(u','), QStringLiteral("main"), T.Name, RowsA),
                       Ranked.arg(Key, Content.join(u','), QStringLiteral("b"), T.Name, RowsB),
                       Same.join(QStringLiteral(" AND ")));
    }
    const QString A = QStringLiteral("SELECT %1 FROM main.%2 t WHERE %3").arg(ColsA.join(u','), T.Name, RowsA);
    const QString B = QStringLiteral("SELECT %1 FROM b.%2 t WHERE %3").arg(ColsB.join(u','), T.Name, RowsB);
    Compare += QStringLiteral("SELECT '%1 only in A:', * FROM (%2 EXCEPT %3);\n"
                              "SELECT '%1 only in B:', * FROM (%3 EXCEPT %2);\n"
                              "SELECT '%1 rows:', (SELECT COUNT(*) FROM (%2)), (SELECT COUNT(*) FROM (%3)) WHERE "
                              "(SELECT COUNT(*) FROM (%2)) <> (SELECT COUNT(*) FROM (%3));\n")
                   .arg(T.Name, A, B);
  }
  return SQLiteTest::Sqlite3Script(AFileA, QStringLiteral("ATTACH '%1' AS b;\n").arg(AFileB) + Maps + Compare);
}

} // namespace CalcCompare
