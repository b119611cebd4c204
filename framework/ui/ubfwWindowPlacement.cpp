/*
 * Provides the placement store for child windows: an installed store if there is one, else a
 * static store forwarding to RestoreWindow and SaveWindow on the application's per-user registry
 * key.
 */
#include "framework/ui/ubfwWindowPlacement.h"

#include "framework/ubfwApplication.h"
#include "framework/ui/uSimpleRegWindow.h"

namespace {

class TRegistryStore : public TbfwPlacementStore
{
public:
  QString RestoreWindow(QWidget *AForm, const QString &AKey) override
  {
    return ::RestoreWindow(bfwApplication().RegistryCurrentUser(), AForm, AKey);
  }
  void SaveWindow(QWidget *AForm, const QString &AKey, const QString &ASpecialData) override
  {
    ::SaveWindow(bfwApplication().RegistryCurrentUser(), AForm, AKey, ASpecialData);
  }
};

TbfwPlacementStore *gStore = nullptr;

} // namespace

TbfwPlacementStore *bfwRegistryPlacementStore()
{
  static TRegistryStore store;
  return &store;
}

TbfwPlacementStore *bfwSetPlacementStore(TbfwPlacementStore *AStore)
{
  // The effective store is read before the replacement, so the result is the registry store when
  // none was installed, never null.
  TbfwPlacementStore *old = bfwPlacementStore();
  gStore = AStore;
  return old;
}

TbfwPlacementStore *bfwPlacementStore() { return gStore ? gStore : bfwRegistryPlacementStore(); }
