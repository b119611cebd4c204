/*
 * Provides the names of the three standard option categories, translated in the "bfwOptions"
 * context, and the option page base's constructor.
 */
#include "framework/ui/ubfwOptionsFrame.h"

#include <QCoreApplication>

QString bfwOptionsCategoryObjekt() { return QCoreApplication::translate("bfwOptions", "Objekt"); }

QString bfwOptionsCategoryDatenbank() { return QCoreApplication::translate("bfwOptions", "Datenbank"); }

QString bfwOptionsCategoryAnwendung() { return QCoreApplication::translate("bfwOptions", "Anwendung"); }

TbfwOptionsFrame::TbfwOptionsFrame(QWidget *AOwner) : QWidget(AOwner) {}
