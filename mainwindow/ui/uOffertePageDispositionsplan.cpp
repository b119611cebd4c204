/*
 * A read-only grid page over the session's deployment-plan dataset with six columns. Once the
 * columns exist, the interval column shows names in place of its values and is widened for them,
 * and the description column takes the spare width.
 */
#include "mainwindow/ui/uOffertePageDispositionsplan.h"

#include "mainwindow/uOfferteSession.h"

#include <QHeaderView>
#include <QTableView>

TOffertePageDispositionsplan::TOffertePageDispositionsplan(TOfferteSession &ASession, QWidget *AParent)
    : TOfferteGridPage(ASession, QStringLiteral("pgDispositionsplan"), QStringLiteral("gvDispositionsplan"), AParent)
{
  gvDispositionsplan = Grid();
  // Plans are edited in their dialog; a new row's name may be typed here.
  gvDispositionsplan->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TDataSet *TOffertePageDispositionsplan::DataSet() const { return FSession.qDispo(); }

std::vector<TOfferteGridPage::TColumnDef> TOffertePageDispositionsplan::Columns() const
{
  return {{QStringLiteral("Code"), tr("Code")},
          {QStringLiteral("Bezeichnung"), tr("Bezeichnung")},
          {QStringLiteral("Intervall"), tr("Intervall")},
          {QStringLiteral("ProWoche"), tr("pro Woche")},
          {QStringLiteral("ProMonat"), tr("pro Monat")},
          {QStringLiteral("ProJahr"), tr("pro Jahr")}};
}

void TOffertePageDispositionsplan::ColumnsCreated()
{
  // A null interval reads "Nie"; the values 1, 2 and 3 read weekly, monthly and yearly.
  SetValueTexts(QStringLiteral("Intervall"),
                {{QVariant(), tr("Nie")}, {1, tr("Wöchentlich")}, {2, tr("Monatlich")}, {3, tr("Jährlich")}});
  // Sized for the names, not the numbers behind them.
  gvDispositionsplan->setColumnWidth(ColumnOfField(QStringLiteral("Intervall")), 120);
  // The description column stretches over the width the other columns leave.
  gvDispositionsplan->horizontalHeader()->setSectionResizeMode(ColumnOfField(QStringLiteral("Bezeichnung")),
                                                               QHeaderView::Stretch);
}
