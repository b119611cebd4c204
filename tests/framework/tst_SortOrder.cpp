// Reordering by drag and drop: shown rows numbered by tens, the dragged row
// just above or below its target.
#include "framework/ubfwSortOrder.h"
#include "platform/data/dataMemTable.h"
#include "tests/testmain/TraloTest.h"

class SortOrder : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void dragReorder_data()
  {
    QTest::addColumn<QList<qint64>>("shown");
    QTest::addColumn<qint64>("dragged");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QList<int>>("positions"); // in the order of shown
    QTest::newRow("last onto first") << QList<qint64>{1, 2, 3} << qint64(3) << qint64(1) << QList<int>{10, 20, 9};
    QTest::newRow("first onto last") << QList<qint64>{1, 2, 3} << qint64(1) << qint64(3) << QList<int>{31, 20, 30};
    QTest::newRow("onto the next") << QList<qint64>{5, 6} << qint64(5) << qint64(6) << QList<int>{21, 20};
    QTest::newRow("onto itself") << QList<qint64>{1, 2} << qint64(1) << qint64(1) << QList<int>{};
    QTest::newRow("not shown") << QList<qint64>{1, 2} << qint64(7) << qint64(1) << QList<int>{};
  }
  void dragReorder()
  {
    QFETCH(QList<qint64>, shown);
    QFETCH(qint64, dragged);
    QFETCH(qint64, target);
    QFETCH(QList<int>, positions);
    const QHash<qint64, int> New = bfwSortOrderDrop(shown, dragged, target);
    QList<int> Got;
    if (!New.isEmpty())
      for (qint64 Row : shown)
        Got << New.value(Row);
    QCOMPARE(Got, positions);
  }

  // On a dataset: the rows it shows are the view; only changed values are
  // posted, and the dragged row is current afterwards.
  void dragReorderDataSet()
  {
    TMemTable T;
    T.AddField(QStringLiteral("ID"), ftInteger);
    T.AddField(QStringLiteral("Sort"), ftInteger);
    T.Open();
    for (int i = 1; i <= 4; ++i)
      T.AppendRecord({i, i * 10});
    int Posts = 0;
    T.AfterPost = [&Posts](TDataSet &) { ++Posts; };
    QVERIFY(bfwSortOrderDropDataSet(T, QStringLiteral("ID"), QStringLiteral("Sort"), 4, 2));
    QCOMPARE(Posts, 1);
    QCOMPARE(T.FieldByName(QStringLiteral("ID")).AsInteger(), 4);
    QCOMPARE(T.FieldByName(QStringLiteral("Sort")).AsInteger(), 19);
    QVERIFY(!bfwSortOrderDropDataSet(T, QStringLiteral("ID"), QStringLiteral("Sort"), 4, 4));
  }
};

TRALO_TEST(SortOrder)
#include "tst_SortOrder.moc"
