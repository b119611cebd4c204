/*
 * Appends registrations to the registry, which owns them; a returned pointer stays valid for the
 * registry's lifetime, since items are held by unique_ptr and never removed.
 */
#include "framework/ui/ubfwOptionsFrames.h"

TbfwOptionsFrameItem *TbfwOptionsFrames::RegisterFrame(TbfwOptionsFrameClass AFrame, TbfwOptionsFrameOptions AOptions,
                                                       int AGlobalImageIndex, int ASortIndex)
{
  auto item = std::make_unique<TbfwOptionsFrameItem>();
  item->FrameClass = std::move(AFrame);
  item->Options = AOptions;
  item->GlobalImageIndex = AGlobalImageIndex;
  item->SortIndex = ASortIndex;
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

TbfwOptionsFrames *bfwOptionsFrames()
{
  // A function-local static: created on the first call and kept until the program exits.
  static TbfwOptionsFrames frames;
  return &frames;
}
