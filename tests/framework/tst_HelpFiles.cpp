// The German help as it ships (resources/help/ch-de): context.map has a line
// for every help context the program passes and for no other, each line
// names a page that exists, and the help object opens that page for it;
// every page is read by Python's html.parser without a problem, every link
// and picture it names lies in the folder (and an anchor on its page), and
// every page can be reached from the contents.
#include "TraloTest.h"

#include "framework/uHTMLHelp.h"
#include "framework/ubfwHelpContexts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QUrl>

namespace {

QString HelpFolder() { return TraloTest::Path(TRALO_SOURCE_DIR "/resources/help/ch-de"); }

// context -> page, as the lines of context.map give them.
QMap<int, QString> ContextMap(QStringList &AProblems)
{
  QMap<int, QString> Map;
  const QByteArray Text = TraloTest::ReadFile(QDir(HelpFolder()).filePath(QStringLiteral("context.map")));
  int LineNo = 0;
  for (const QByteArray &Raw : Text.split('\n')) {
    ++LineNo;
    const QString Line = QString::fromUtf8(Raw).trimmed();
    if (Line.isEmpty() || Line.startsWith(QLatin1Char('#')) || Line.startsWith(QLatin1Char(';')))
      continue;
    const qsizetype Eq = Line.indexOf(QLatin1Char('='));
    bool Ok = false;
    const int Context = Eq > 0 ? Line.left(Eq).trimmed().toInt(&Ok) : 0;
    if (!Ok) {
      AProblems << QStringLiteral("context.map, Zeile %1: \"%2\"").arg(LineNo).arg(Line);
      continue;
    }
    if (Map.contains(Context))
      AProblems << QStringLiteral("context.map, Zeile %1: %2 steht zweimal").arg(LineNo).arg(Context);
    Map.insert(Context, Line.mid(Eq + 1).trimmed());
  }
  return Map;
}

// What check_help.py finds in every page of the folder.
QJsonObject Pages()
{
  QByteArray Out, Err;
  const int Rc = TraloTest::RunProgram(TraloTest::Python3(),
                                       {TraloTest::Fixture(QStringLiteral("help/check_help.py")), HelpFolder()}, &Out,
                                       &Err);
  if (Rc != 0)
    qWarning("python3 failed (%d): %s", Rc, Err.constData());
  return QJsonDocument::fromJson(Out).object();
}

// The page (relative to the folder) a link of APage leads to, with the
// anchor after it; empty when the link leaves the folder or names a scheme.
QString Target(const QString &APage, const QString &ALink, QString &AAnchor)
{
  const QUrl Url(ALink);
  AAnchor = Url.fragment();
  if (!Url.scheme().isEmpty() || ALink.startsWith(QLatin1Char('/')))
    return QString();
  const QString Path = Url.path();
  if (Path.isEmpty())
    return APage;
  const QString Joined = QDir::cleanPath(QFileInfo(APage).path() + QLatin1Char('/') + Path);
  return Joined.startsWith(QLatin1String("..")) ? QString() : Joined;
}

} // namespace

class HelpFiles : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void MapHasEveryContextAndOnlyThose()
  {
    QStringList Problems;
    const QMap<int, QString> Map = ContextMap(Problems);
    const QList<int> Contexts = bfwHelpContexts();
    for (int Context : Contexts)
      if (!Map.contains(Context))
        Problems << QStringLiteral("Kontext %1 fehlt in context.map").arg(Context);
    for (auto It = Map.cbegin(); It != Map.cend(); ++It) {
      if (!Contexts.contains(It.key()))
        Problems << QStringLiteral("Kontext %1 benutzt das Programm nicht").arg(It.key());
      if (!It.value().endsWith(QLatin1String(".html")) ||
          !QFileInfo(QDir(HelpFolder()).filePath(It.value())).isFile())
        Problems << QStringLiteral("Kontext %1: die Seite \"%2\" fehlt").arg(It.key()).arg(It.value());
    }
    QVERIFY2(Problems.isEmpty(), qPrintable(Problems.join(QLatin1Char('\n'))));
    // Contexts are distinct numbers.
    QCOMPARE(QSet<int>(Contexts.cbegin(), Contexts.cend()).size(), Contexts.size());
  }

  // The help object opens the mapped page, not the contents, for each.
  void HelpOpensTheMappedPage()
  {
    QStringList Problems;
    const QMap<int, QString> Map = ContextMap(Problems);
    THTMLHelp Help(HelpFolder());
    QVERIFY(Help.Exists());
    for (int Context : bfwHelpContexts()) {
      const QString Expected = QDir::cleanPath(QDir(HelpFolder()).absoluteFilePath(Map.value(Context)));
      if (Help.ContextPage(Context) != Expected)
        Problems << QStringLiteral("%1: %2 statt %3").arg(Context).arg(Help.ContextPage(Context), Expected);
    }
    QVERIFY2(Problems.isEmpty(), qPrintable(Problems.join(QLatin1Char('\n'))));
  }

  void PagesParseAndTheirLinksResolve()
  {
    const QJsonObject Found = Pages();
    QVERIFY(Found.contains(QStringLiteral("index.html")));
    QStringList Problems;
    QSet<QString> Reached{QStringLiteral("index.html")};
    QStringList Walk{QStringLiteral("index.html")};
    // Every page, from the contents on, along the links.
    while (!Walk.isEmpty()) {
      const QString Page = Walk.takeFirst();
      for (const QJsonValue &L : Found.value(Page).toObject().value(QStringLiteral("links")).toArray()) {
        QString Anchor;
        const QString To = Target(Page, L.toArray().at(2).toString(), Anchor);
        if (To.endsWith(QLatin1String(".html")) && Found.contains(To) && !Reached.contains(To)) {
          Reached.insert(To);
          Walk << To;
        }
      }
    }
    for (auto It = Found.constBegin(); It != Found.constEnd(); ++It) {
      const QString Page = It.key();
      const QJsonObject Info = It.value().toObject();
      for (const QJsonValue &P : Info.value(QStringLiteral("problems")).toArray())
        Problems << Page + QStringLiteral(": ") + P.toString();
      if (!Reached.contains(Page))
        Problems << Page + QStringLiteral(": von der Inhaltsseite aus nicht erreichbar");
      for (const QJsonValue &L : Info.value(QStringLiteral("links")).toArray()) {
        const QString Link = L.toArray().at(2).toString();
        QString Anchor;
        const QString To = Target(Page, Link, Anchor);
        if (To.isEmpty() || !QFileInfo(QDir(HelpFolder()).filePath(To)).isFile()) {
          Problems << Page + QStringLiteral(": \"%1\" führt ins Leere").arg(Link);
          continue;
        }
        if (!Anchor.isEmpty() &&
            !Found.value(To).toObject().value(QStringLiteral("ids")).toArray().contains(QJsonValue(Anchor)))
          Problems << Page + QStringLiteral(": der Anker \"%1\" fehlt").arg(Link);
      }
    }
    QVERIFY2(Problems.isEmpty(), qPrintable(Problems.join(QLatin1Char('\n'))));
  }
};

TRALO_TEST(HelpFiles)
#include "tst_HelpFiles.moc"
