/*
 * Stores window placements as fixed 20-byte binary registry values next to a free text value, and
 * wraps TRegistry reads so that missing or failing values give defaults instead of exceptions.
 * SetPath records the last path and moves an optional second registry along, so both stay on the
 * same key.
 */
#include "uSimpleReg.h"

#include <QtEndian>

QByteArray TWindowPlacement::ToBytes() const
{
  // Layout: byte 0 is the state and bytes 1 to 3 stay zero. Left, Top, Width and Height follow as
  // little-endian 32-bit integers at offsets 4, 8, 12 and 16; for example, Left 100 puts 64 00 00
  // 00 in bytes 4 to 7.
  QByteArray b(20, '\0');
  b[0] = char(State);
  const qint32 v[4] = {Left, Top, Width, Height};
  for (int i = 0; i < 4; ++i)
    qToLittleEndian<qint32>(v[i], b.data() + 4 + 4 * i);
  return b;
}

bool TWindowPlacement::FromBytes(const QByteArray &ABytes, TWindowPlacement &APlacement)
{
  if (ABytes.size() != 20)
    return false;
  const uchar state = uchar(ABytes.at(0));
  // Any state byte other than 1 or 2 reads as wsNormal, so an unknown state still gives a usable
  // placement.
  APlacement.State = state == 1 ? wsMinimized : state == 2 ? wsMaximized : wsNormal;
  const char *p = ABytes.constData() + 4;
  APlacement.Left = qFromLittleEndian<qint32>(p);
  APlacement.Top = qFromLittleEndian<qint32>(p + 4);
  APlacement.Width = qFromLittleEndian<qint32>(p + 8);
  APlacement.Height = qFromLittleEndian<qint32>(p + 12);
  return true;
}

TSimpleRegistry::TSimpleRegistry(TRegistryRoot ARoot, const QString &APath) : TRegistry(ARoot)
{
  if (!APath.isEmpty())
    SetPath(APath);
}

void TSimpleRegistry::SetPath(const QString &APath)
{
  // The path is remembered before the key is opened, so MoveToLastPath returns to it even if
  // opening raises.
  FLastPath = APath;
  OpenKey(APath, true);
  if (FOther)
    FOther->SetPath(APath);
}

void TSimpleRegistry::SetRoot(TRegistryRoot ARoot)
{
  try {
    SetRootKey(ARoot);
  } catch (const Exception &) {
  }
}

void TSimpleRegistry::MoveToDefaultPath()
{
  if (!FDefaultPath.isEmpty())
    SetPath(FDefaultPath);
}

void TSimpleRegistry::MoveToLastPath() { SetPath(FLastPath); }

QString TSimpleRegistry::ReadString(const QString &AKey, const QString &ADefault) const
{
  QString s;
  try {
    if (ValueExists(AKey))
      s = TRegistry::ReadString(AKey);
  } catch (const Exception &) {
    s.clear();
  }
  return s.isEmpty() ? ADefault : s;
}

bool TSimpleRegistry::ReadWindowPlacement(const QString &AKey, TWindowPlacement &APlacement) const
{
  try {
    const QString name = FSaveWindowPrefix + AKey;
    // A value of that name that is not binary is refused before it is read.
    if (!ValueExists(name) || GetDataType(name) != rdBinary)
      return false;
    return TWindowPlacement::FromBytes(ReadBinaryData(name), APlacement);
  } catch (const Exception &) {
    return false;
  }
}

QString TSimpleRegistry::ReadWindowData(const QString &AKey) const
{
  try {
    const QString name = FSaveWindowPrefix + AKey + QStringLiteral("Data");
    return ValueExists(name) ? TRegistry::ReadString(name) : QString();
  } catch (const Exception &) {
    return {};
  }
}

void TSimpleRegistry::WriteWindowPlacement(const QString &AKey, const TWindowPlacement &APlacement,
                                           const QString &ASpecialData)
{
  try {
    const QString name = FSaveWindowPrefix + AKey;
    // An exception from the binary write skips the text write too.
    WriteBinaryData(name, APlacement.ToBytes());
    WriteString(name + QStringLiteral("Data"), ASpecialData);
  } catch (const Exception &) {
  }
}
