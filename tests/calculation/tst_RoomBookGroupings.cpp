// Room-book groupings: their comma texts (also against Free Pascal's
// TStringList), ids, the entries of an image combo, and the rules of the
// page "Raumbuch" that need no window.
#include "TraloTest.h"

#include "calculation/uRaumbuchGruppierung.h"
#include "calculation/uRaumbuchOptionen.h"
#include "tests/platform/rtl/FpcProgram.h"

#include <QVariant>

namespace {

// "id:name" per entry, joined by "|".
QString Entries(const TRaumbuchGruppierung &G)
{
  // Each entry comes out as id, colon and name, joined by bars, for example "1:Nord|2:Süd"; a
  // grouping with no entries gives the empty string, which the data rows use for "no entries".
  QStringList Out;
  for (int i = 0; i < G.Count(); ++i)
    Out << QString::number(G.Items(i).ID()) + u':' + G.Items(i).Name();
  return Out.join(u'|');
}

// Stands in for the combo's items.
struct TFakeCombo
{
  // Value and display text of each added item, in the order they were added; FillImageItems must
  // clear and refill this list.
  QList<QPair<QVariant, QString>> Items;
  bool Updates = true;
  // Counts only the calls that switch updates off, so a test can check that filling suspended
  // updates exactly once and ended with them on again.
  int UpdatesOffSeen = 0;
  bool updatesEnabled() const { return Updates; }
  void setUpdatesEnabled(bool A)
  {
    Updates = A;
    UpdatesOffSeen += A ? 0 : 1;
  }
  void clear() { Items.clear(); }
  // The third argument is dropped; the tests check only each item's value and text.
  void AddItem(const QVariant &V, const QString &D, int) { Items << qMakePair(V, D); }
};

// The five groupings of the round trip: names and entries with blanks,
// commas and double quotes.
struct TGroupCase
{
  QString Name;
  QStringList Entries;
};
// The third case has an entry with a leading blank and an empty entry, the fourth has an empty
// name and no entries, and the fifth has entries made of two double quotes and of a lone comma, so
// every level of quote doubling is exercised.
QList<TGroupCase> RoundTripGroups()
{
  return {{QStringLiteral("Zone"), {QStringLiteral("Nord"), QStringLiteral("Süd West")}},
          {QStringLiteral("Mieter, Firma"), {QStringLiteral("A, B & C"), QStringLiteral("Das \"grosse\" Büro")}},
          {QStringLiteral("\"Teil\" 3"), {QStringLiteral("x=y"), QStringLiteral(" führend"), QString()}},
          {QString(), {}},
          {QStringLiteral("Fünf"), {QStringLiteral("\"\""), QStringLiteral(",")}}};
}

} // namespace

class RoomBookGroupings : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Entries whose key is not a whole integer ("x", "1a") are dropped and not written back, and an
  // entry without an id reads as id 0. The written text always carries f, quotes any part that
  // holds a blank or a comma, and equals "n=,f=1" for empty input. With a readable f the expected
  // NextFreeID is f plus the entries kept (3+2=5, 2+1=3). Without one it is 5 when the only id is
  // 4, and 1 when there are no entries.
  void readAndWrite_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("nextFreeID");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("written");
    QTest::newRow("name and f only") << "n=Zone,f=3" << "Zone" << 3 << "" << "n=Zone,f=3";
    QTest::newRow("ids 1 and 2 below f") << "n=Zone,f=3,\"1=n=Nord,id=1\",\"2=n=Süd,id=2\"" << "Zone" << 5
                                         << "1:Nord|2:Süd" << "n=Zone,f=5,\"1=n=Nord,id=1\",\"2=n=Süd,id=2\"";
    QTest::newRow("key not a whole integer") << "n=Zone,f=2,\"x=n=Weg,id=7\",\"1a=n=Weg,id=8\",\"1=n=A,id=1\""
                                             << "Zone" << 3 << "1:A" << "n=Zone,f=3,\"1=n=A,id=1\"";
    QTest::newRow("f missing") << "n=Zone" << "Zone" << 1 << "" << "n=Zone,f=1";
    QTest::newRow("f no integer") << "n=Zone,f=abc,\"4=n=D,id=4\"" << "Zone" << 5 << "4:D" << "n=Zone,f=5,\"4=n=D,id=4\"";
    QTest::newRow("id missing is 0") << "n=Zone,f=2,1=n=Ohne" << "Zone" << 3 << "0:Ohne"
                                     << "n=Zone,f=3,\"0=n=Ohne,id=0\"";
    QTest::newRow("empty text") << "" << "" << 1 << "" << "n=,f=1";
    QTest::newRow("name with blank") << "\"n=Zone Nord\",f=1" << "Zone Nord" << 1 << "" << "\"n=Zone Nord\",f=1";
  }
  void readAndWrite()
  {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, nextFreeID);
    QFETCH(QString, entries);
    QFETCH(QString, written);
    TRaumbuchGruppierung G;
    // The same object reads and then writes, so "written" is what CommaText builds from the parsed
    // state, not the input echoed back.
    G.SetCommaText(text);
    QCOMPARE(G.Name(), name);
    QCOMPARE(G.NextFreeID(), nextFreeID);
    QCOMPARE(Entries(G), entries);
    QCOMPARE(G.CommaText(), written);
  }

  // A new entry takes NextFreeID, which is above every stored id.
  void addAfterRead()
  {
    TRaumbuchGruppierung G;
    // A fresh grouping starts handing out ids at 1.
    QCOMPARE(G.NextFreeID(), 1);
    G.SetCommaText(QStringLiteral("n=Zone,f=3,\"1=n=Nord,id=1\",\"2=n=Süd,id=2\""));
    // After the read NextFreeID is 5, so the added entry takes id 5 and the counter moves on to 6;
    // its name stays empty, which is why it later shows as "5:".
    TRaumbuchGruppierungItem &E = G.Add();
    QCOMPARE(E.ID(), 5);
    QCOMPARE(G.NextFreeID(), 6);
    QCOMPARE(E.Color(), clNone);
    // FindItem looks up by id, not by position, and yields null for an id no entry has, here 3.
    QCOMPARE(G.FindItem(2)->Name(), QStringLiteral("Süd"));
    QVERIFY(!G.FindItem(3));
    QCOMPARE(G.IndexOf(&E), 2);
    // Delete takes a position: index 0 removes Nord, and the remaining entries keep their ids.
    G.Delete(0);
    QCOMPARE(Entries(G), QStringLiteral("2:Süd|5:"));
  }

  void colour_data()
  {
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("written");
    // The "none" row expects no c field at all, while 0 and negative colours are written as
    // numbers, so clNone must differ from all three other values.
    QTest::newRow("none") << clNone << "n=Rot,id=1";
    QTest::newRow("red") << 255 << "n=Rot,id=1,c=255";
    QTest::newRow("zero") << 0 << "n=Rot,id=1,c=0";
    QTest::newRow("negative") << -16777201 << "n=Rot,id=1,c=-16777201";
  }
  void colour()
  {
    QFETCH(int, color);
    QFETCH(QString, written);
    TRaumbuchGruppierung G;
    TRaumbuchGruppierungItem &E = G.Add();
    E.SetName(QStringLiteral("Rot"));
    E.SetColor(color);
    // An entry's own text has no "1=" key; that key is added only when the grouping writes its
    // entries.
    QCOMPARE(E.CommaText(), written);
    TRaumbuchGruppierung Back;
    // Round trip through the whole grouping text, so the colour survives the entry's nested
    // quoting.
    Back.SetCommaText(G.CommaText());
    QCOMPARE(Back.Count(), 1);
    QCOMPARE(Back.Items(0).Color(), color);
    // An unreadable colour is no colour.
    Back.Items(0).SetCommaText(QStringLiteral("n=Rot,id=1,c=rot"));
    QCOMPARE(Back.Items(0).Color(), clNone);
  }

  // The contract option's five lines; a grouping goes back into its line.
  void groupsOfTheOption()
  {
    // Starts from an empty list, so each LoadFromGroups finds no line for n and yields an empty
    // grouping that SaveToGroups then adds under key n.
    TStringList Groups;
    Groups.SetCommaText(QString());
    for (int n = 1; n <= kRaumbuchGruppierungCount; ++n) {
      TRaumbuchGruppierung G;
      G.LoadFromGroups(Groups, n);
      G.SetName(n == 2 ? QStringLiteral("Mieter") : QString());
      if (n == 2)
        G.Add().SetName(QStringLiteral("Muster AG"));
      G.SaveToGroups(Groups, n);
    }
    // Five lines, one per grouping slot, even though only slot 2 has content.
    QCOMPARE(Groups.Count(), 5);
    QCOMPARE(Groups.CommaText(), QStringLiteral("\"1=n=,f=1\",\"2=n=Mieter,f=2,\"\"1=\"\"\"\"n=Muster AG\"\"\"\",id=1\"\"\","
                                                "\"3=n=,f=1\",\"4=n=,f=1\",\"5=n=,f=1\""));
    TRaumbuchGruppierung G;
    G.LoadFromGroups(Groups, 2);
    QCOMPARE(G.Name(), QStringLiteral("Mieter"));
    QCOMPARE(Entries(G), QStringLiteral("1:Muster AG"));
  }

  void fillImageItems()
  {
    TRaumbuchGruppierung G;
    G.SetCommaText(QStringLiteral("n=Zone,f=1,\"1=n=Nord,id=4\",\"2=n=Süd,id=2\""));
    TFakeCombo C;
    // A leftover item that FillImageItems must remove.
    C.Items << qMakePair(QVariant(9), QStringLiteral("alt"));
    G.FillImageItems(C);
    QCOMPARE(C.Items.size(), 3);
    // The first item has an invalid value and empty text, an entry for no grouping, ahead of the
    // real ones.
    QVERIFY(!C.Items[0].first.isValid());
    QCOMPARE(C.Items[0].second, QString());
    // Items follow entry order and carry the entry id as value, so 4 comes before 2.
    QCOMPARE(C.Items[1].first.toInt(), 4);
    QCOMPARE(C.Items[1].second, QStringLiteral("Nord"));
    QCOMPARE(C.Items[2].first.toInt(), 2);
    QCOMPARE(C.UpdatesOffSeen, 1);
    QVERIFY(C.Updates);
  }

  // Our option text read by Free Pascal's TStringList gives the same five
  // lines, names and ids; the text Free Pascal writes from the same
  // groupings equals ours and reads back to them.
  void freePascalRoundTrip()
  {
    using FpcProgram::PasStr;
    const QList<TGroupCase> Cases = RoundTripGroups();
    TStringList Groups;
    QStringList Expected;
    // Each case is built in a fresh grouping, so its entries get ids 1, 2, … in order.
    for (int n = 1; n <= Cases.size(); ++n) {
      TRaumbuchGruppierung G;
      G.SetName(Cases[n - 1].Name);
      for (const QString &E : Cases[n - 1].Entries)
        G.Add().SetName(E);
      G.SaveToGroups(Groups, n);
      // Expected line per grouping as "n|name|NextFreeID|id=name…", for example
      // "1|Zone|3|1=Nord|2=Süd West".
      QString Line = QString::number(n) + u'|' + G.Name() + u'|' + QString::number(G.NextFreeID());
      for (int i = 0; i < G.Count(); ++i)
        Line += u'|' + QString::number(G.Items(i).ID()) + u'=' + G.Items(i).Name();
      Expected << Line;
    }
    const QString Ours = Groups.CommaText();

    // Entry builds an entry text the Pascal way, a list holding "n=" and "id=" lines turned into
    // CommaText, so the nesting matches the C++ writer.
    const QString Decl = QStringLiteral(
        "var L, G, E: TStringList; I, N, K: Integer; S, T: string;\n"
        "function Entry(const AName: string; AId: Integer): string;\n"
        "var X: TStringList;\n"
        "begin X := TStringList.Create; X.Add('n=' + AName); X.Add('id=' + IntToStr(AId));\n"
        "Result := X.CommaText; X.Free; end;\n");
    // Read ours.
    QString Body = QStringLiteral("L := TStringList.Create; G := TStringList.Create; E := TStringList.Create;\n"
                                  "L.CommaText := %1; WriteLn(L.Count);\n"
                                  "for N := 1 to 5 do begin\n"
                                  "  G.CommaText := L.Values[IntToStr(N)];\n"
                                  "  S := IntToStr(N) + '|' + G.Values['n'] + '|' + G.Values['f'];\n"
                                  "  for I := 0 to G.Count - 1 do\n"
                                  "    if TryStrToInt(G.Names[I], K) then begin\n"
                                  "      E.CommaText := G.ValueFromIndex[I];\n"
                                  "      S := S + '|' + E.Values['id'] + '=' + E.Values['n'];\n"
                                  "    end;\n"
                                  "  WriteLn(S);\n"
                                  "end;\n")
                       .arg(PasStr(Ours));
    // Write the same groupings.
    Body += QStringLiteral("L.Clear;\n");
    for (int n = 1; n <= Cases.size(); ++n) {
      // f is written as the entry count plus one, the NextFreeID a fresh grouping has after adding
      // that many entries, so that Pascal's text can equal ours.
      Body += QStringLiteral("G.Clear; G.Add('n=' + %1); G.Add('f=%2');\n")
                  .arg(PasStr(Cases[n - 1].Name))
                  .arg(Cases[n - 1].Entries.size() + 1);
      for (int i = 0; i < Cases[n - 1].Entries.size(); ++i)
        Body += QStringLiteral("G.Add('%1=' + Entry(%2, %1));\n").arg(i + 1).arg(PasStr(Cases[n - 1].Entries[i]));
      Body += QStringLiteral("L.Add('%1=' + G.CommaText);\n").arg(n);
    }
    Body += QStringLiteral("WriteLn(L.CommaText);\n");

    QStringList Lines;
    QString Error;
    // On failure the test stops and shows Error's text.
    QVERIFY2(FpcProgram::Run(QStringLiteral("SysUtils, Classes"), Decl, Body, Lines, Error), qPrintable(Error));
    // One line with the count, five grouping lines, then the text Pascal wrote.
    QCOMPARE(Lines.size(), 7);
    QCOMPARE(Lines[0], QStringLiteral("5"));
    QCOMPARE(Lines.mid(1, 5), Expected);
    // Pascal's written text must match ours character for character.
    QCOMPARE(Lines[6], Ours);

    TStringList Theirs;
    Theirs.SetCommaText(Lines[6]);
    for (int n = 1; n <= Cases.size(); ++n) {
      TRaumbuchGruppierung G;
      G.LoadFromGroups(Theirs, n);
      QString Line = QString::number(n) + u'|' + G.Name() + u'|' + QString::number(G.NextFreeID());
      for (int i = 0; i < G.Count(); ++i)
        Line += u'|' + QString::number(G.Items(i).ID()) + u'=' + G.Items(i).Name();
      // Reading raises f by the number of entries.
      QString Want = Expected[n - 1];
      QStringList Parts = Want.split(u'|');
      // For example Zone: Pascal stored f=3 and reading adds its 2 entries, giving 5; the empty
      // grouping stays at 1+0=1.
      Parts[2] = QString::number(Parts[2].toInt() + Cases[n - 1].Entries.size());
      QCOMPARE(Line, Parts.join(u'|'));
    }
  }

  // Which fields and buttons of a run show, for every N.
  void feldReihe_data()
  {
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("fewer");
    QTest::addColumn<int>("afterMore");
    QTest::addColumn<int>("afterFewer");
    // One character per field: "x" shown, "." not.
    QTest::newRow("5, N=0") << 5 << 0 << "....." << "x...." << "....." << 1 << 1;
    QTest::newRow("5, N=1") << 5 << 1 << "x...." << "x...." << "....." << 2 << 1;
    QTest::newRow("5, N=2") << 5 << 2 << "xx..." << ".x..." << ".x..." << 3 << 1;
    QTest::newRow("5, N=3") << 5 << 3 << "xxx.." << "..x.." << "..x.." << 4 << 2;
    QTest::newRow("5, N=4") << 5 << 4 << "xxxx." << "...x." << "...x." << 5 << 3;
    QTest::newRow("5, N=5") << 5 << 5 << "xxxxx" << "....." << "....x" << 5 << 4;
    QTest::newRow("3, N=0") << 3 << 0 << "..." << "x.." << "..." << 1 << 1;
    QTest::newRow("3, N=1") << 3 << 1 << "x.." << "x.." << "..." << 2 << 1;
    QTest::newRow("3, N=2") << 3 << 2 << "xx." << ".x." << ".x." << 3 << 1;
    QTest::newRow("3, N=3") << 3 << 3 << "xxx" << "..." << "..x" << 3 << 2;
  }
  void feldReihe()
  {
    QFETCH(int, max);
    QFETCH(int, count);
    QFETCH(QString, fields);
    QFETCH(QString, more);
    QFETCH(QString, fewer);
    QFETCH(int, afterMore);
    QFETCH(int, afterFewer);
    const TFeldReihe R(max, count);
    QString F, M, L;
    for (int k = 1; k <= max; ++k) {
      F += R.FieldVisible(k) ? u'x' : u'.';
      M += R.MoreVisible(k) ? u'x' : u'.';
      L += R.FewerVisible(k) ? u'x' : u'.';
    }
    QCOMPARE(F, fields);
    QCOMPARE(M, more);
    QCOMPARE(L, fewer);
    // Two copies of the same row, so More and Fewer each start from the unchanged state.
    TFeldReihe Up = R, Down = R;
    Up.More();
    Down.Fewer();
    QCOMPARE(Up.Count(), afterMore);
    QCOMPARE(Down.Count(), afterFewer);
  }

  void countOf()
  {
    // The count is the position of the last non-empty value, so gaps before it count, and "-"
    // counts as filled.
    QCOMPARE(TFeldReihe::CountOf({"", "", "", "", ""}), 0);
    QCOMPARE(TFeldReihe::CountOf({"A", "", "", "", ""}), 1);
    QCOMPARE(TFeldReihe::CountOf({"", "", "C", "", ""}), 3);
    QCOMPARE(TFeldReihe::CountOf({"-", "B", "", "", "E"}), 5);
  }

  void stored_data()
  {
    QTest::addColumn<bool>("aktiv");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("weeks");
    // When active, any text that is not a positive integer gives 52 weeks; when inactive the
    // result is 0 whatever the text.
    QTest::newRow("empty") << true << "" << 52;
    QTest::newRow("0") << true << "0" << 52;
    QTest::newRow("abc") << true << "abc" << 52;
    QTest::newRow("-3") << true << "-3" << 52;
    QTest::newRow("48") << true << "48" << 48;
    QTest::newRow("off") << false << "48" << 0;
  }
  void stored()
  {
    QFETCH(bool, aktiv);
    QFETCH(QString, text);
    QFETCH(int, weeks);
    QCOMPARE(BetriebswochenWert(aktiv, text), weeks);
  }

  void feldWert()
  {
    QCOMPARE(RaumbuchFeldWert(QStringLiteral("Teppich"), true), QStringLiteral("Teppich"));
    // A shown field with no text gives "-", a hidden one gives the empty string even with text.
    QCOMPARE(RaumbuchFeldWert(QString(), true), QStringLiteral("-"));
    QCOMPARE(RaumbuchFeldWert(QStringLiteral("Teppich"), false), QString());
  }
};

TRALO_TEST(RoomBookGroupings)
#include "tst_RoomBookGroupings.moc"
