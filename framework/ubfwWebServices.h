#pragma once
// Pages of the vendor's web service opened in the user's browser: the
// knowledge base and redirect links.
//
//   TbfwWebservices::GoKnowledgeBaseArticle(Article, 0);
//
// Each returns whether a browser was asked to open the page; without a
// web-service address (the default) nothing opens and the result is false.
#include <QString>

class TbfwWebservices
{
public:
  // ws.dll/kb?id=<article>&cat=<category>
  static bool GoKnowledgeBaseArticle(int AArticleID, int ACategory);
  // ws.dll/kb?cat=<category>
  static bool GoKnowledgeBaseCategory(int ACategory);
  // ws.dll/go?<code>&<param>; both parts go as given, only characters a
  // URL cannot hold are percent-encoded.
  static bool WebRedirect(const QString &ACode, const QString &AParam);

private:
  static bool Open(const QString &APathAndQuery);
};
