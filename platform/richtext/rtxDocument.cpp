/*
 * Every resource the document is asked for is answered with an empty QVariant.
 */
#include "rtxDocument.h"

#include <QVariant>

QVariant TRichTextDocument::loadResource(int, const QUrl &) { return QVariant(); }
