#pragma once
// The main window of TraloCalculation.
#include "framework/ui/uBaseChild.h"

class TChldOfferteUH : public TBaseChild
{
  Q_OBJECT

public:
  explicit TChldOfferteUH(QWidget *AParent = nullptr);
};
