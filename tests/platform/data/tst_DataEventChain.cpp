// Events as chains: links in front of the handler set before, each link
// calling or skipping the rest, removed by its owner in any order.
#include "platform/data/dataMemTable.h"
#include "tests/testmain/TraloTest.h"

namespace {

using TEvent = TDataEvent<QStringList &>;

TEvent::TLinkId AddNamed(TEvent &AEvent, const QString &AName, bool ACallRest = true)
{
  return AEvent.AddLink([AName, ACallRest](const TEvent::THandler &ARest, QStringList &ALog) {
    ALog << AName;
    if (ACallRest)
      ARest(ALog);
  });
}

} // namespace

class DataEventChain : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void LinksRunNewestFirstThenTheHandler()
  {
    TEvent e;
    QVERIFY(!e);
    e = [](QStringList &ALog) { ALog << QStringLiteral("end"); };
    AddNamed(e, QStringLiteral("a"));
    AddNamed(e, QStringLiteral("b"));
    QStringList log;
    e(log);
    QCOMPARE(log, QStringList({"b", "a", "end"}));
    // Assigning replaces only the end of the chain.
    e = [](QStringList &ALog) { ALog << QStringLiteral("new end"); };
    log.clear();
    e(log);
    QCOMPARE(log, QStringList({"b", "a", "new end"}));
  }

  void ALinkThatSkipsEndsTheRun()
  {
    TEvent e;
    e = [](QStringList &ALog) { ALog << QStringLiteral("end"); };
    AddNamed(e, QStringLiteral("a"));
    AddNamed(e, QStringLiteral("stop"), false);
    QStringList log;
    e(log);
    QCOMPARE(log, QStringList({"stop"}));
  }

  void RemovedInAnyOrder_data()
  {
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older first") << true;
    QTest::newRow("newer first") << false;
  }
  void RemovedInAnyOrder()
  {
    QFETCH(bool, olderFirst);
    TEvent e;
    e = [](QStringList &ALog) { ALog << QStringLiteral("end"); };
    const auto a = AddNamed(e, QStringLiteral("a"));
    const auto b = AddNamed(e, QStringLiteral("b"));
    e.RemoveLink(olderFirst ? a : b);
    QStringList log;
    e(log);
    QCOMPARE(log, QStringList({olderFirst ? "b" : "a", "end"}));
    e.RemoveLink(olderFirst ? b : a);
    e.RemoveLink(a); // twice: ignored
    log.clear();
    e(log);
    QCOMPARE(log, QStringList({"end"}));
    QCOMPARE(e.LinkCount(), 0);
  }

  // A link that goes away during a run is not called afterwards; the one
  // running keeps working until it returns.
  void RemovedWhileRunning()
  {
    TEvent e;
    TEvent::TLinkId older = 0, self = 0;
    older = AddNamed(e, QStringLiteral("older"));
    self = e.AddLink([&](const TEvent::THandler &ARest, QStringList &ALog) {
      e.RemoveLink(self);
      e.RemoveLink(older);
      ALog << QStringLiteral("self");
      ARest(ALog);
    });
    QStringList log;
    e(log);
    QCOMPARE(log, QStringList({"self"}));
    QVERIFY(!e);
  }

  // On a dataset: a link in front of BeforePost that cancels discards the
  // record without calling the handler set before; the data source's
  // change event gets the field, and null for the whole record.
  void DatasetEvents()
  {
    TMemTable t;
    t.AddField(QStringLiteral("Name"), ftString, 20);
    t.Open();
    int handlerCalls = 0;
    t.BeforePost = [&](TDataSet &) { ++handlerCalls; };
    const auto id = t.BeforePost.AddLink([](const TDataSet::TDataSetNotifyEvent &, TDataSet &D) { D.Cancel(); });
    t.Append();
    t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("x"));
    t.Post();
    QCOMPARE(t.RecordCount(), 0);
    QCOMPARE(t.State(), dsBrowse);
    QCOMPARE(handlerCalls, 0);
    t.BeforePost.RemoveLink(id);
    t.AppendRecord({QStringLiteral("y")});
    QCOMPARE(t.RecordCount(), 1);
    QCOMPARE(handlerCalls, 1);

    TDataSource src(&t);
    QStringList changes;
    src.OnDataChange.AddLink([&](const std::function<void(TDataSource &, TField *)> &ARest, TDataSource &S, TField *F) {
      changes << (F ? F->FieldName() : QStringLiteral("-"));
      ARest(S, F);
    });
    t.Edit();
    t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("z"));
    t.Post();
    QCOMPARE(changes, QStringList({"Name", "-"}));
  }
};

TRALO_TEST(DataEventChain)
#include "tst_DataEventChain.moc"
