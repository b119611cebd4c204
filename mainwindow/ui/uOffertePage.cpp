/*
 * A page widget with a zero-margin vertical layout. It holds one owned content widget, forwards
 * entry actions to the controller under its own page index, and tracks its registered grids
 * through guarded pointers.
 */
#include "mainwindow/ui/uOffertePage.h"

#include "framework/ui/ubfwGridStyle.h"
#include "mainwindow/uOfferteController.h"

#include <QAbstractItemView>
#include <QVBoxLayout>

TOffertePage::TOffertePage(int APageIndex, TOfferteController *AController, QWidget *AParent)
    : QWidget(AParent), FPageIndex(APageIndex), FController(AController)
{
  setObjectName(OffertePageName(APageIndex));
  FLayout = new QVBoxLayout(this);
  FLayout->setContentsMargins(0, 0, 0, 0);
}

void TOffertePage::SetContent(QWidget *AContent)
{
  // Without this check, setting the same widget again would delete the content just installed.
  if (FContent == AContent)
    return;
  // FContent is a QPointer, so content already destroyed elsewhere reads as null and the delete
  // does nothing.
  delete FContent;
  FContent = AContent;
  if (AContent) {
    AContent->setParent(this);
    FLayout->addWidget(AContent);
  }
}

void TOffertePage::Refresh()
{
  if (OnRefresh)
    OnRefresh();
}

void TOffertePage::SetEntryAction(TOfferteEntryAction AAction, std::function<void()> AHandler)
{
  // Without a controller the handler is dropped.
  if (FController)
    FController->SetPageEntryAction(FPageIndex, AAction, std::move(AHandler));
}

void TOffertePage::RegisterGrid(QAbstractItemView *AGrid, TOfferteGridLook ALook)
{
  if (!AGrid)
    return;
  FGrids << AGrid;
  // Grid lines of item views are drawn in the palette's mid colour.
  QPalette P = AGrid->palette();
  P.setColor(QPalette::Mid, RowSeparatorColor());
  AGrid->setPalette(P);
  AGrid->setStyleSheet(AGrid->styleSheet() +
                       QStringLiteral("QTableView { gridline-color: %1; }").arg(RowSeparatorColor().name()));
  // glHotTrackEditable gives both style flags, glHotTrack gives hot tracking only, and glNone
  // gives no flags.
  const TbfwGridStyles Styles = ALook == glHotTrackEditable ? gsRecordHotTrack | gsEditable
                                : ALook == glHotTrack       ? gsRecordHotTrack
                                                            : 0;
  bfwGridStyleManager()->ApplyGridStyle(Styles, AGrid);
}

QList<QAbstractItemView *> TOffertePage::Grids() const
{
  QList<QAbstractItemView *> Result;
  // Grids destroyed since registration are skipped, because their QPointer has become null.
  for (const auto &G : FGrids)
    if (G)
      Result << G.data();
  return Result;
}
