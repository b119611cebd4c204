#pragma once
// Deployment plans (tObjektDispositionsplan): how often a cleaning is carried
// out. The values every calculation reads are derived here, so that the plan
// dialog, the room-book calculator and the maximum disposition agree.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TDataSet;

class TDispositionsplan
{
public:
  // Day kinds in the order of the plan's count columns and of the room-book
  // totals: Werktag, Werktag Abend, Werktag Nacht, Samstag, Sonntag.
  static constexpr int TagesartCount = 5;
  static const char *const AnzahlFelder[TagesartCount];

  // Executions per year of a plan: ProWoche x 52 + ProMonat x 12 + ProJahr
  // (Null as 0). A plan whose Intervall is Null ("Nie") is never carried
  // out, whatever stale counts it still holds. Eigenreinigung is not looked
  // at. Every calculation counts a plan's executions here.
  static int AnzahlProJahr(int AProWoche, int AProMonat, int AProJahr, bool AIntervallNull);
  // The same from the values of AnzahlProJahrFelder, in that order (as a
  // Lookup returns them).
  static int AnzahlProJahr(const QVariant &AProWoche, const QVariant &AProMonat, const QVariant &AProJahr,
                           const QVariant &AIntervall);
  // "ProWoche;ProMonat;ProJahr;Intervall": the fields the count reads.
  static const QString &AnzahlProJahrFelder();
  // The count of the dataset's current row.
  static int GetAnzahlProJahr(const TDataSet &ADispoDataset);

  // Of the plan ids in ADispoPlanIDs (comma text), the id of the plan with
  // the most executions per year; plans with Eigenreinigung and ids that are
  // not in ADispoDataset are skipped, the first one wins a tie. -1 when the
  // list is empty or no plan has more than 0 executions. The dataset's
  // current row is kept.
  static int GetMaxDispo(const QString &ADispoPlanIDs, TDataSet &ADispoDataset);

  // Executions per year of one day kind from its count per interval: x 52
  // weekly (1), x 12 monthly (2), unchanged otherwise; 0 for "Nie" (Null).
  static double AnzahlProJahrTagesart(int AAnzahl, bool AIntervallNull, int AIntervall);

  // The values derived when a plan is saved, written into the current row
  // (which is put into edit state and not posted): AnzahlGesamt as the sum of
  // the day-kind counts, Intervall Null when that sum is 0, and the count of
  // the plan's interval in ProWoche, ProMonat or ProJahr (the others Null).
  static void UpdateDerivedValues(TDataSet &ADispoDataset);

  // A table of the calculation database and those of its columns that name a
  // plan (ObjektDispositionsplanID) of the same contract.
  struct TVerweis
  {
    QString Tabelle;
    QStringList Spalten;
  };
  // Every column that names a plan: the room book's three dispo groups, a
  // cleaning group's standard plan, the service list's plan and
  // control-cleaning plan, room additions and their types, scheme
  // positions. What a plan's delete clears, so that no row keeps the key.
  static const std::vector<TVerweis> &Verweise();
  // The columns of ATabelle in Verweise (compared without case); empty for
  // a table that names no plan.
  static QStringList Spalten(const QString &ATabelle);
};

// The values of a plan dataset's plans by id, each plan looked up once: for
// a run over many rows that name a few plans while the plans stay as they
// are (a service-list save, a guideline calculation).
//
//   TDispositionsplanWerte plaene(&qDispo, TDispositionsplan::AnzahlProJahrFelder());
//   const QVariant v = plaene.Werte(141); // as Lookup gives them; invalid when missing
class TDispositionsplanWerte
{
public:
  TDispositionsplanWerte(TDataSet *ADispoDataset, const QString &AFelder) : FDispo(ADispoDataset), FFelder(AFelder) {}
  // The caller checks that the dataset is there and open.
  QVariant Werte(int APlanID);

private:
  TDataSet *FDispo;
  QString FFelder;
  QHash<int, QVariant> FWerte;
};
