#pragma once
// The registry of option pages: which page classes the settings dialog
// offers, with the options they need, their image and their sort index.
// Registrations are made once at start (RegisterOptionsFrames of the program)
// and never removed; the dialog creates a page the first time it is selected
// and keeps it in the registration while it lives.
//
//   bfwOptionsFrames()->RegisterFrame<TbfwOptionsStyle>(ofoAlways, -1, 20);
#include "framework/ui/ubfwOptionsFrame.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

// A page class: its factory and its GetInfo.
struct TbfwOptionsFrameClass
{
  const QMetaObject *MetaObject = nullptr; // tells classes apart
  std::function<TbfwOptionsFrame *(QWidget *AOwner)> Create;
  std::function<void(TbfwOptionsFrameInfo &AInfo)> GetInfo;

  template <class T> static TbfwOptionsFrameClass Of()
  {
    TbfwOptionsFrameClass c;
    c.MetaObject = &T::staticMetaObject;
    c.Create = [](QWidget *AOwner) -> TbfwOptionsFrame * { return new T(AOwner); };
    c.GetInfo = [](TbfwOptionsFrameInfo &AInfo) { T::GetInfo(AInfo); };
    return c;
  }
};

class TbfwOptionsFrameItem
{
public:
  TbfwOptionsFrameClass FrameClass;
  TbfwOptionsFrameOptions Options;
  int GlobalImageIndex = -1;
  int SortIndex = 0;
  // The page while a dialog has created it; the dialog owns it.
  QPointer<TbfwOptionsFrame> Frame;
};

class TbfwOptionsFrames
{
public:
  // Appends a registration without a page; the order of registration is the
  // order in which pages are saved.
  TbfwOptionsFrameItem *RegisterFrame(TbfwOptionsFrameClass AFrame, TbfwOptionsFrameOptions AOptions,
                                      int AGlobalImageIndex, int ASortIndex);
  template <class T>
  TbfwOptionsFrameItem *RegisterFrame(TbfwOptionsFrameOptions AOptions, int AGlobalImageIndex, int ASortIndex)
  {
    return RegisterFrame(TbfwOptionsFrameClass::Of<T>(), AOptions, AGlobalImageIndex, ASortIndex);
  }

  int Count() const { return int(FItems.size()); }
  TbfwOptionsFrameItem *Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }

private:
  std::vector<std::unique_ptr<TbfwOptionsFrameItem>> FItems;
};

// The process-wide registry, created on first use.
TbfwOptionsFrames *bfwOptionsFrames();
