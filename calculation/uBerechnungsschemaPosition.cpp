/*
 * Provides what the position dialogs and options page need without a window: translated basis-type
 * items, the dependent basis lists and their defaults per basis type, the SQL for the
 * addition-type and interval lists, the order of position types, check-box bit conversions and new
 * position numbers. The functions share no state, and each call builds a new value whose texts are
 * translated at that moment.
 */
#include "calculation/uBerechnungsschemaPosition.h"

#include "platform/data/dataSet.h"

#include <QCoreApplication>

namespace {

// Translates in the dialog's context, so these texts share that dialog's translations.
QString Tr(const char *AText) { return QCoreApplication::translate("TDlgBerechnungsschemaPosition", AText); }

} // namespace

QList<TBasisItem> BerechnungsschemaBasisTypen()
{
  const QString Raumbuch = Tr("Raumbuch") + QStringLiteral(" - ");
  // The items are offered in the order 1, 2, 4, 3, 10, not in ascending order of type.
  return {{1, Raumbuch + Tr("Aufwand") + QStringLiteral("(") + Tr("Std/Jahr") + QStringLiteral(")")},
          {2, Raumbuch + Tr("Fläche")},
          {4, Raumbuch + Tr("Raumeigenschaft")},
          {3, Raumbuch + Tr("Raumeigenschaftart")},
          {10, Tr("Berechnungsschema") + QStringLiteral(" - ") + Tr("Variable")}};
}

TBasisListe BerechnungsschemaBasisListe(int ABasisTyp)
{
  TBasisListe L;
  // Area and unknown types fall to default and get an empty list with nothing enabled and no
  // BasisID or BasisParam.
  switch (ABasisTyp) {
  case bsbtAufwand:
    L.Basis2 = {{1, Tr("Gesamt")}, {2, Tr("Werktags")}, {5, Tr("Samstag")}, {6, Tr("Sonntag")}};
    L.Basis2Enabled = true;
    L.BasisID = 1;
    break;
  case bsbtRaumeigenschaftart: {
    const QString Zusatz = Tr("Zusatzarbeit") + QLatin1Char(' ');
    // The leading null item lets the user pick no addition kind.
    L.Basis2 = {{QVariant(), QString()},
                {100, Zusatz + Tr("Reinigung")},
                {110, Zusatz + Tr("Administration")},
                {900, Tr("Diverses")},
                {200, Tr("Fenster")},
                {210, Tr("Storen")},
                {220, Tr("Lampen")},
                {230, Tr("Vorhang")},
                {240, Tr("Nasszellen")}};
    L.Basis2Enabled = true;
    L.Basis3 = {{1, Tr("Summiert")}};
    L.Basis3Enabled = true;
    L.BasisParam = 1;
    break;
  }
  case bsbtRaumeigenschaft:
    L.Basis2 = {{QVariant(), QString()}};
    L.Basis2Enabled = true;
    L.ZusatzTypen = true;
    break;
  case bsbtVariable: {
    const QString Summe = Tr("Gesamtsumme") + QLatin1Char(' ');
    L.Basis2 = {{1, Summe + Tr("vor Gruppe")}, {2, Summe + Tr("vor Position")}, {20, Tr("letzte Position")}};
    L.Basis2Enabled = true;
    break;
  }
  default:
    break;
  }
  return L;
}

QString BerechnungsschemaZusatzTypSQL()
{
  return QStringLiteral("SELECT * FROM tObjektVertragRaumZusatzTyp WHERE orztFkObjektVertrag = ? ORDER BY orztBezeichnung");
}

QString BerechnungsschemaIntervallSQL()
{
  return QStringLiteral("SELECT ObjektDispositionsplanID, Bezeichnung FROM tObjektDispositionsplan "
                        "WHERE FkObjektVertrag = ? ORDER BY Bezeichnung");
}

QList<int> BerechnungsschemaDialogTypen() { return {1, 2, 3, 20, 29, 31, 13, 12, 11}; }

QList<int> BerechnungsschemaSpaltenTypen() { return {1, 11, 2, 12, 3, 13, 20, 29, 31}; }

int BerechnungsschemaBits(const QList<bool> &AChecked)
{
  int Bits = 0;
  // Box i sets bit 2^i, so {true, false, true} gives 1 | 4 = 5.
  for (qsizetype i = 0; i < AChecked.size(); ++i)
    if (AChecked.at(i))
      Bits |= 1 << i;
  return Bits;
}

QList<bool> BerechnungsschemaChecked(int ABits, int ACount)
{
  QList<bool> Result;
  // Each bit is read back independently, so ABits 5 with ACount 2 gives {true, false}.
  for (int i = 0; i < ACount; ++i)
    Result << ((ABits & (1 << i)) != 0);
  return Result;
}

// The basis bit (1) and the unit-price bit (32) do not count, so 33 gives false.
bool BerechnungsschemaEditorCanShow(int AFelderBerechnen) { return (AFelderBerechnen & (2 | 4 | 8 | 16)) != 0; }

bool BerechnungsschemaEditorCanShow(const TDataSet *ADataset)
{
  if (!ADataset || !ADataset->Active() || ADataset->IsEmpty())
    return false;
  const TField *F = ADataset->FindField(QStringLiteral("obspFelderBerechnen"));
  return F && BerechnungsschemaEditorCanShow(F->AsInteger());
}

int BerechnungsschemaNeuePosition(const QList<int> &APositions)
{
  // Starting at 0 gives 10 for an empty list or for negative numbers only; {10, 30, 20} gives 40.
  int Max = 0;
  for (int P : APositions)
    Max = qMax(Max, P);
  return Max + 10;
}
