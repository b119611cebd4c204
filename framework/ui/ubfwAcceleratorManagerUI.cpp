/*
 * Sets the field as the label's buddy, so the label's letter focuses it, then adds the label to
 * the group and returns the new item.
 */
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QLabel>

TbfwAcceleratorManagerItem *bfwAddLabel(TbfwAcceleratorManagerGroup *AGroup, QLabel *ALabel, QWidget *ABuddy,
                                        TbfwAcceleratorManagerItemPriority APriority,
                                        TbfwAcceleratorManagerItemOptions AOptions)
{
  ALabel->setBuddy(ABuddy);
  return AGroup->AddItem(ALabel, APriority, AOptions);
}
