// Numbers and dates read from arbitrary text: StrToFloat and StrToInt of the
// run-time library, amounts, the fields' readers of typed text and the
// locale-independent readers of stored texts. What reads as a number gives a
// finite value that reads back the same from its own text.
#include "FuzzSupport.h"
#include "framework/ubfwDataConverter.h"
#include "platform/rtl/rtlCurrency.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString Text = Fuzz::Text(AData, ASize);

  TDecimalText Parts;
  const bool Scanned = ScanDecimalText(Text, Parts);
  double F = 0;
  if (TryStrToFloat(Text, F)) {
    FUZZ_CHECK(Scanned && std::isfinite(F));
    double Back = 0;
    FUZZ_CHECK(TryStrToFloat(QString::number(F, 'g', 17), Back) && Back == F);
  }
  if (TryStrToFloat(Text, F, QLatin1Char(',')))
    FUZZ_CHECK(std::isfinite(F));
  if (TextToFloat(Text, F))
    FUZZ_CHECK(std::isfinite(F));

  // What a user types and what an editor shows: the value an editor shows
  // reads back as itself, so an untouched editor writes nothing new.
  double Typed = 0;
  if (TypedTextToFloat(Text, Typed) && std::isfinite(Typed)) {
    double Back = 0;
    FUZZ_CHECK(TypedTextToFloat(FloatToEditText(Typed), Back) && Back == Typed);
    FUZZ_CHECK(TypedTextToFloat(FormatFloatForEdit(QStringLiteral("#,0.00"), Typed), Back) && Back == Typed);
  }

  int I = 0;
  if (TryStrToInt(Text, I)) {
    int Back = 0;
    FUZZ_CHECK(TryStrToInt(QString::number(I), Back) && Back == I);
  }
  (void)StrToIntDef(Text, -1);

  Currency C;
  if (Currency::TryFromString(Text, C)) {
    Currency Back;
    FUZZ_CHECK(Currency::TryFromString(C.ToString(), Back) && Back.Scaled() == C.Scaled());
  }

  TDateTime D = 0;
  if (TextToDateTime(Text, D)) {
    FUZZ_CHECK(std::isfinite(D));
    (void)FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss.zzz"), D);
  }
  const TDateTime Stored = TbfwDataConverter::TextToDateTimeDef(Text, -7);
  FUZZ_CHECK(std::isfinite(Stored));
  if (Stored != -7)
    FUZZ_CHECK(TbfwDataConverter::TextToDateTimeDef(TbfwDataConverter::DateTimeToText(Stored), -7) == Stored);
  const double Number = TbfwDataConverter::TextToFloatDef(Text, -7);
  FUZZ_CHECK(std::isfinite(Number));
  (void)TbfwDataConverter::FloatToText(Number);
  return 0;
}
