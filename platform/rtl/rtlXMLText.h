#pragma once
// The characters an XML 1.0 document can carry. Every text the program
// writes into XML (libxml2 documents through TbfwXMLDoc, the rich-text
// format through Qt's writer) passes through XMLSafeText, so no writer
// makes a file that its own reader, or any other parser, refuses.
#include <QString>

// AText with each character XML 1.0 cannot carry replaced by one blank:
// control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF and surrogates that are not part of a pair. Everything
// else stays as it is (umlauts, "€", characters outside the BMP); a text
// without such characters is returned unchanged without a copy.
QString XMLSafeText(const QString &AText);
