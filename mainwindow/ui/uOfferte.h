#pragma once
// The main window of TraloCalculation.
#include <QMainWindow>

class TChldOfferteUH : public QMainWindow
{
  Q_OBJECT

public:
  explicit TChldOfferteUH(QWidget *AParent = nullptr);
};
