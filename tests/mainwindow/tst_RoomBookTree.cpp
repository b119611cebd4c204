// The room book's tree rules without widgets: the drop rule by kinds and
// over the tree (no drop into the own branch), and the shipped templates'
// trees held to it; editable columns, display texts, the model of "Neu",
// and new nodes: their parent, their place among the siblings, the message
// when no parent fits.
#include "QuoteTestSupport.h"

#include "mainwindow/uOfferteCommands.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uRaumbuch.h"
#include "calculation/uRaumbuchGruppierung.h"
#include "database/uObjektVertragBL.h"
#include "platform/data/dataMemTable.h"

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

// Below building 102: floor 107 with room 108 and room group 109 holding
// room 110; a site 111 with a site 112 inside.
const char *const STree =
    "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung, "
    "FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, "
    "NachBedarf, NachBestellung, wMo) VALUES "
    "(107, 12, 102, 12, 'EG', 0, 0, 0, 0, 3, 0, 0, 0, 0), (108, 12, 107, 15, 'Flur', 0, 0, 0, 0, 0, 0, 0, 0, 0), "
    "(109, 12, 107, 14, 'Büros', 0, 0, 0, 0, 1, 0, 0, 0, 0), (110, 12, 109, 15, 'Büro 1', 0, 0, 0, 0, 0, 0, 0, 0, 0), "
    "(111, 12, 101, 9, 'Nord', 0, 0, 0, 0, 2, 0, 0, 0, 0), (112, 12, 111, 9, 'Nord 2', 0, 0, 0, 0, 0, 0, 0, 0, 0);";

// The children of AParent (a treeID) in tree order, as names.
QStringList Children(TMemTable &T, int AParent)
{
  // Collects (Position, name) pairs for the rows whose treeParent equals AParent; for parent 107
  // in STree that is (0, Flur) and (1, Büros), giving "Flur,Büros".
  std::vector<std::pair<int, QString>> Rows;
  for (TBookmark R : T.AllRecords())
    if (T.RecordValue(R, T.FieldByName(QStringLiteral("treeParent")).Index()).toInt() == AParent)
      Rows.emplace_back(T.RecordValue(R, T.FieldByName(QStringLiteral("Position")).Index()).toInt(),
                        T.RecordValue(R, T.FieldByName(QStringLiteral("Bezeichnung")).Index()).toString());
  // Sorts only by Position, and stable_sort keeps the AllRecords order among equal Positions, so
  // ties come out in table order.
  std::stable_sort(Rows.begin(), Rows.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
  QStringList Result;
  for (const auto &R : Rows)
    Result << (R.second.isEmpty() ? QStringLiteral("*") : R.second);
  return Result;
}

// The nodes of AFile's room books that the drop rule would not put below
// their parent, as "name: kind below kind" ("-" for none): every node but a
// root needs a parent that takes it as a child, with or without Shift.
QStringList RefusedNodes(const QString &AFile)
{
  QStringList Refused;
  // Each output line is "name|kind|parent kind". The LEFT JOIN looks for the parent only within
  // the same contract, so a row without a parent gets "-". A name that contains '|' splits into
  // more than three fields and is reported as unreadable.
  const QString Rows = Sqlite3Value(AFile, QStringLiteral("SELECT c.Bezeichnung, c.FkArt, IFNULL(p.FkArt, '-') FROM "
                                                          "tArbeitsposition c LEFT JOIN tArbeitsposition p ON "
                                                          "p.ArbeitspositionID = c.FkOrdner AND p.FkObjektvertrag = "
                                                          "c.FkObjektvertrag ORDER BY c.ArbeitspositionID;"));
  for (const QString &Row : Rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList F = Row.split(QLatin1Char('|'));
    if (F.size() != 3) {
      Refused << QStringLiteral("unreadable: ") + Row;
      continue;
    }
    const int Kind = F.at(1).toInt();
    bool IsParent = false;
    // "-" fails toInt, so IsParent stays false for parentless rows; that is how the root case is
    // told apart.
    const int Parent = F.at(2).toInt(&IsParent);
    // A room book node fits only with no parent; any other node needs a parent kind that takes it
    // as a child either with or without Shift. Example: a floor moved under the root gives kind 12
    // below 0, which is refused.
    const bool Fits = Kind == TRaumbuch::raRaumbuch
                          ? !IsParent
                          : IsParent && (TRaumbuch::CanDropKind(Kind, Parent, false) == TRaumbuch::drChild ||
                                         TRaumbuch::CanDropKind(Kind, Parent, true) == TRaumbuch::drChild);
    if (!Fits)
      Refused << QStringLiteral("%1: %2 below %3").arg(F.at(0), F.at(1), F.at(2));
  }
  return Refused;
}

} // namespace

// The tests that open a quote share FFile. Each of them calls NewFile first, so none sees
// another's edits to the database.
class RoomBookTree : public QObject
{
  Q_OBJECT

  QString FFile;

  // A fresh file for the tests that open the quote.
  bool NewFile()
  {
    // The file name comes from the current test function, so all rows of one data-driven test ask
    // for the same name.
    FFile = NewQuoteDatabase(QStringLiteral("roombook-tree"),
                             QStringLiteral("%1.qldb").arg(QString::fromLatin1(QTest::currentTestFunction())));
    // Setup counts as good only when a path came back and the STree insert printed nothing; any
    // output from Sqlite3Value counts as failure.
    return !FFile.isEmpty() && Sqlite3Value(FFile, QString::fromUtf8(STree)).isEmpty();
  }

private Q_SLOTS:
  // Runs once before every test, so the identity and an empty argument list are in place for all
  // of them.
  void initTestCase()
  {
    FillIdentity();
    SetArguments({});
  }


  // Each row gives a dragged kind, a target kind and the Shift state, with the expected drop
  // result as an int. Shift only matters for some same-kind pairs: 9 on 9 gives 2 without Shift
  // and 1 with it, and 14 on 14 and 16 on 16 behave alike. 15 on 14 gives 2 in both cases.
  void DropKinds_data()
  {
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("drop");
    const struct
    {
      int Dragged, Target;
      bool Shift;
      int Drop;
    } Rows[] = {{9, 0, false, 1},  {10, 0, false, 1},  {16, 0, false, 1}, {12, 0, false, 0}, {15, 0, false, 0},
                {9, 9, false, 2},  {9, 9, true, 1},    {10, 9, false, 1}, {12, 9, false, 0}, {10, 10, false, 2},
                {12, 10, false, 1}, {15, 10, false, 0}, {12, 12, false, 2}, {14, 12, false, 1}, {15, 12, false, 1},
                {14, 14, false, 2}, {14, 14, true, 1},  {15, 14, false, 2}, {15, 14, true, 2}, {15, 15, false, 2},
                {14, 15, false, 0}, {16, 16, false, 2}, {16, 16, true, 1}, {15, 16, false, 0}, {0, 9, false, 0},
                {3, 0, false, 0},   {15, 3, false, 0},  {9, 3, true, 0}};
    // Rows are named like "9 on 9 shift", so a failing pair can be found in the output.
    for (const auto &R : Rows)
      QTest::addRow("%d on %d%s", R.Dragged, R.Target, R.Shift ? " shift" : "")
          << R.Dragged << R.Target << R.Shift << R.Drop;
  }

  void DropKinds()
  {
    QFETCH(int, dragged);
    QFETCH(int, target);
    QFETCH(bool, shift);
    QFETCH(int, drop);
    // The enum is cast to int to match the int "drop" column.
    QCOMPARE(int(TRaumbuch::CanDropKind(dragged, target, shift)), drop);
  }

  // Every template the resource file ships holds a tree the editor's drop
  // rule allows; the check refuses a floor directly below the root.
  void TemplatesFollowTheDropRule_data()
  {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("refused");
    const QString Res = TraloTest::Path(TRALO_CALCULATION_QRES);
    // Templates are the resources of category 5 that carry a non-empty data file.
    const QStringList Templates = Sqlite3Value(Res, QStringLiteral("SELECT resGID FROM tResource WHERE resCategory = 5 "
                                                                   "AND length(resDataFile) > 0;"))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A failed QVERIFY here returns from the data function, so no rows are added.
    QVERIFY(!Templates.isEmpty());
    for (const QString &GID : Templates) {
      const QString File = TraloTest::NewSandboxFile(QStringLiteral("roombook-tree"), GID + QStringLiteral(".qldb"));
      // SQLite's writefile returns the number of bytes written, so "1" means the template's
      // database landed in the sandbox file. Each such file is then expected to have no refused
      // nodes.
      QCOMPARE(Sqlite3Value(Res, QStringLiteral("SELECT writefile('%1', resDataFile) > 0 FROM tResource WHERE resGID = "
                                                "'%2';")
                                     .arg(File, GID)),
               QStringLiteral("1"));
      QTest::newRow(qPrintable(GID)) << File << QStringList();
    }
    // The first template with its floors moved up to the root.
    const QString Flat = TraloTest::NewSandboxFile(QStringLiteral("roombook-tree"), QStringLiteral("flach.qldb"));
    // Rebuilds the path of the first template's copy from the sandbox folder, the GID and ".qldb".
    // This is the same name NewSandboxFile was given in the loop above.
    QVERIFY(QFile::copy(TraloTest::SandboxFolder(QStringLiteral("roombook-tree")) + QLatin1Char('/') +
                            Templates.first() + QStringLiteral(".qldb"),
                        Flat));
    // Moves every floor (kind 12) directly under the root (kind 0) of its own contract. An UPDATE
    // prints nothing, so an empty result means it ran.
    QCOMPARE(Sqlite3Value(Flat, QStringLiteral("UPDATE tArbeitsposition SET FkOrdner = (SELECT r.ArbeitspositionID FROM "
                                               "tArbeitsposition r WHERE r.FkArt = 0 AND r.FkObjektvertrag = "
                                               "tArbeitsposition.FkObjektvertrag) WHERE FkArt = 12;")),
             QString());
    // Only one refusal is expected here, so the first template has one floor, named Erdgeschoss.
    QTest::newRow("floor below the root") << Flat << QStringList{QStringLiteral("Erdgeschoss: 12 below 0")};
  }

  void TemplatesFollowTheDropRule()
  {
    QFETCH(QString, file);
    // QTEST compares the result with the "refused" column of the current row.
    QTEST(RefusedNodes(file), "refused");
  }

  // A site may go into another site with Shift, but never into its own branch.
  void DropNodes()
  {
    // Every check below uses the STree nodes of contract 12.
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // 112 lies inside 111, so 111 dropped onto 112 or onto itself would enter its own branch and
    // is refused. The other way round, 112 becomes a child of 111 with Shift.
    QCOMPARE(R.CanDropNode(112, 111, true), TRaumbuch::drChild);
    QCOMPARE(R.CanDropNode(111, 112, true), TRaumbuch::drNone);
    QCOMPARE(R.CanDropNode(111, 111, true), TRaumbuch::drNone);
    // Room 110 inside group 109, dropped on room 108, is placed as 108's sibling.
    QCOMPARE(R.CanDropNode(110, 108, false), TRaumbuch::drSibling);
    // An unknown target (999) is refused, and so is dragging the root 101.
    QCOMPARE(R.CanDropNode(110, 999, false), TRaumbuch::drNone);
    QCOMPARE(R.CanDropNode(101, 111, false), TRaumbuch::drNone);
  }

  // The move: first child; before the target; after it when the node lay
  // above; refused moves change nothing.
  void MoveNodes_data()
  {
    // A parent of 0 marks a move that MoveNode must refuse. The expected children list the new
    // parent's rows by Position.
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("parent");
    QTest::addColumn<QStringList>("children");
    const auto L = [](const char *A) { return QString::fromUtf8(A).split(QLatin1Char(',')); };
    // 103 dropped on floor 107 becomes its first child, ahead of Flur and Büros.
    QTest::newRow("room into a floor") << 103 << 107 << false << 107 << L("Büro,Flur,Büros");
    // 110 comes after 108 in tree order, so on 108 it goes in front of it: "Büro 1,Flur".
    QTest::newRow("room before a room below") << 110 << 108 << false << 107 << L("Büro 1,Flur,Büros");
    // 108 lies above 110, so dropped on 110 it goes after it, inside group 109.
    QTest::newRow("room after a room above") << 108 << 110 << false << 109 << L("Büro 1,Flur");
    QTest::newRow("room on its room group goes before it") << 110 << 109 << false << 107 << L("Flur,Büro 1,Büros");
    // Site 111 onto its own child 112 is refused, so no children are checked.
    QTest::newRow("site into a site") << 111 << 112 << true << 0 << QStringList();
    QTest::newRow("site on a site with shift") << 112 << 111 << true << 111 << L("Nord 2");
    QTest::newRow("building on the root") << 102 << 101 << false << 101 << L("Gebäude A,Nord");
  }

  void MoveNodes()
  {
    QFETCH(int, node);
    QFETCH(int, target);
    QFETCH(bool, shift);
    QFETCH(int, parent);
    QFETCH(QStringList, children);
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TMemTable &T = Q.S.qRaumdaten();
    // MoveNode must return true exactly when a parent is expected.
    QCOMPARE(R.MoveNode(node, target, shift), parent != 0);
    if (parent == 0) {
      // A refused move must leave the miRaumbuch modification bit clear.
      QCOMPARE(Q.C.Modifications() & miRaumbuch, 0);
      return;
    }
    // Looks up the moved node by treeID and reads its treeParent.
    QCOMPARE(T.Lookup(QStringLiteral("treeID"), node, QStringLiteral("treeParent")).toInt(), parent);
    QCOMPARE(Children(T, parent), children);
    QVERIFY(Q.C.Modifications() & miRaumbuch);
    QVERIFY(Q.S.CalculationDirty());
    // After saving, both FkOrdner and the order by Position in the file must match what the table
    // showed.
    QVERIFY(Q.S.SaveRecord());
    QCOMPARE(Sqlite3Value(FFile, QStringLiteral("SELECT FkOrdner FROM tArbeitsposition WHERE ArbeitspositionID = %1;")
                                     .arg(node)),
             QString::number(parent));
    // The file keeps the order: the siblings' Positions rise in it.
    QCOMPARE(Sqlite3Value(FFile, QStringLiteral("SELECT group_concat(Bezeichnung) FROM (SELECT Bezeichnung FROM "
                                                "tArbeitsposition WHERE FkOrdner = %1 ORDER BY Position);")
                                     .arg(parent)),
             children.join(QLatin1Char(',')));
  }

  // The root stays; a floor goes with everything below it.
  void DeleteNodes()
  {
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TMemTable &T = Q.S.qRaumdaten();
    // Record count of the table before any delete, for comparison below.
    const int Count = T.RecordCount();
    // Deleting the root 101 fails and changes neither the table nor the modification flags.
    QVERIFY(!R.DeleteNode(101));
    QCOMPARE(T.RecordCount(), Count);
    QCOMPARE(Q.C.Modifications() & miRaumbuch, 0);
    QVERIFY(R.DeleteNode(107));
    // Floor 107 goes with room 108, group 109 and room 110, so four records are removed; after the
    // save none of the ids 107 to 110 is left in the file.
    QCOMPARE(T.RecordCount(), Count - 4);
    QVERIFY(Q.C.Modifications() & miRaumbuch);
    QVERIFY(Q.S.SaveRecord());
    QCOMPARE(Sqlite3Value(FFile, QStringLiteral("SELECT count(*) FROM tArbeitsposition WHERE ArbeitspositionID "
                                                "BETWEEN 107 AND 110;")),
             QStringLiteral("0"));
  }

  void ExpandedNodes_data()
  {
    // Entries 0 to 4 each select a set of nodes to expand. In this tree entries 3 and 4 give the
    // same set, since nothing below 107 and 109 holds further children.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QList<qint64>>("expanded");
    QTest::newRow("Raumbuch") << 0 << QList<qint64>();
    QTest::newRow("Gebäude") << 1 << QList<qint64>{101, 111};
    QTest::newRow("Stockwerke") << 2 << QList<qint64>{101, 102, 111};
    QTest::newRow("Räume") << 3 << QList<qint64>{101, 102, 107, 109, 111};
    QTest::newRow("Alles") << 4 << QList<qint64>{101, 102, 107, 109, 111};
  }

  void ExpandedNodes()
  {
    QFETCH(int, entry);
    QFETCH(QList<qint64>, expanded);
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    const std::vector<qint64> Nodes = R.ExpandedNodes(entry);
    // Converted to QList so QCOMPARE can print both sides. The order counts, and the expected
    // lists rise by id.
    QCOMPARE(QList<qint64>(Nodes.begin(), Nodes.end()), expanded);
  }

  // Named groupings are shown with their entries; the others hide.
  void Groupings()
  {
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TStringList Groups;
    TRaumbuchGruppierung G;
    G.SetName(QStringLiteral("Zone"));
    G.Add().SetName(QStringLiteral("Nord"));
    G.Add().SetName(QStringLiteral("Süd"));
    // Of the five grouping columns checked below, the grouping saved with 2 must show as column
    // index 1 only.
    G.SaveToGroups(Groups, 2);
    // The group list is stored as comma text under kRaumbuchGruppierungOption, which
    // ApplyGroupings reads back.
    Q.S.BLObjektVertrag()->SetBearbeitungsoption(QLatin1String(kRaumbuchGruppierungOption), Groups.CommaText());
    const auto Columns = R.ApplyGroupings();
    for (int I = 0; I < 5; ++I)
      QCOMPARE(Columns[size_t(I)].Visible, I == 1);
    QCOMPARE(Columns[1].Caption, QStringLiteral("Zone"));
    // Three items: one with an invalid key first, then the two named entries. Item 1 carries key 1
    // and item 2 the text "Süd".
    QCOMPARE(Columns[1].Items.size(), size_t(3));
    QVERIFY(!Columns[1].Items[0].first.isValid());
    QCOMPARE(Columns[1].Items[1].first.toInt(), 1);
    QCOMPARE(Columns[1].Items[2].second, QStringLiteral("Süd"));
  }

  void DisplayTexts_data()
  {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("aufwand");
    QTest::addColumn<QString>("jahr");
    // Values are minutes. 90 gives "1:30" as hours:minutes and "1.50" as decimal hours. 1500 gives
    // "25:00", so hours run past 24. Null, 0 and text give an empty effort text and "0.00".
    QTest::newRow("null") << QVariant() << QString() << QStringLiteral("0.00");
    QTest::newRow("0") << QVariant(0) << QString() << QStringLiteral("0.00");
    QTest::newRow("90") << QVariant(90.0) << QStringLiteral("1:30") << QStringLiteral("1.50");
    QTest::newRow("1500") << QVariant(1500) << QStringLiteral("25:00") << QStringLiteral("25.00");
    QTest::newRow("text") << QVariant(QStringLiteral("x")) << QString() << QStringLiteral("0.00");
  }

  void DisplayTexts()
  {
    QFETCH(QVariant, value);
    QFETCH(QString, aufwand);
    QFETCH(QString, jahr);
    QCOMPARE(TRaumbuch::AufwandMinutenText(value), aufwand);
    QCOMPARE(TRaumbuch::JahrTotalMinutenText(value), jahr);
  }

  void EditableColumns_data()
  {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("art");
    QTest::addColumn<bool>("editable");
    // For every kind listed, Bezeichnung, Nr and Gruppierung3 are editable. The six fields in the
    // second list are editable only for kinds 15 and 16, and GFlaeche for none.
    for (int Art : {0, 9, 10, 12, 14, 15, 16}) {
      const bool Room = Art == 15 || Art == 16;
      for (const char *F : {"Bezeichnung", "Nr", "Gruppierung3"})
        QTest::addRow("%s %d", F, Art) << QString::fromLatin1(F) << Art << true;
      for (const char *F : {"Flaeche", "FkObjektVertragBodenbelag", "FkObjektVertragReinigungsgruppe",
                            "FkObjektDispositionsplan", "FkObjektDispositionsplan3", "Betriebswochen"})
        QTest::addRow("%s %d", F, Art) << QString::fromLatin1(F) << Art << Room;
      QTest::addRow("GFlaeche %d", Art) << QStringLiteral("GFlaeche") << Art << false;
    }
  }

  void EditableColumns()
  {
    QFETCH(QString, field);
    QFETCH(int, art);
    QFETCH(bool, editable);
    QCOMPARE(TRaumbuch::Editable(field, art), editable);
  }

  void NewNodeKind()
  {
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    // With no quote open, the kind offered is raGebaeude.
    QCOMPARE(R.NewNodeKind(), int(TRaumbuch::raGebaeude));
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TMemTable &T = Q.S.qRaumdaten();
    // Locate moves the current row. The kind offered then follows it: the root and a site give 10,
    // a building 12, and a floor, a room group or a room 15.
    for (auto [Id, Kind] : {std::pair{101, 10}, {102, 12}, {107, 15}, {109, 15}, {110, 15}, {111, 10}}) {
      QVERIFY(T.Locate(QStringLiteral("treeID"), Id));
      QCOMPARE(R.NewNodeKind(), Kind);
    }
  }

  // "Neu" takes the caption and kind of what fits below the current row,
  // also when the row moves by itself.
  void NewNodeCommand_data()
  {
    QTest::addColumn<int>("focused");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tag");
    // Caption and tag of "Neu" follow the same focused-row rule as NewNodeKind.
    QTest::newRow("root") << 101 << QStringLiteral("Gebäude einfügen") << 10;
    QTest::newRow("building") << 102 << QStringLiteral("Stockwerk einfügen") << 12;
    QTest::newRow("floor") << 107 << QStringLiteral("Raum einfügen") << 15;
    QTest::newRow("room group") << 109 << QStringLiteral("Raum einfügen") << 15;
    QTest::newRow("room") << 110 << QStringLiteral("Raum einfügen") << 15;
    QTest::newRow("site") << 111 << QStringLiteral("Gebäude einfügen") << 10;
  }

  void NewNodeCommand()
  {
    QFETCH(int, focused);
    QFETCH(QString, caption);
    QFETCH(int, tag);
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // Only the focused row changes; the command's caption and tag are read afterwards without any
    // other call.
    QVERIFY(Q.S.qRaumdaten().Locate(QStringLiteral("treeID"), focused));
    const TOfferteCommand *Neu = Q.C.Commands().Find(QStringLiteral("mbrdNeu"));
    QCOMPARE(Neu->Caption, caption);
    QCOMPARE(Neu->Tag, tag);
  }

  // The new-node commands and table entry run through the window's commands.
  void Commands()
  {
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    int Edits = 0;
    // Counts how often the edit dialog would run; returning true accepts the new node.
    R.OnEditNode = [&Edits] {
      ++Edits;
      return true;
    };
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TOfferteCommands &C = Q.C.Commands();
    // Only on the page "Raumbuch".
    QVERIFY(!C.Click(QStringLiteral("mbrdNeuRaum")));
    Q.C.SwitchView(pgiRaumdaten);
    TMemTable &T = Q.S.qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 110));
    QVERIFY(C.Click(QStringLiteral("mbrdNeuRaum")));
    // The new node becomes the current record. From room 110 a new room lands under 110's parent
    // 109, and the dialog runs once.
    QCOMPARE(T.FieldByName(QStringLiteral("treeParent")).AsInteger(), 109);
    QCOMPARE(T.FieldByName(QStringLiteral("FkArt")).AsInteger(), 15);
    QCOMPARE(Edits, 1);
    // Turns table entry on: the button shows as down and R.TabellenErfassung follows it.
    QVERIFY(C.Click(QStringLiteral("mbTabellenErfassung")));
    QVERIFY(C.IsDown(QStringLiteral("mbTabellenErfassung")));
    QVERIFY(R.TabellenErfassung);
    // "Neu" on the building adds a floor.
    QVERIFY(T.Locate(QStringLiteral("treeID"), 102));
    QVERIFY(C.Click(QStringLiteral("mbrdNeu")));
    QCOMPARE(T.FieldByName(QStringLiteral("FkArt")).AsInteger(), 12);
    QCOMPARE(T.FieldByName(QStringLiteral("treeParent")).AsInteger(), 102);
    // In table entry the dialog is skipped, so Edits stays 1 after the new floor under building
    // 102.
    QCOMPARE(Edits, 1);
    // A second click turns table entry off, so the new site (kind 9) runs the dialog again.
    QVERIFY(C.Click(QStringLiteral("mbTabellenErfassung")));
    QVERIFY(!R.TabellenErfassung);
    QVERIFY(C.Click(QStringLiteral("mbrdNeuStandort")));
    QCOMPARE(T.FieldByName(QStringLiteral("FkArt")).AsInteger(), 9);
    QCOMPARE(Edits, 2);
  }

  void MapTreeState_data()
  {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("mapped");
    // Ids in FocusedID, ExpandedItems and TopVisibleID are rewritten through the key function:
    // 1002 becomes 7002. The quoted ExpandedItems entry keeps its quotes.
    QTest::newRow("all three") << QStringLiteral("FocusedID=1002,\"ExpandedItems=101,1002,1003\",TopVisibleID=1003")
                               << QStringLiteral("FocusedID=7002,\"ExpandedItems=101,7002,7003\",TopVisibleID=7003");
    // Ids for which NewKey returns an empty string keep their value, and an empty ExpandedItems or
    // an empty state stays as it is.
    QTest::newRow("stored nodes stay") << QStringLiteral("FocusedID=102,ExpandedItems=101,TopVisibleID=101")
                                       << QStringLiteral("FocusedID=102,ExpandedItems=101,TopVisibleID=101");
    QTest::newRow("nothing expanded") << QStringLiteral("FocusedID=1002,ExpandedItems=")
                                      << QStringLiteral("FocusedID=7002,ExpandedItems=");
    QTest::newRow("empty") << QString() << QString();
  }

  void MapTreeState()
  {
    QFETCH(QString, state);
    QFETCH(QString, mapped);
    const auto NewKey = [](const QString &AId) {
      // Ids above 1000 get a key 6000 higher; any other id gets an empty string, meaning no new
      // key.
      return AId.toInt() > 1000 ? QString::number(AId.toInt() + 6000) : QString();
    };
    QCOMPARE(TRaumbuch::MapTreeState(state, NewKey), mapped);
  }

  // The window's tree is asked for its state before the walk and gets it
  // back afterwards, a new node under its new key; a failed save gives the
  // state back as it was.
  void TreeStateAroundTheSave()
  {
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    // Table entry is on, so HandleRaumdatenNeu opens no dialog, and the node is named through its
    // cell.
    R.TabellenErfassung = true;
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TMemTable &T = Q.S.qRaumdaten();
    // Table entry names the node in its cell.
    const auto Named = [&T](const QString &AName) {
      T.Edit();
      T.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(AName);
      T.Post();
    };
    QVERIFY(T.Locate(QStringLiteral("treeID"), 110));
    const int New = R.HandleRaumdatenNeu(15);
    QVERIFY(New > 0);
    Named(QStringLiteral("Neu"));
    // The state refers to the new node by the id it has before the save.
    QString State = QStringLiteral("FocusedID=%1,\"ExpandedItems=101,%1\",TopVisibleID=101").arg(New);
    QStringList Restored;
    int Open = 0;
    // Open counts SaveTreeState against RestoreTreeState, so a value of 0 after the save means
    // each request for the state was answered by a restore.
    R.SaveTreeState = [&] {
      ++Open;
      return State;
    };
    R.RestoreTreeState = [&](const QString &AState) {
      --Open;
      Restored << AState;
    };
    QVERIFY(Q.S.SaveRecord());
    QCOMPARE(Open, 0);
    const QString Key = Sqlite3Value(FFile, QStringLiteral("SELECT ArbeitspositionID FROM tArbeitsposition WHERE "
                                                           "FkOrdner = 109 AND Bezeichnung = 'Neu';"));
    QVERIFY(!Key.isEmpty());
    // The restored state carries the key the file gave the new row in place of its earlier id, and
    // the row's treeID now equals that key.
    QCOMPARE(Restored, QStringList{QStringLiteral("FocusedID=%1,\"ExpandedItems=101,%1\",TopVisibleID=101").arg(Key)});
    QCOMPARE(T.Lookup(QStringLiteral("ArbeitspositionID"), Key.toInt(), QStringLiteral("treeID")).toString(), Key);

    // A failing save: the state goes back unchanged, around the rollback too.
    QVERIFY(T.Locate(QStringLiteral("treeID"), 110));
    const int Second = R.HandleRaumdatenNeu(15);
    Named(QStringLiteral("Zweiter"));
    State = QStringLiteral("FocusedID=%1,ExpandedItems=101").arg(Second);
    Restored.clear();
    // The trigger aborts every insert into tArbeitsposition, so saving the second new node fails.
    QVERIFY(Sqlite3Value(FFile, QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON tArbeitsposition BEGIN "
                                               "SELECT RAISE(ABORT, 'kaputt'); END;"))
                .isEmpty());
    // Queues the answer for the error message the failed save shows.
    Q.Messages.AddAnswer(mrOk);
    QVERIFY(!Q.S.SaveRecord());
    QCOMPARE(Open, 0);
    QVERIFY(!Restored.isEmpty());
    // Every restore, including the one around the rollback, gets the state back unchanged.
    for (const QString &S : Restored)
      QCOMPARE(S, State);
    // After the rollback the second node is still in the table under the id it had before the
    // save.
    QCOMPARE(T.Lookup(QStringLiteral("treeID"), Second, QStringLiteral("treeID")).toInt(), Second);
  }

  // "Berechnen" of the menu: the calculation runs forced; its failure is shown.
  void Berechnen()
  {
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    QList<bool> Runs;
    // Records the force flag of each run, and throws on the second run to stand in for a failed
    // calculation.
    Q.S.Hooks.CalculateRoomBook = [&Runs](bool AForce) {
      Runs << AForce;
      if (Runs.size() == 2)
        throw Exception(QStringLiteral("Das Raumbuch konnte nicht berechnet werden. kaputt"));
    };
    R.Berechnen();
    // The first run is forced and shows no message.
    QCOMPARE(Runs, QList<bool>{true});
    QVERIFY(Q.Messages.Questions.isEmpty());
    Q.Messages.AddAnswer(mrOk);
    R.Berechnen();
    QCOMPARE(Runs.size(), 2);
    QCOMPARE(Q.Messages.Questions.size(), 1);
    // The second run fails; its exception text is shown once as a message and answered with the
    // queued mrOk.
    QCOMPARE(Q.Messages.Questions.first().Content, QStringLiteral("Das Raumbuch konnte nicht berechnet werden. kaputt"));
  }

  void NewNode_data()
  {
    QTest::addColumn<int>("focused");
    QTest::addColumn<int>("art");
    // The expected children list the parent's rows by Position, with "*" as the new node.
    QTest::addColumn<int>("parent"); // 0: refused with the message
    QTest::addColumn<QStringList>("children");
    const auto L = [](const char *A) { return QString::fromUtf8(A).split(QLatin1Char(',')); };
    // A new room on room 108 goes right after it; a new room on floor 107 goes last.
    QTest::newRow("room beside a room on a floor") << 108 << 15 << 107 << L("Flur,*,Büros");
    QTest::newRow("room beside a room in a group") << 110 << 15 << 109 << L("Büro 1,*");
    QTest::newRow("room on a floor goes last") << 107 << 15 << 107 << L("Flur,Büros,*");
    // A room group cannot go in group 109, so from room 110 it goes under floor 107, last.
    QTest::newRow("room group below the floor") << 110 << 14 << 107 << L("Flur,Büros,*");
    // From room 103, a floor goes under building 102 right after that room.
    QTest::newRow("floor beside a room of the building") << 103 << 12 << 102 << L("Büro,*,WC,EG");
    QTest::newRow("floor on the root") << 101 << 12 << 0 << QStringList();
    QTest::newRow("room on the root") << 101 << 15 << 0 << QStringList();
    QTest::newRow("building in the site") << 112 << 10 << 112 << L("*");
    // With no site above room 103, a building goes under the root, last; a site from room 110 does
    // the same.
    QTest::newRow("building without a site") << 103 << 10 << 101 << L("Gebäude A,Nord,*");
    QTest::newRow("site on a room") << 110 << 9 << 101 << L("Gebäude A,Nord,*");
    QTest::newRow("outdoor area in the site") << 111 << 16 << 111 << L("Nord 2,*");
  }

  void NewNode()
  {
    QFETCH(int, focused);
    QFETCH(int, art);
    QFETCH(int, parent);
    QFETCH(QStringList, children);
    QVERIFY(NewFile());
    TQuote Q(FFile);
    TRaumbuch R(Q.S);
    int Edits = 0;
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TMemTable &T = Q.S.qRaumdaten();
    // The dialog names the node; table entry names it in its cell.
    const auto Named = [&T](const QString &AName) {
      T.Edit();
      T.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(AName);
      T.Post();
    };
    R.OnEditNode = [&Edits, &Named] {
      ++Edits;
      Named(QStringLiteral("*"));
      return true;
    };
    const int Count = T.RecordCount();
    QVERIFY(T.Locate(QStringLiteral("treeID"), focused));
    // Answers the message of a refused insert. On success no question may be asked.
    Q.Messages.AddAnswer(mrOk);
    const int Id = R.HandleRaumdatenNeu(art);
    if (parent == 0) {
      QCOMPARE(Id, 0);
      QCOMPARE(Q.Messages.Questions.size(), 1);
      QCOMPARE(Q.Messages.Questions.first().Content,
               QStringLiteral("Der gewünschte Eintrag kann hier nicht erstellt werden."));
      QCOMPARE(T.RecordCount(), Count);
      QCOMPARE(Edits, 0);
      return;
    }
    QVERIFY(Q.Messages.Questions.isEmpty());
    // The new node gets an id above 112, the highest id in STree.
    QVERIFY(Id > 112);
    QCOMPARE(T.FieldByName(QStringLiteral("treeID")).AsInteger(), Id);
    QCOMPARE(T.FieldByName(QStringLiteral("treeParent")).AsInteger(), parent);
    QCOMPARE(T.FieldByName(QStringLiteral("FkArt")).AsInteger(), art);
    QCOMPARE(T.FieldByName(QStringLiteral("FkAufwandBerechnungsart")).AsInteger(), 2);
    // Betriebswochen is filled only for kinds 15 and 16, and only when operating weeks are shown;
    // otherwise it stays null.
    const bool Weeks = (art == 15 || art == 16) && Q.S.OperatingWeeksShown();
    QCOMPARE(T.FieldByName(QStringLiteral("Betriebswochen")).IsNull(), !Weeks);
    QCOMPARE(Children(T, parent), children);
    QCOMPARE(Edits, 1);
    QVERIFY(Q.C.Modifications() & miRaumbuch);

    // Without the dialog in table entry; the new node is stored by the walk.
    R.TabellenErfassung = true;
    // In table entry no dialog runs, so Edits stays 1. The cell is named here, and the save must
    // store both "*" nodes of this kind.
    R.HandleRaumdatenNeu(art);
    QCOMPARE(Edits, 1);
    Named(QStringLiteral("*"));
    QVERIFY(Q.S.SaveRecord());
    QCOMPARE(Sqlite3Value(FFile, QStringLiteral("SELECT count(*) FROM tArbeitsposition WHERE FkObjektVertrag = 12 "
                                                "AND FkArt = %1 AND Bezeichnung = '*';")
                                     .arg(art)),
             QStringLiteral("2"));
  }
};

TRALO_TEST(RoomBookTree)
#include "tst_RoomBookTree.moc"
