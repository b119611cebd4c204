#pragma once
// Where child windows keep their placement. The default store writes to the
// application's per-user registry key; tests install their own.
#include <QString>

class QWidget;

class TbfwPlacementStore
{
public:
  virtual ~TbfwPlacementStore() = default;
  virtual QString RestoreWindow(QWidget *AForm, const QString &AKey) = 0;
  virtual void SaveWindow(QWidget *AForm, const QString &AKey, const QString &ASpecialData) = 0;
};

// The registry store of the application object.
TbfwPlacementStore *bfwRegistryPlacementStore();
// Installs AStore (not owned; nullptr: the registry store); returns the old one.
TbfwPlacementStore *bfwSetPlacementStore(TbfwPlacementStore *AStore);
TbfwPlacementStore *bfwPlacementStore();
