// Service-list numbers: rooms with the same service content share a number,
// in the order the totals reach them.
#include "RoomBookFixture.h"
#include "tests/testmain/TraloTest.h"

namespace {

// Rooms of one floor, numbered children first, siblings in table order:
//   3 A, 6 D: no children, the empty key;  4 B, 5 C: by room usage 7;
//   7 E: inactive;  8 H and 11 J: the same positions in another order and case;
//   14 K: same work as H;  15 L: same work as the room group 16, whose rooms
//   17 and 18 come after it.
void Build(TRoomBookFixture &F)
{
  F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
  F.Node(2, 1, 12, QStringLiteral("EG"));
  F.Node(3, 2, 15, QStringLiteral("A"));
  F.Node(4, 2, 15, QStringLiteral("B"), {{"FkDetailTyp", 1}, {"FkRaumnutzungsart", 7}});
  F.Node(5, 2, 15, QStringLiteral("C"), {{"FkDetailTyp", 1}, {"FkRaumnutzungsart", 7}});
  F.Node(6, 2, 15, QStringLiteral("D"));
  F.Node(7, 2, 15, QStringLiteral("E"), {{"Inaktiv", true}, {"LVNr", 99}});
  F.Node(8, 2, 15, QStringLiteral("H"));
  F.Node(9, 8, 1, QStringLiteral("Boden"), {{"FkDispositionsplanOfferte", 5}});
  F.Node(10, 8, 1, QStringLiteral("Fenster"), {{"FkDispositionsplanOfferte", 6}});
  F.Node(11, 2, 15, QStringLiteral("J"));
  F.Node(12, 11, 1, QStringLiteral("fenster"), {{"FkDispositionsplanOfferte", 6}});
  F.Node(13, 11, 1, QStringLiteral("boden"), {{"FkDispositionsplanOfferte", 5}});
  F.Node(14, 2, 15, QStringLiteral("K"), {{"FkDetailTyp", 2}, {"FkGleicheArbeitenWie", 8}});
  F.Node(15, 2, 15, QStringLiteral("L"), {{"FkDetailTyp", 2}, {"FkGleicheArbeitenWie", 16}});
  F.Node(16, 2, 14, QStringLiteral("Zone"));
  F.Node(17, 16, 15, QStringLiteral("Büro A"), {{"FkDispositionsplanOfferte", 3}});
  F.Node(18, 16, 15, QStringLiteral("Büro B"), {{"FkDispositionsplanOfferte", 4}});
}

} // namespace

class ServiceListNumbers : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void Numbers_data()
  {
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("lvNr");
    QTest::addColumn<int>("lvTyp");
    QTest::newRow("first empty key: new") << 3 << 1 << 1;
    QTest::newRow("room usage: new") << 4 << 2 << 1;
    QTest::newRow("same room usage: reused") << 5 << 2 << 2;
    QTest::newRow("empty key again: reused") << 6 << 1 << 2;
    QTest::newRow("inactive: kept, type 0") << 7 << 99 << 0;
    QTest::newRow("children's key: new") << 8 << 3 << 1;
    QTest::newRow("same children, other order and case") << 11 << 3 << 2;
    QTest::newRow("same work as a room") << 14 << 3 << 2;
    QTest::newRow("same work as a room group") << 15 << 4 << 1;
    QTest::newRow("room of the group") << 17 << 1 << 2;
    QTest::newRow("other room of the group") << 18 << 1 << 2;
  }

  void Numbers()
  {
    QFETCH(int, node);
    QFETCH(int, lvNr);
    QFETCH(int, lvTyp);
    TRoomBookFixture F;
    Build(F);
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();
    QCOMPARE(F.Value(node, "LVNr").toInt(), lvNr);
    QCOMPARE(F.Value(node, "LVTyp").toInt(), lvTyp);
  }

  void Keys()
  {
    TRoomBookFixture F;
    Build(F);
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();
    const TObjektProgrammCalculatorDataset &list = calc->CalcDataset();
    QCOMPARE(list.LVChildrenChecksum(list.IndexOfID(8)), QStringLiteral("#5#Boden,#6#Fenster"));
    QCOMPARE(list.LVChildrenChecksum(list.IndexOfID(11)), QStringLiteral("#5#boden,#6#fenster"));
    QCOMPARE(list.LVChildrenChecksum(list.IndexOfID(15)), QStringLiteral("\"#3#Büro A\",\"#4#Büro B\""));
    QCOMPARE(list.LastLVNr(), 4);
    // Without the quote flag the object plans (all empty here) are used.
    calc->SetIstOfferte(false);
    calc->DoCalc();
    QCOMPARE(calc->CalcDataset().LVChildrenChecksum(calc->CalcDataset().IndexOfID(8)), QStringLiteral("#0#Boden,#0#Fenster"));
  }
};

TRALO_TEST(ServiceListNumbers)
#include "tst_ServiceListNumbers.moc"
