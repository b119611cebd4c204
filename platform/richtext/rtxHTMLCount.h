#pragma once
// Counts what Qt's HTML import (QTextDocument::setHtml) would build from a
// text, in the text itself and before Qt sees it, against the caps of
// TRichTextLimits: Qt builds the whole document as it finds it, so a few
// kilobytes that declare a table 100,000 columns wide or a million line
// breaks would take seconds and hundreds of megabytes before anything built
// could be counted.
//
//   TRichTextBudget Budget;
//   if (!CountHTMLDocument(Html, Budget)) return Refuse(Budget.Detail());
//
// The count follows Qt's parser where it decides the size: tables with the
// grid Qt lays out (a cell's colspan widens its row, a rowspan keeps its
// columns taken in the rows below, every row as wide as the widest, a cell
// without a row makes a table of its own), elements nested as Qt nests them
// (a paragraph or list item ends one of its kind, cells and rows end what is
// open inside their row or table, an end tag ends what it names if that is
// open), paragraphs (block elements, and every line end and paragraph
// separator of the text, which preformatted text turns into paragraphs),
// list items per list, and every other element and line break as a run.
// It errs on the large side: Qt builds no more than this.
#include "rtxLimits.h"

#include <QByteArray>

// False when the document passes a cap; ABudget.Detail() says which.
// AData is the UTF-8 text as the document holds it.
bool CountHTMLDocument(const QByteArray &AData, TRichTextBudget &ABudget);
