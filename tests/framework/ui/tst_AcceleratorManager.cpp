/*
 * Checks how the accelerator manager turns plain captions into captions with an accelerator, and
 * how ioColon, ioThreePoints and ioDefault add a colon or "...". Each case builds groups of
 * TFakeCaption items that all point into one QStringList, runs ApplyAccelerators once, and
 * compares the whole list with the expected captions. The letter pool is expected to be shared by
 * all top-level groups of one manager, to follow LetterList order, and to be narrowed by disabled
 * chars and by higher priorities going first. The last case shows a real QLabel whose letter moves
 * focus to its buddy field.
 */
#include "TraloTest.h"

#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwAcceleratorManagerUI.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Maps one entry of a QStringList to the TbfwCaption interface, so the manager reads and writes
// that entry directly. It keeps a reference to the list plus an index rather than a pointer to the
// string, so appending more entries later does not break earlier items. The list must outlive the
// item, and the index must stay in range.
class TFakeCaption : public TbfwCaption
{
public:
  TFakeCaption(QStringList &AStore, int AIndex) : FStore(AStore), FIndex(AIndex) {}
  QString Caption() const override { return FStore.at(FIndex); }
  void SetCaption(const QString &ACaption) override { FStore[FIndex] = ACaption; }

private:
  QStringList &FStore;
  int FIndex;
};

} // namespace

class AcceleratorManager : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void Apply_data()
  {
    QTest::addColumn<QStringList>("groups"); // "disabled;caption,caption,..."
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("expected");
    // Worked case: Datei takes D; Drucken cannot reuse D, so it takes r; Daten has D taken and
    // gets a.
    QTest::newRow("D, then R, then A") << QStringList{";Datei,Drucken,Daten"} << int(ioAccelerator)
                                       << QStringList{"&Datei", "D&rucken", "D&aten"};
    // ioDefault adds a colon. The second Ab takes b because A is used, and ba finds both b and a
    // used, so it gets no accelerator but still gets its colon.
    QTest::newRow("used chars keep the colon") << QStringList{";Ab,Ab,ba"} << int(ioDefault)
                                               << QStringList{"&Ab:", "A&b:", "ba:"};
    QTest::newRow("one pool across groups") << QStringList{";Datei", ";Daten"} << int(ioAccelerator)
                                            << QStringList{"&Datei", "D&aten"};
    // The S disabled in the first group is also refused to Saldo in the second group, so disabling
    // reaches the shared pool.
    QTest::newRow("disabled S in the first group") << QStringList{"S;Summe", ";Saldo"} << int(ioAccelerator)
                                                   << QStringList{"S&umme", "S&aldo"};
    QTest::newRow("disabled lower case counts as upper") << QStringList{"s;Summe"} << int(ioAccelerator)
                                                         << QStringList{"S&umme"};
    QTest::newRow("disabled char of a later group") << QStringList{";Datei", "E;Ende"} << int(ioAccelerator)
                                                    << QStringList{"&Datei", "E&nde"};
    // Ä is not in LetterList, so the first usable char is n.
    QTest::newRow("umlauts are no letters") << QStringList{";Ändern"} << int(ioAccelerator)
                                            << QStringList{"Ä&ndern"};
    QTest::newRow("digits are letters") << QStringList{";1. Seite"} << int(ioAccelerator)
                                        << QStringList{"&1. Seite"};
    QTest::newRow("colon only") << QStringList{";Name"} << int(ioColon) << QStringList{"Name:"};
    QTest::newRow("no options") << QStringList{";Name"} << 0 << QStringList{"Name"};
    QTest::newRow("three points") << QStringList{";Öffnen"} << int(ioAccelerator | ioThreePoints)
                                  << QStringList{"Ö&ffnen..."};
    QTest::newRow("colon before three points") << QStringList{";Wahl"} << int(ioDefault | ioThreePoints)
                                               << QStringList{"&Wahl:..."};
    // ";" splits into one empty caption, which stays empty and does not use a letter.
    QTest::newRow("empty caption") << QStringList{";"} << int(ioAccelerator) << QStringList{""};
    // J and K are both in LetterList, so each caption can take its own first letter.
    QTest::newRow("J and K are both letters") << QStringList{";jk,kj"} << int(ioAccelerator)
                                              << QStringList{"&jk", "&kj"};
  }
  void Apply()
  {
    QFETCH(QStringList, groups);
    QFETCH(int, options);
    QFETCH(QStringList, expected);
    QStringList store;
    TbfwAcceleratorManager m;
    for (const QString &g : groups) {
      TbfwAcceleratorManagerGroup *group = m.AddGroup();
      // section(';', 0, 0) is the text before the first ';', which is empty when nothing is
      // disabled.
      group->DisableChars(g.section(QLatin1Char(';'), 0, 0));
      // Everything after the first ';'. split(',') on an empty string still gives one empty item,
      // which is what the "empty caption" row relies on.
      const QString items = g.section(QLatin1Char(';'), 1);
      for (const QString &c : items.split(QLatin1Char(','))) {
        store << c;
        // store.size() - 1 is the entry just appended, so item order matches the order of
        // expected.
        group->AddItem(std::make_unique<TFakeCaption>(store, store.size() - 1), ipNormal, options);
      }
    }
    m.ApplyAccelerators();
    QCOMPARE(store, expected);
  }

  void LetterListHasKBeforeJ()
  {
    // The order has K before J. FreeLetters and the letter search follow this order.
    QCOMPARE(TbfwAcceleratorManager::LetterList(), QStringLiteral("ABCDEFGHIKJLMNOPQRSTUVWXYZ0123456789"));
    QCOMPARE(TbfwAcceleratorManager::LetterList().size(), 36);
    QStringList store{"Abc"};
    TbfwAcceleratorManager m;
    m.AddGroup()->AddItem(std::make_unique<TFakeCaption>(store, 0), ipNormal, ioAccelerator);
    m.ApplyAccelerators();
    // After Abc takes A, the free letters are the rest of LetterList in its own order.
    QCOMPARE(m.FreeLetters(), QStringLiteral("BCDEFGHIKJLMNOPQRSTUVWXYZ0123456789"));
  }

  // Uses up the pool: 36 one-char captions take every letter, so a 37th caption has nothing left.
  void AllLettersUsed()
  {
    QStringList store;
    TbfwAcceleratorManager m;
    TbfwAcceleratorManagerGroup *g = m.AddGroup();
    for (QChar c : TbfwAcceleratorManager::LetterList())
      store << QString(c);
    store << QStringLiteral("Noch eins");
    for (int i = 0; i < store.size(); ++i)
      g->AddItem(std::make_unique<TFakeCaption>(store, i), ipNormal, ioDefault);
    m.ApplyAccelerators();
    QCOMPARE(store.at(0), QStringLiteral("&A:"));
    QCOMPARE(store.at(35), QStringLiteral("&9:"));
    // With no letter left, the caption still gets the colon from ioDefault but no accelerator.
    QCOMPARE(store.last(), QStringLiteral("Noch eins:"));
    QVERIFY(m.FreeLetters().isEmpty());
  }

  // Priorities work across groups: the ipHigh item in g2 goes before the ipNormal and ipLow items
  // in g1.
  void PrioritiesRunHighNormalLow()
  {
    QStringList store{"Datei", "Daten", "Drucken"};
    TbfwAcceleratorManager m;
    TbfwAcceleratorManagerGroup *g1 = m.AddGroup();
    TbfwAcceleratorManagerGroup *g2 = m.AddGroup();
    g1->AddItem(std::make_unique<TFakeCaption>(store, 0), ipLow, ioAccelerator);
    g1->AddItem(std::make_unique<TFakeCaption>(store, 1), ipNormal, ioAccelerator);
    g2->AddItem(std::make_unique<TFakeCaption>(store, 2), ipHigh, ioAccelerator);
    m.ApplyAccelerators();
    // Drucken (high) takes D; Daten (normal) finds D used and takes a; Datei (low) finds D and a
    // used and takes t.
    QCOMPARE(store, (QStringList{"Da&tei", "D&aten", "&Drucken"}));
    QCOMPARE(g1->UsedChars(), QStringLiteral("T")); // cleared per pass: the last pass gave T
  }

  // Only groups added directly to the manager are processed, so the caption in the nested group
  // does not even get its ioDefault colon.
  void SubGroupsAreNotVisited()
  {
    QStringList store{"Datei"};
    TbfwAcceleratorManager m;
    m.AddGroup()->AddGroup()->AddItem(std::make_unique<TFakeCaption>(store, 0), ipNormal, ioDefault);
    m.ApplyAccelerators();
    QCOMPARE(store.at(0), QStringLiteral("Datei"));
  }

  void ObjectsWithoutCaptionStayUnchanged()
  {
    QObject plain;
    // The line edit is never added to the group; it only sits next to a plain QObject that has no
    // caption at all.
    QLineEdit edit; // its text is no caption
    edit.setText(QStringLiteral("Wert"));
    TbfwAcceleratorManager m;
    TbfwAcceleratorManagerGroup *g = m.AddGroup();
    g->AddItem(&plain);
    m.ApplyAccelerators();
    // A plain QObject reads back an empty caption both before and after ApplyAccelerators.
    QCOMPARE(TbfwObjectCaption(&plain).Caption(), QString());
  }

  void LabelLetterFocusesItsField()
  {
    QWidget w;
    auto *col = new QVBoxLayout(&w);
    auto *other = new QLineEdit(&w);
    auto *label = new QLabel(QStringLiteral("Name"), &w);
    auto *edit = new QLineEdit(&w);
    col->addWidget(other);
    col->addWidget(label);
    col->addWidget(edit);
    TbfwAcceleratorManager m;
    // bfwAddLabel ties the label to the edit, so the label's accelerator is expected to set the
    // edit as its buddy.
    bfwAddLabel(m.AddGroup(), label, edit);
    m.ApplyAccelerators();
    QCOMPARE(label->text(), QStringLiteral("&Name:"));
    QCOMPARE(label->buddy(), edit);

    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Focus starts on a different field, so moving it to edit can only come from Alt+N.
    other->setFocus();
    QTest::keyClick(&w, Qt::Key_N, Qt::AltModifier);
    // QTRY_COMPARE polls, because the focus change comes through the event loop after the key
    // click.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
  }
};

TRALO_TEST(AcceleratorManager)
#include "tst_AcceleratorManager.moc"
