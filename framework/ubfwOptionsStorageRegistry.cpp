/*
 * Stores option values as named values under one registry key. Each value object reaches the
 * store's open key through its owner, names itself "category-key", and converts between QVariant
 * and the registry's string, DWORD and 8-byte binary types. GetValue caches what it read in FValue
 * and SetValue caches what it wrote, while the stream methods move raw binary bytes without
 * touching the cache.
 */
#include "ubfwOptionsStorageRegistry.h"

#include "platform/rtl/rtlCurrency.h"

#include <QBuffer>
#include <QtEndian>
#include <cstring>

TbfwOptionsValuesRegistry::TbfwOptionsValuesRegistry(TRegistryRoot ARoot, const QString &APath)
    : FRegistry(ARoot)
{
  try {
    // When the key cannot be opened for writing it is opened read-only. Any failure is swallowed,
    // so the store may end up with no current key, and GetValue then reads empty.
    if (!FRegistry.OpenKey(APath, true))
      FRegistry.OpenKeyReadOnly(APath);
  } catch (const Exception &) {
  }
}

std::unique_ptr<TbfwOptionValue> TbfwOptionsValuesRegistry::CreateItem(int ACategory, int AKey)
{
  return std::make_unique<TbfwOptionsValueRegistry>(this, ACategory, AKey);
}

TRegistry &TbfwOptionsValueRegistry::Reg() const
{
  return static_cast<TbfwOptionsValuesRegistry *>(Owner())->Registry();
}

QString TbfwOptionsValueRegistry::ValueName() const
{
  return QString::number(Category()) + QLatin1Char('-') + QString::number(Key());
}

void TbfwOptionsValueRegistry::GetValue(QVariant &AValue)
{
  AValue = QVariant();
  const QString name = ValueName();
  try {
    // Having no open key, or no value of this name, gives an empty variant.
    if (!Reg().HasCurrentKey() || !Reg().ValueExists(name))
      return;
    switch (Reg().GetDataType(name)) {
    case rdString:
    case rdExpandString:
      AValue = Reg().ReadString(name);
      break;
    case rdInteger:
      AValue = Reg().ReadInteger(name);
      break;
    case rdBinary: {
      const QByteArray b = Reg().ReadBinaryData(name);
      // Only exactly 8 bytes count as a Double, read little-endian as SetValue writes it. Binary
      // values of any other length stay empty.
      if (b.size() == 8)
        AValue = qFromLittleEndian<double>(b.constData());
      break;
    }
    default:
      break;
    }
  } catch (const Exception &) {
    AValue = QVariant();
  }
  // The cache holds what was read, including the empty result after a failure.
  FValue = AValue;
}

void TbfwOptionsValueRegistry::SetValue(const QVariant &AValue)
{
  const QString name = ValueName();
  switch (OptionValueKind(AValue)) {
  case 1:
    FValue = AValue;
    Reg().WriteString(name, AValue.toString());
    break;
  case 2: {
    bool ok = false;
    const qlonglong v = AValue.toLongLong(&ok);
    // The accepted range spans both signed and unsigned 32-bit, so -1 and 4294967295 both pass.
    // 4294967296 is refused before FValue is touched.
    if (!ok || v < qlonglong(INT32_MIN) || v > qlonglong(UINT32_MAX))
      throw ERegistryException(QStringLiteral("Der Wert %1 passt nicht in die Option %2.")
                                   .arg(AValue.toString(), name));
    FValue = AValue;
    // Values above INT32_MAX go through quint32 so that the bit pattern is kept: 4294967295 is
    // stored as -1.
    Reg().WriteInteger(name, qint32(quint32(quint64(v))));
    break;
  }
  case 3: {
    const double d = AValue.metaType() == QMetaType::fromType<Currency>()
                         ? AValue.value<Currency>().ToDouble()
                         : AValue.toDouble();
    FValue = AValue;
    QByteArray b(8, '\0');
    qToLittleEndian<double>(d, b.data());
    Reg().WriteBinaryData(name, b);
    break;
  }
  case 4:
    FValue = AValue;
    Reg().WriteInteger(name, AValue.toBool() ? 1 : 0);
    break;
  default:
    FValue = QVariant();
    // Deleting only when the value is present keeps an already missing value from being an error.
    if (Reg().ValueExists(name))
      Reg().DeleteValue(name);
    break;
  }
}

void TbfwOptionsValueRegistry::LoadFromStream(QIODevice *AStream)
{
  const QString name = ValueName();
  QByteArray bytes;
  // The whole stream is read from its start. A null stream or a failed seek counts as empty and
  // deletes the value.
  if (AStream && AStream->seek(0))
    bytes = AStream->readAll();
  if (bytes.isEmpty()) {
    if (Reg().ValueExists(name))
      Reg().DeleteValue(name);
  } else {
    Reg().WriteBinaryData(name, bytes);
  }
}

void TbfwOptionsValueRegistry::SaveToStream(QIODevice *AStream)
{
  const QString name = ValueName();
  try {
    if (!AStream || !Reg().ValueExists(name) || Reg().GetDataType(name) != rdBinary)
      return;
    const QByteArray bytes = Reg().ReadBinaryData(name);
    // A QBuffer gets its content replaced rather than appended to. Other devices get the bytes
    // written at their current position and are then rewound.
    if (auto *buffer = qobject_cast<QBuffer *>(AStream)) {
      buffer->buffer() = bytes;
      buffer->seek(0);
      return;
    }
    AStream->write(bytes);
    AStream->seek(0);
  } catch (const Exception &) {
  }
}
