// Skin files ("*.skr" beside the program) from arbitrary bytes: the file is
// read as the skin loader reads a folder, and every skin it lists must
// activate with the data the parser gives for that name.
#include "FuzzSupport.h"
#include "framework/ubfwStyleManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QByteArray Input = Fuzz::Bytes(AData, ASize);
  const QString Dir = Fuzz::Folder("skin");
  Fuzz::WriteFile(Dir + QStringLiteral("/Eigener.skr"), Input);
  const QList<TbfwSkinData> Parsed = TbfwSkinFile::Parse(Input);
  const TbfwSkinLoader Loader(Dir);
  FUZZ_CHECK(Loader.SkinNames().size() == Parsed.size());
  for (int I = 0; I < Parsed.size(); ++I) {
    const TbfwSkinData &Skin = Parsed.at(I);
    FUZZ_CHECK(!Skin.Name.isEmpty());
    FUZZ_CHECK(Loader.SkinNames().at(I) == Skin.Name);
    for (const QString &Colour : Skin.Colors)
      FUZZ_CHECK(Colour.size() == 7 && Colour.startsWith(QLatin1Char('#')));
    const std::optional<TbfwSkinData> Active = Loader.ActivateSkin(Skin.Name);
    FUZZ_CHECK(Active.has_value());
    (void)Active->Color(QStringLiteral("Window"), QStringLiteral("#ffffff"));
  }
  return 0;
}
