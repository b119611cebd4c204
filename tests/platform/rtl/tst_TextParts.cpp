// JoinNonEmpty: blank parts drop out with their separators.
#include "platform/rtl/rtlTextParts.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

class TextParts : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void joinNonEmpty_data()
  {
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("joined");
    QTest::newRow("all there") << QStringList{"261214-08", "Bahnhofstrasse 1", "8001 Zürich"} << ", "
                               << "261214-08, Bahnhofstrasse 1, 8001 Zürich";
    QTest::newRow("no address") << QStringList{"261214-08", "", "8001 Zürich"} << ", " << "261214-08, 8001 Zürich";
    QTest::newRow("number alone") << QStringList{"261214-08", "", ""} << ", " << "261214-08";
    // Parts holding only blanks or tabs count as empty and drop out with their separator.
    QTest::newRow("blanks are empty") << QStringList{" ", "261214-08", "\t"} << " - " << "261214-08";
    // Kept parts are trimmed before joining, so only the separator stands between them.
    QTest::newRow("parts trimmed") << QStringList{" Raumbuch ", " 261214-08 "} << " " << "Raumbuch 261214-08";
    QTest::newRow("nothing") << QStringList{"", " "} << ", " << "";
    // No parts, or only empty ones, give an empty string with no stray separator.
    QTest::newRow("no parts") << QStringList{} << ", " << "";
  }
  void joinNonEmpty()
  {
    QFETCH(QStringList, parts);
    QFETCH(QString, separator);
    QFETCH(QString, joined);
    QCOMPARE(JoinNonEmpty(parts, separator), joined);
  }
};

TRALO_TEST(TextParts)
#include "tst_TextParts.moc"
