#pragma once
// Texts made of parts where any part may be missing: a quote's number,
// address and town in a file name, a report subject or a transfer
// description. A missing part takes its separator with it, so an object
// without an address reads "261214-08", not "261214-08 - , ".
//
//   JoinNonEmpty({Nr, Adresse, Ort}, ", ")                          // "261214-08, Zürich"
//   JoinNonEmpty({Nr, JoinNonEmpty({Adresse, Ort}, ", ")}, " - ")   // "261214-08 - Zürich"
#include <QString>
#include <QStringList>

// The parts that are not blank, each trimmed, joined by ASeparator; empty
// when every part is blank.
QString JoinNonEmpty(const QStringList &AParts, const QString &ASeparator);
