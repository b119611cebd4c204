#pragma once
// Accelerators for widgets: a label takes part with the field it names, so
// that its letter focuses that field.
#include "framework/ubfwAcceleratorManager.h"

class QLabel;
class QWidget;

TbfwAcceleratorManagerItem *bfwAddLabel(TbfwAcceleratorManagerGroup *AGroup, QLabel *ALabel, QWidget *ABuddy,
                                        TbfwAcceleratorManagerItemPriority APriority = ipNormal,
                                        TbfwAcceleratorManagerItemOptions AOptions = ioDefault);
