/*
 * Fills the shared grid page with the quote's resources. DataSet hands the page qRessourcen, keyed
 * by resID, and Columns lists the ten fields with their captions. ColumnsCreated then shows type
 * names instead of ids in resFkTyp and sets the column widths.
 */
#include "mainwindow/ui/uOffertePageRessourcen.h"

#include "mainwindow/uOfferteSession.h"

#include <QHeaderView>
#include <QTableView>

TOffertePageRessourcen::TOffertePageRessourcen(TOfferteSession &ASession, QWidget *AParent)
    : TOfferteGridPage(ASession, QStringLiteral("pgRessourcen"), QStringLiteral("gvRessourcen"), AParent)
{
  // Grid() is the view the base class made under the name gvRessourcen, kept here under that
  // public name.
  gvRessourcen = Grid();
  // Resources are edited in their dialog; a new row's name may be typed here.
  gvRessourcen->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TDataSet *TOffertePageRessourcen::DataSet() const { return FSession.qRessourcen(); }

std::vector<TOfferteGridPage::TColumnDef> TOffertePageRessourcen::Columns() const
{
  return {{QStringLiteral("resKurz"), tr("Code")},
          {QStringLiteral("resBezeichnung"), tr("Bezeichnung")},
          {QStringLiteral("resFkTyp"), tr("Typ")},
          {QStringLiteral("resBerechnungRichtleistungM2ProStd"), tr("Richtleistung m²/h")},
          {QStringLiteral("resBerechnungAufwandMinutenMusterraum"), tr("Aufwand MR (Min.)")},
          {QStringLiteral("resKostenAmortisationProJahr"), tr("Amortisation/Jahr")},
          {QStringLiteral("resKostenAmortisationAnzahlJahre"), tr("Jahre")},
          {QStringLiteral("resKostenWartungJahr"), tr("Wartung/Jahr")},
          {QStringLiteral("resKostenverbrauchPro1000m2"), tr("Verbrauch/1'000 m²")},
          {QStringLiteral("resProdukt"), tr("Produkt")}};
}

void TOffertePageRessourcen::ColumnsCreated()
{
  // The type's name, as the dialog lists them.
  std::vector<TGridComboItem> Types;
  // The id/name pairs come from every record of qRessourcenTyp. When that dataset is missing or
  // closed, or lacks restID or restBezeichnung, the list stays empty and resFkTyp gets no names.
  if (TDataSet *T = FSession.qRessourcenTyp(); T && T->Active()) {
    const TField *Id = T->FindField(QStringLiteral("restID"));
    const TField *Name = T->FindField(QStringLiteral("restBezeichnung"));
    if (Id && Name)
      for (const TBookmark R : T->AllRecords())
        Types.push_back({T->RecordValue(R, Id->Index()), T->RecordValue(R, Name->Index()).toString()});
  }
  SetValueTexts(QStringLiteral("resFkTyp"), Types);
  // Many columns: the name gets room, the product what is left.
  gvRessourcen->setColumnWidth(ColumnOfField(QStringLiteral("resBezeichnung")), 220);
  gvRessourcen->horizontalHeader()->setStretchLastSection(true);
}
