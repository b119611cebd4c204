#include "ubfwWebServices.h"

#include "framework/ubfwInternet.h"
#include "framework/ubfwWindows.h"

#include <QUrl>

namespace {

// Letters and digits stay, and so does every character a URL may hold.
QString AsGiven(const QString &AText)
{
  return QString::fromLatin1(QUrl::toPercentEncoding(AText, QByteArrayLiteral("!#$%&'()*+,-./:;=?@[]_~")));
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
