#include "framework/ubfwCompressionLzh.h"

#include <QtEndian>

#include <array>

quint16 LzhCrc16(const QByteArray &AData)
{
  static const auto Table = [] {
    std::array<quint16, 256> T{};
    for (unsigned I = 0; I < 256; ++I) {
      unsigned R = I;
      for (int K = 0; K < 8; ++K)
        R = (R & 1) ? (R >> 1) ^ 0xA001 : R >> 1;
      T[I] = quint16(R);
    }
    return T;
  }();
  quint16 Crc = 0;
  for (char C : AData)
    Crc = quint16(Table[(Crc ^ uchar(C)) & 0xFF] ^ (Crc >> 8));
  return Crc;
}

QByteArray LzhWrapLevel0(const QString &AName, const QByteArray &APlain, const QByteArray &APacked)
{
  const QByteArray Name = AName.toLatin1().left(200);
  QByteArray H;
  H.append("-lh5-");
  char B[4];
  qToLittleEndian<quint32>(quint32(APacked.size()), B);
  H.append(B, 4);
  qToLittleEndian<quint32>(quint32(APlain.size()), B);
  H.append(B, 4);
  qToLittleEndian<quint32>(0x5A210000u, B); // 2025-01-01 00:00 as an MS-DOS time
  H.append(B, 4);
  H.append(char(0x20)); // archive attribute
  H.append(char(0));    // header level
  H.append(char(Name.size()));
  H.append(Name);
  qToLittleEndian<quint16>(LzhCrc16(APlain), B);
  H.append(B, 2);
  uchar Sum = 0;
  for (char C : H)
    Sum = uchar(Sum + uchar(C));
  QByteArray Out;
  Out.append(char(H.size()));
  Out.append(char(Sum));
  Out.append(H);
  Out.append(APacked);
  Out.append(char(0));
  return Out;
}

bool LzhReadFirstMember(const QByteArray &AArchive, TLzhMember &AMember)
{
  const auto *P = reinterpret_cast<const uchar *>(AArchive.constData());
  const qint64 Size = AArchive.size();
  if (Size < 24)
    return false;
  const int Level = P[20];
  AMember.Method = AArchive.mid(2, 5);
  qint64 Packed = qFromLittleEndian<quint32>(P + 7);
  AMember.OriginalSize = qFromLittleEndian<quint32>(P + 11);
  qint64 DataStart = 0;
  if (Level == 0 || Level == 1) {
    const qint64 HeadEnd = 2 + qint64(P[0]);
    const int NameLen = P[21];
    if (22 + NameLen + 2 > HeadEnd || HeadEnd > Size)
      return false;
    AMember.Crc = qFromLittleEndian<quint16>(P + 22 + NameLen);
    DataStart = HeadEnd;
    if (Level == 1) {
      // Extended headers follow the base header and count in the packed size.
      qint64 Next = qFromLittleEndian<quint16>(P + HeadEnd - 2);
      while (Next != 0) {
        if (Next < 3 || DataStart + Next > Size)
          return false;
        DataStart += Next;
        Packed -= Next;
        Next = qFromLittleEndian<quint16>(P + DataStart - 2);
      }
    }
  } else if (Level == 2) {
    const qint64 Total = qFromLittleEndian<quint16>(P);
    if (Total < 26 || Total > Size)
      return false;
    AMember.Crc = qFromLittleEndian<quint16>(P + 21);
    DataStart = Total;
  } else {
    return false;
  }
  if (Packed < 0 || DataStart + Packed > Size)
    return false;
  AMember.Packed = AArchive.mid(DataStart, Packed);
  return true;
}
