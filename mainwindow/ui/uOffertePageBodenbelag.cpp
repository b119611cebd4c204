#include "mainwindow/ui/uOffertePageBodenbelag.h"

#include "mainwindow/uOfferteSession.h"
#include "platform/widgets/wdgGrid.h"

#include <QHeaderView>
#include <QTableView>

TOffertePageBodenbelag::TOffertePageBodenbelag(TOfferteSession &ASession, QWidget *AParent)
    : TOfferteGridPage(ASession, QStringLiteral("pgBodenbelag"), QStringLiteral("gvBodenbelag"), AParent)
{
  gvBodenbelag = Grid();
}

TDataSet *TOffertePageBodenbelag::DataSet() const { return FSession.qBodenbelag(); }

std::vector<TOfferteGridPage::TColumnDef> TOffertePageBodenbelag::Columns() const
{
  return {{QStringLiteral("obtBezeichnung"), tr("Bezeichnung")},
          {QStringLiteral("obtKurz"), tr("Code")},
          {QStringLiteral("obtNr"), tr("Nr")},
          {QStringLiteral("obtFkBelagstyp"), tr("Belagstyp")}};
}

void TOffertePageBodenbelag::SetTypeItems(const QList<QPair<int, QString>> &AItems)
{
  FTypeItems = AItems;
  if (FModel) {
    ColumnsCreated();
    gvBodenbelag->viewport()->update();
  }
}

void TOffertePageBodenbelag::ColumnsCreated()
{
  const int Column = ColumnOfField(QStringLiteral("obtFkBelagstyp"));
  if (Column < 0)
    return;
  TGridColumnEditor Editor;
  Editor.Kind = gekCombo;
  for (const auto &[Value, Name] : FTypeItems)
    Editor.Items.push_back({Value, Name});
  GridDelegate(gvBodenbelag)->SetColumnEditor(Column, Editor);
  gvBodenbelag->horizontalHeader()->setSectionResizeMode(ColumnOfField(QStringLiteral("obtBezeichnung")),
                                                         QHeaderView::Stretch);
}
