// Report templates (".qrept") and the report style sheet from arbitrary
// bytes. The first byte chooses: even - the rest is a template followed by
// the parents it asks for, one part each (see Fuzz::Parts), and every
// expression the merged template holds is parsed; odd - the rest is a style
// sheet. Only EReportTemplate may come out of a template that is refused.
#include "FuzzSupport.h"
#include "platform/report/rptExpression.h"
#include "platform/report/rptTemplate.h"

static void ParseExpressions(const TReportTemplate &ATemplate)
{
  auto Expression = [](const QString &AText) {
    TReportExpression E;
    QString Error;
    if (!AText.isEmpty() && !E.Parse(AText, &Error))
      FUZZ_CHECK(!Error.isEmpty());
  };
  for (const TReportVariable &V : ATemplate.Variables)
    Expression(V.Value);
  for (const TReportPage &Page : ATemplate.Pages)
    for (const TReportBand &Band : Page.Bands) {
      Expression(Band.Condition);
      Expression(Band.VisibleExpr);
      for (const TReportObject &Object : Band.Objects) {
        Expression(Object.VisibleExpr);
        Expression(Object.IndentExpr);
        TReportMemoText Memo;
        QString Error;
        if (!Memo.Parse(Object.Text, &Error))
          FUZZ_CHECK(!Error.isEmpty());
      }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const QByteArray Rest = Fuzz::Bytes(AData + 1, ASize - 1);
  if (AData[0] & 1) {
    TReportStyleSheet Sheet;
    QString Error;
    if (!Sheet.LoadFromXML(Rest, &Error)) {
      FUZZ_CHECK(!Error.isEmpty() && Sheet.Styles().empty());
      return 0;
    }
    for (const TReportStyle &Style : Sheet.Styles())
      FUZZ_CHECK(Sheet.Find(Style.Name) != nullptr);
    Sheet.SetFontName(QStringLiteral("Arial"));
    return 0;
  }
  const QList<QByteArray> Parts = Fuzz::Parts(Rest);
  int Asked = 0;
  const TReportParentLoader Loader = [&](const QString &) {
    ++Asked;
    return Asked < Parts.size() ? Parts.at(Asked) : QByteArray();
  };
  TReportTemplate Template;
  try {
    Template.LoadFromXML(Parts.first(), Loader);
  } catch (const EReportTemplate &E) {
    FUZZ_CHECK(!E.Message().isEmpty());
    return 0;
  }
  ParseExpressions(Template);
  for (TReportPage &Page : Template.Pages) {
    FUZZ_CHECK(Page.PageWidthMM() > 0 && Page.PageHeightMM() > 0);
    for (const TReportBand &Band : Page.Bands)
      if (!Band.Objects.empty())
        FUZZ_CHECK(Template.FindObject(Band.Objects.front().Name) != nullptr || Band.Objects.front().Name.isEmpty());
  }
  return 0;
}
