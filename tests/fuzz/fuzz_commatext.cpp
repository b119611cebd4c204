// Delimited (comma) text and name=value items from arbitrary text. The first
// byte picks the delimiter, the quote character and StrictDelimiter. What
// was read, written again and read back gives the same items, except where
// the format itself cannot tell: a NUL character ends the text, and a blank
// delimiter is a blank as well unless StrictDelimiter.
#include "FuzzSupport.h"
#include "platform/rtl/rtlClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  static const char Delimiters[] = {',', ';', '|', ' ', '\t', '='};
  static const char Quotes[] = {'"', '\''};
  const QString Text = Fuzz::Text(AData + 1, ASize - 1);
  const bool HasNul = Text.contains(QChar(0));

  TStringList Comma;
  Comma.SetCommaText(Text);
  TStringList CommaBack;
  CommaBack.SetCommaText(Comma.CommaText());
  FUZZ_CHECK(HasNul || CommaBack == Comma);

  TStringList List;
  List.Delimiter = QLatin1Char(Delimiters[AData[0] % 6]);
  List.QuoteChar = QLatin1Char(Quotes[(AData[0] / 6) % 2]);
  List.StrictDelimiter = AData[0] & 0x80;
  List.SetDelimitedText(Text);
  TStringList Back;
  Back.Delimiter = List.Delimiter;
  Back.QuoteChar = List.QuoteChar;
  Back.StrictDelimiter = List.StrictDelimiter;
  Back.SetDelimitedText(List.DelimitedText());
  FUZZ_CHECK(HasNul || (!List.StrictDelimiter && List.Delimiter <= QLatin1Char(' ')) || Back == List);

  for (int I = 0; I < List.Count(); ++I) {
    const QString Name = List.Names(I);
    (void)List.ValueFromIndex(I);
    if (!Name.isEmpty())
      FUZZ_CHECK(List.IndexOfName(Name) <= I);
  }
  TStringList Lines;
  Lines.SetText(Text);
  TStringList LinesBack;
  LinesBack.SetText(Lines.Text());
  FUZZ_CHECK(LinesBack == Lines);
  return 0;
}
