#include "uOfferte.h"

TChldOfferteUH::TChldOfferteUH(QWidget *AParent) : QMainWindow(AParent)
{
  setObjectName(QStringLiteral("ChldOfferteUH"));
  setWindowTitle(QStringLiteral("Kalkulation"));
  resize(1024, 700);
}
