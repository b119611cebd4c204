#pragma once
// HTML documents as Qt may see them. libxml2's HTML parser (no network, no
// outside entities, the document's own encoding hints ignored: the text is
// UTF-8) reads the text; the elements and attributes the document model
// supports are kept with their values in canonical form, what they build is
// counted against TRichTextLimits, and the kept tree is written out again.
// Qt (QTextDocument::setHtml) is handed only that text, so it builds what
// was counted and meets no name of anything outside the document.
//
//   TRichTextBudget Budget;
//   TRichTextHTML Html;
//   if (!ReadHTMLDocument(Data, Budget, Html)) return Refuse(Budget.Detail());
//   for (const QString &Name : Html.ImageNames)
//     Doc.addResource(QTextDocument::ImageResource, QUrl(Name), QImage());
//   Doc.setHtml(Html.Text);
//
// What is kept:
// - elements: body, p, div, h1 to h6, pre, blockquote, center, address,
//   ul, ol, li, dl, dt, dd, hr, table, tr, td, th, br, img, span, b, strong,
//   i, em, u, s, strike, del, ins, sub, sup, small, big, font, code, tt, kbd,
//   samp, var, cite, dfn, nobr; the meta element that marks Qt's own
//   documents. title, script and style (whose rules are taken apart, below)
//   are left out with their content; a link becomes text that looks like
//   one (blue, underlined) without its target; every other element (thead,
//   tbody, tfoot, caption, forms, unknown ones) is left out and its content
//   kept.
// - attributes: style (reduced, below) everywhere; align and dir on blocks,
//   cells and pictures; bgcolor on body, table, tr and cells; width on
//   tables, cells, pictures and rules; height on cells and pictures; border,
//   cellpadding and cellspacing on tables; colspan, rowspan, valign and
//   nowrap on cells; color, size and face on font; type and start on lists.
//   A picture keeps its size under a name of ours; its source, like every
//   background picture, link and link target, is left out.
// - style: colours, font family, size, weight, style and variant, text
//   decoration and transform, vertical and text alignment, white space,
//   margins, text indent, line height, list style type, page breaks and
//   Qt's own block and list indents and empty-paragraph mark. Rules of
//   style elements whose selector is an element name are written into the
//   style of each element of that name; other rules are left out. Style
//   elements are capped (bytes, rules, selectors) before their rules are
//   read.
// - text: line ends and U+2029 outside preformatted text are blanks as in
//   HTML; inside it every line end is a paragraph, counted; U+2028 and
//   U+2029 are written as line breaks, counted; object marks, control
//   characters and noncharacters (Qt's frame marks among them) are dropped.
#include "rtxLimits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TRichTextHTML
{
  QString Text;           // the document written out again
  QStringList ImageNames; // the names it gives its pictures
};

// False when the document passes a cap; ABudget.Detail() says which.
// AData is the UTF-8 text as the document holds it.
bool ReadHTMLDocument(const QByteArray &AData, TRichTextBudget &ABudget, TRichTextHTML &AOut);
