#pragma once
// An event of a dataset or data source that several owners can take over
// at once. The handler assigned as before (ds.AfterPost = [...]) ends the
// chain; an owner that wants to act before it adds a link, which goes in
// front of the links already there and gets the rest of the chain to call
// (or to skip). Each owner removes only its own link, in any order, so an
// owner that goes away never leaves the dataset calling into it, and the
// handler set before all of them stays in place.
//
//   auto Id = ds.BeforePost.AddLink([this](const TDataSetEvent::THandler &ARest, TDataSet &D) {
//     if (!Wanted) { D.Cancel(); return; }   // the rest is skipped
//     ARest(D);
//   });
//   ...
//   ds.BeforePost.RemoveLink(Id);
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class... TArgs> class TDataEvent
{
public:
  using THandler = std::function<void(TArgs...)>;
  using TLinkHandler = std::function<void(const THandler &ARest, TArgs...)>;
  using TLinkId = quint64;

  TDataEvent() = default;
  TDataEvent(const TDataEvent &) = delete;
  TDataEvent &operator=(const TDataEvent &) = delete;

  // The handler at the end of the chain; assigning replaces only it.
  TDataEvent &operator=(THandler AHandler)
  {
    FEnd = std::move(AHandler);
    return *this;
  }
  const THandler &Handler() const { return FEnd; }

  // Someone listens.
  explicit operator bool() const { return !FLinks.empty() || bool(FEnd); }

  // Goes in front of the chain; the id removes it again.
  TLinkId AddLink(TLinkHandler AHandler)
  {
    auto Link = std::make_shared<TLink>();
    Link->Id = ++FLastId;
    Link->Handler = std::move(AHandler);
    FLinks.insert(FLinks.begin(), std::move(Link));
    return FLastId;
  }
  // Unknown ids are ignored. A link removed while the event runs is not
  // called any more in that run.
  void RemoveLink(TLinkId AId)
  {
    auto It = std::find_if(FLinks.begin(), FLinks.end(), [AId](const auto &L) { return L->Id == AId; });
    if (It == FLinks.end())
      return;
    (*It)->Removed = true;
    FLinks.erase(It);
  }
  int LinkCount() const { return int(FLinks.size()); }

  void operator()(TArgs... AArgs) const
  {
    if (FLinks.empty()) {
      if (FEnd)
        FEnd(AArgs...);
      return;
    }
    // A handler may add or remove links: this run keeps the chain it began with.
    const std::vector<std::shared_ptr<TLink>> Chain = FLinks;
    CallFrom(Chain, 0, AArgs...);
  }

private:
  struct TLink
  {
    TLinkId Id = 0;
    TLinkHandler Handler;
    bool Removed = false;
  };

  void CallFrom(const std::vector<std::shared_ptr<TLink>> &AChain, std::size_t AIndex, TArgs... AArgs) const
  {
    while (AIndex < AChain.size() && AChain[AIndex]->Removed)
      ++AIndex;
    if (AIndex == AChain.size()) {
      if (FEnd)
        FEnd(AArgs...);
      return;
    }
    const THandler Rest = [this, &AChain, AIndex](TArgs... ARestArgs) { CallFrom(AChain, AIndex + 1, ARestArgs...); };
    AChain[AIndex]->Handler(Rest, AArgs...);
  }

  THandler FEnd;
  std::vector<std::shared_ptr<TLink>> FLinks;
  TLinkId FLastId = 0;
};
