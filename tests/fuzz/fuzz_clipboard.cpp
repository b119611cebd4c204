// The clipboard format on arbitrary bytes, as any program may put them
// under the format: only EReadError may come out, and what loads saves and
// loads again to the same bytes.
#include "framework/ubfwClipboard.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

// A component the items can carry, so the fuzzer reaches nested streams.
class TFuzzPart : public TComponent
{
public:
  static QString StaticClassName() { return QStringLiteral("TFuzzPart"); }
  QString ClassName() const override { return StaticClassName(); }
  QString Caption;

protected:
  void WriteProperties(TWriter &W) const override { W.WriteStringProperty(QStringLiteral("Caption"), Caption); }
  bool ReadProperty(const QString &N, TReader &R) override
  {
    if (N != QLatin1String("Caption"))
      return false;
    Caption = R.ReadString();
    return true;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  static const bool Registered = [] {
    bfwRegisterClipboardClasses();
    RegisterClass<TFuzzPart>();
    return true;
  }();
  (void)Registered;

  QByteArray Input(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer Stream(&Input);
  Stream.open(QIODevice::ReadOnly);
  TbfwCustomClipboardData Data;
  try {
    Data.LoadFromStream(&Stream);
  } catch (const EReadError &) {
    return 0;
  }
  const QByteArray Saved = Data.SaveToBytes();
  TbfwCustomClipboardData Again;
  Again.LoadFromBytes(Saved);
  if (Again.SaveToBytes() != Saved)
    std::abort();
  return 0;
}
