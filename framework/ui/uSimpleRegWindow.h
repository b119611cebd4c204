#pragma once
// Saving and restoring a window's placement in the registry.
#include "framework/uSimpleReg.h"

class QWidget;

// Writes the placement of AForm under AKey (the form's object name when
// empty). A maximised form keeps the normal bounds stored before.
void SaveWindow(TSimpleRegistry &AReg, QWidget *AForm, const QString &AKey = {},
                const QString &ASpecialData = {});

// Restores the placement stored under AKey and returns its data text. Holding
// Shift without Ctrl skips the restore, so a window lost off-screen can be
// brought back to its design-time place. A position beyond the screen becomes
// 100; the size is restored only for resizable windows; a minimised state
// comes back as normal.
QString RestoreWindow(TSimpleRegistry &AReg, QWidget *AForm, const QString &AKey = {});
