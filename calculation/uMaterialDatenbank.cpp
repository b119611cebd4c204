/*
 * Reads the article XML files named by TVorlagenDateien into a dataset and matches search texts
 * against titles and numbers. MaterialFelderAnlegen defines the fields before the dataset opens.
 * MaterialienLaden then calls ReadMaterialFile for each file, which appends one row per child
 * element of the root. TMaterialSuche turns the user's text into a LIKE pattern.
 */
#include "calculation/uMaterialDatenbank.h"

#include "calculation/uVorlagenDateien.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlCurrency.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QFileInfo>

void MaterialFelderAnlegen(TDataSet &AData)
{
  AData.AddField(QStringLiteral("ID"), ftAutoInc);
  AData.AddField(QStringLiteral("Source"), ftInteger);
  AData.AddField(QStringLiteral("Title"), ftWideString, 255);
  AData.AddField(QStringLiteral("Nr"), ftWideString, 255);
  AData.AddField(QStringLiteral("Text"), ftWideMemo);
  AData.AddField(QStringLiteral("Price"), ftCurrency);
  AData.AddField(QStringLiteral("Type"), ftInteger);
}

namespace {

QString ChildText(const TXMLNode &AArticle, const QString &AName)
{
  // A missing child gives an empty string, so each part of an article is optional.
  const TXMLNode N = AArticle.FirstChildElement(AName);
  return N ? N.Text() : QString();
}

} // namespace

bool ReadMaterialFile(TDataSet &AData, const QString &AFilename, int ASource)
{
  // A missing path or a directory fails before the XML parser is tried.
  if (!QFileInfo(AFilename).isFile())
    return false;
  TbfwXMLDoc Doc(QStringLiteral("root"));
  if (!Doc.LoadFromFile(AFilename))
    return false;
  const TXMLNode Root = Doc.RootNode();
  if (!Root)
    return false;
  // A type or price that does not parse falls back to 0 or a default Currency, and the file still
  // loads.
  const QChar Decimal = DefaultFormatSettings().DecimalSeparator;
  for (const TXMLNode &Article : Root.ChildElements()) {
    int Type = 0;
    if (!TryStrToInt(ChildText(Article, QStringLiteral("type")).trimmed(), Type))
      Type = 0;
    Currency Price;
    if (!Currency::TryFromString(ChildText(Article, QStringLiteral("price")).trimmed(), Price, Decimal))
      Price = Currency();
    AData.Append();
    AData.FieldByName(QStringLiteral("Source")).SetAsInteger(ASource);
    AData.FieldByName(QStringLiteral("Title")).SetAsString(ChildText(Article, QStringLiteral("text_de")));
    AData.FieldByName(QStringLiteral("Nr")).SetAsString(ChildText(Article, QStringLiteral("nr")));
    AData.FieldByName(QStringLiteral("Price")).SetAsCurrency(Price);
    // Type 1 is stored as 100; any other value is stored as 900, including 0 for a missing type.
    AData.FieldByName(QStringLiteral("Type")).SetAsInteger(Type == 1 ? 100 : 900);
    AData.Post();
  }
  return true;
}

void MaterialienLaden(TDataSet &AData, QStringList &AFailed)
{
  TVorlagenDateien Dateien;
  QStringList Files;
  Dateien.GetFiles(TVorlagenDateien::ftErweiterung, Files);
  // Source is the file's position in Files, so a failing file still uses up its index.
  for (int I = 0; I < Files.size(); ++I)
    if (!ReadMaterialFile(AData, Files.at(I), I))
      AFailed << Files.at(I);
}

TMaterialSuche::TMaterialSuche(const QString &AText)
{
  QString Text = AText.trimmed();
  if (Text.isEmpty())
    return;
  // The text becomes a prefix pattern: "*rub" gives "%rub%" and "Tür" gives "Tür%". An empty text
  // leaves FPattern unset, and Matches then accepts every article.
  Text.replace(QLatin1Char('*'), QLatin1Char('%'));
  FPattern.emplace(QString(Text + QLatin1Char('%')));
}

bool TMaterialSuche::Matches(const QString &ATitle, const QString &ANr) const
{
  return !FPattern || FPattern->Matches(ATitle) || FPattern->Matches(ANr);
}
