#include "uOfferte.h"

TChldOfferteUH::TChldOfferteUH(QWidget *AParent) : TBaseChild(AParent)
{
  setObjectName(QStringLiteral("ChldOfferteUH"));
  setWindowTitle(QStringLiteral("Kalkulation"));
  resize(1024, 700);
}
