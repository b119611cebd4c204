/*
 * Builds paths of the web service's knowledge-base and redirect pages and hands them to Open. Open
 * asks TbfwInternet for the full address and TbfwWindows::OpenURL to show it in the browser. An
 * empty address gives false without starting anything. Both redirect parts pass through AsGiven
 * first.
 */
#include "ubfwWebServices.h"

#include "framework/ubfwInternet.h"
#include "framework/ubfwWindows.h"


namespace {

// Letters, digits and every character a URL may hold stay as they are
// (a "%" too, so encoded values pass); the rest is percent-encoded.
QString AsGiven(const QString &AText)
{
  static const QByteArray Allowed("!#$%&'()*+,-./:;=?@[]_~");
  QString Out;
  for (const char C : AText.toUtf8()) {
    const uchar B = uchar(C);
    // Works on each UTF-8 byte, so "a b" becomes "a%20b" and a two-byte letter becomes two escapes
    // with upper-case hex digits; "&", "=" and "%" stay as they are.
    if ((B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || (B >= '0' && B <= '9') || Allowed.contains(C))
      Out += QLatin1Char(C);
    else
      Out += QStringLiteral("%%1").arg(B, 2, 16, QLatin1Char('0')).toUpper();
  }
  return Out;
}

} // namespace

bool TbfwWebservices::Open(const QString &APathAndQuery)
{
  const QString URL = TbfwInternet::WebServiceURL(APathAndQuery);
  return !URL.isEmpty() && TbfwWindows::OpenURL(URL);
}

bool TbfwWebservices::GoKnowledgeBaseArticle(int AArticleID, int ACategory)
{
  return Open(QStringLiteral("ws.dll/kb?id=%1&cat=%2").arg(AArticleID).arg(ACategory));
}

bool TbfwWebservices::GoKnowledgeBaseCategory(int ACategory)
{
  return Open(QStringLiteral("ws.dll/kb?cat=%1").arg(ACategory));
}

bool TbfwWebservices::WebRedirect(const QString &ACode, const QString &AParam)
{
  return Open(QStringLiteral("ws.dll/go?") + AsGiven(ACode) + QLatin1Char('&') + AsGiven(AParam));
}
