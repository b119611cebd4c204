#pragma once
// The splash window shown while the program starts.
#include <QString>

class QWidget;

// Shows the splash window with the program's name and version.
void ShowSplash(const QString &AName, const QString &AVersion);
// Closes it once AMainWindow is visible (at once when null).
void FinishSplash(QWidget *AMainWindow);
// Hides it (again and again without harm); the main window's start does
// this once the database is open.
void HideSplash();
// Frees it if it still exists (at shut-down).
void FreeSplash();
