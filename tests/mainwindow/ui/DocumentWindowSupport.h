#pragma once
// Window tests that print documents and reports: the delivered resources
// beside the program, the print system's windows, and the dialog seams put
// back after each test.
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "documents/ui/uPrintOptionsRaumbuch.h"
#include "mainwindow/ui/uDlgDocumentCreate.h"

#include <QFile>

namespace OfferteTest {

// PrepareWindowTests, the application resources beside the program as the
// build puts them, and the print system; false when the resources could not
// be copied.
inline bool PrepareDocumentWindowTests()
{
  PrepareWindowTests();
  const QString Res = TraloTest::SandboxFolder(QStringLiteral("programm")) + QStringLiteral("/TraloCalculation.qres");
  QFile::remove(Res);
  if (!QFile::copy(TraloTest::Path(TRALO_CALCULATION_QRES), Res))
    return false;
  RegisterRVFunctionItem();
  RegisterPrintSystemWindows();
  RegisterCalculationPrintOptions();
  bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->SetAsBoolean(false);
  return true;
}

// The print, printer, save and open seams of the documents dialog and the
// preview back to the real dialogs.
inline void ResetDocumentDialogHooks()
{
  TDlgDocumentCreate::SetPrintDialogHook({});
  TDlgDocumentCreate::SetPrinterAvailableHook({});
  TbfwPrintPreview::SetPrintDialogHook({});
  TbfwPrintPreview::SetSaveDialogHook({});
  TbfwPrintPreview::SetOpenDocumentHook({});
}

} // namespace OfferteTest
