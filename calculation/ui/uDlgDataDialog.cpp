/*
 * Fills the record dialog's client area edge to edge with a tab control. The constructor adds the
 * "Allgemein" page first. AddPage then appends further pages to that control in call order.
 */
#include "calculation/ui/uDlgDataDialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

TDlgDataDialog::TDlgDataDialog(QWidget *AParent) : TbfwDataDialog(AParent)
{
  setObjectName(QStringLiteral("DlgDataDialog"));
  auto *Layout = new QVBoxLayout(Client());
  Layout->setContentsMargins(0, 0, 0, 0);
  pages = new QTabWidget(Client());
  pages->setObjectName(QStringLiteral("pages"));
  Layout->addWidget(pages);
  tabAllgemein = AddPage(tr("Allgemein"), QStringLiteral("tabAllgemein"));
}

QWidget *TDlgDataDialog::AddPage(const QString &ACaption, const QString &AObjectName)
{
  auto *Page = new QWidget(pages);
  Page->setObjectName(AObjectName);
  pages->addTab(Page, ACaption);
  return Page;
}
