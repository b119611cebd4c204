#pragma once
// The program's shared small images (16 x 16), by the numbers lists and
// trees use for them: 1 a folder, 2 a document going out, 25 a letter, 90 a
// new empty document, 91 a text document, 112 a table document, 149 a
// report, 163 a part that holds entries. Drawn with QPainter; an unknown
// number gives a null icon.
#include <QIcon>

QIcon wdgSmallImage(int AIndex);
