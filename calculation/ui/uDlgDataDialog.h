#pragma once
// The record dialog of the domain with a page control: its first page is
// "Allgemein"; descendants add their controls there and further pages.
//
//   class TDlgX : public TDlgDataDialog { ... AddPage(tr("Notizen")) ... };
#include "database/ui/ubfwDataDialog.h"

class QTabWidget;

class TDlgDataDialog : public TbfwDataDialog
{
  Q_OBJECT
public:
  explicit TDlgDataDialog(QWidget *AParent = nullptr);

  QTabWidget *pages;
  QWidget *tabAllgemein;

  // A new page at the end; returns its widget.
  QWidget *AddPage(const QString &ACaption, const QString &AObjectName);
};
