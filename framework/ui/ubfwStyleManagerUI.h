#pragma once
// Turns the chosen skin into the application's palette and style sheet.
#include "framework/ubfwStyleManager.h"

#include <QColor>

class QWidget;

// Makes the compiled-in skins readable and applies every skin change of the
// style manager to the application. Safe to call more than once.
void bfwInstallSkinApplier(TbfwStyleManager *AManager = nullptr);

// The style sheet generated from a skin's colours plus its own addition.
QString bfwSkinStyleSheet(const TbfwSkinData &ASkin);

// The form-content colour of the active skin painter, or invalid.
QString bfwSkinFormContentColor();

// A colour of the active skin painter by its key; ADefault when the skin
// names none.
QColor bfwSkinColor(const QString &AKey, const QColor &ADefault);
