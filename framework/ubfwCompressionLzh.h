#pragma once
// LHA archive framing around -lh5- data, so that our streams can be handed
// to other LHA programs and their archives read back with our decoder.
#include <QByteArray>
#include <QString>

// CRC-16 as LHA stores it (reflected polynomial 0xA001, start 0).
quint16 LzhCrc16(const QByteArray &AData);

// One-member level-0 archive holding APacked (method "-lh5-") for the plain
// data APlain, ending with the archive end mark.
QByteArray LzhWrapLevel0(const QString &AName, const QByteArray &APlain, const QByteArray &APacked);

struct TLzhMember
{
  QByteArray Method;   // e.g. "-lh5-"
  QByteArray Packed;   // the member's compressed data
  qint64 OriginalSize = 0;
  quint16 Crc = 0;
};

// The first member of a level 0, 1 or 2 archive. False when the header is
// malformed or its sizes run past the end of AArchive.
bool LzhReadFirstMember(const QByteArray &AArchive, TLzhMember &AMember);
