#pragma once
// The contract's own variables (tObjektVertragVariable): the names of their
// data types and selection types, and the rule for their IDs. Reports get a
// variable as "variables/" + its lower-case ID, so an ID must be an XML name
// and unique in the contract without regard to case.
//
//   for (const TObjektVariableName &T : ObjektVariableDatentypen()) combo->AddItem(T.Value, T.Text, 0);
//   if (!ObjektVariableIDGueltig(Id, OtherIds)) ... ObjektVariableIDFehler()
#include <QList>
#include <QString>
#include <QStringList>

struct TObjektVariableName
{
  int Value;
  QString Text;
};

// 1 "Text", 2 "Memo", 3 "Zahl", 6 "Kommazahl", 7 "Währung", 4 "Ja/Nein", 5 "Datum".
QList<TObjektVariableName> ObjektVariableDatentypen();
// 0 (none, empty text), 1 "Stundensätze", 2 "Intervalle".
QList<TObjektVariableName> ObjektVariableFunktionen();
// The name of a data type; empty for an unknown one.
QString ObjektVariableDatentypName(int ADatentyp);

constexpr int kObjektVariableIDMax = 20;
// A letter first, then letters, digits, "_", "-", "."; at most 20
// characters; none of AOthers equal without regard to case.
bool ObjektVariableIDGueltig(const QString &AID, const QStringList &AOthers);
QString ObjektVariableIDFehler();
