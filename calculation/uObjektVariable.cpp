/*
 * Supplies the translated value and name lists for a contract variable's data types and selection
 * functions, looks a type's name up by its value, and checks a proposed variable ID against the
 * character rules and the contract's other IDs. The texts are translated in the "TDlgVariable"
 * context, so they share that dialog's translation entries.
 */
#include "calculation/uObjektVariable.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TDlgVariable", AText); }

bool IsLetter(QChar C) { return C.isLetter(); }

} // namespace

QList<TObjektVariableName> ObjektVariableDatentypen()
{
  // The list order is the display order, so the values are not ascending; to find a name by value,
  // search the list as ObjektVariableDatentypName does, not by index.
  return {{1, Tr("Text")},      {2, Tr("Memo")},    {3, Tr("Zahl")}, {6, Tr("Kommazahl")},
          {7, Tr("Währung")}, {4, Tr("Ja/Nein")}, {5, Tr("Datum")}};
}

QList<TObjektVariableName> ObjektVariableFunktionen()
{
  return {{0, QString()}, {1, Tr("Stundensätze")}, {2, Tr("Intervalle")}};
}

QString ObjektVariableDatentypName(int ADatentyp)
{
  for (const TObjektVariableName &T : ObjektVariableDatentypen())
    if (T.Value == ADatentyp)
      return T.Text;
  return QString();
}

bool ObjektVariableIDGueltig(const QString &AID, const QStringList &AOthers)
{
  // Examples: "1abc" fails on its first character, "a b" fails on the space inside the loop, and
  // "Abc" fails when AOthers holds "abc".
  if (AID.isEmpty() || AID.size() > kObjektVariableIDMax || !IsLetter(AID.at(0)))
    return false;
  for (QChar C : AID)
    if (!C.isLetter() && !C.isDigit() && C != QLatin1Char('_') && C != QLatin1Char('-') && C != QLatin1Char('.'))
      return false;
  for (const QString &Other : AOthers)
    if (Other.compare(AID, Qt::CaseInsensitive) == 0)
      return false;
  return true;
}

QString ObjektVariableIDFehler()
{
  return Tr("Bitte geben Sie eine eindeutige ID an (zuerst ein Buchstabe, dann Buchstaben, Ziffern, _ - .).");
}
