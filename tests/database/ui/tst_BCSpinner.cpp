// The spinner over a real calculation database: typing with completion,
// stepping in German order, the full-text search, locating, a numeric list
// field given a text, the ID events, the bound spinner on text and integer
// fields, leaving with a wrong value, and the list-mode pick list. Every
// statement the connection ran is read back through sqlite3_trace_v2: none
// holds a text the tests typed.
#include "LookupFixture.h"
#include "database/ui/uBCSpinner.h"
#include "database/ui/uDBBrowser.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxControls.h"
#include "platform/data/dataMemTable.h"
#include "tests/fixtures/TaskDialogKeys.h"
#include "tests/testmain/TraloTest.h"

#include <QLabel>
#include <algorithm>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Texts typed or located by these tests that no SQL text may hold.
const QStringList &Markers()
{
  // Every typed, pasted, located or searched text below contains one of these substrings, compared
  // with regard to case. "1 OR 1=1" is the pasted and located text, and "Mü" is also the search
  // text of the browse dialog.
  static const QStringList m{QStringLiteral("o'"),       QStringLiteral("O'Brien"), QStringLiteral("rie"),
                             QStringLiteral("1 OR 1=1"), QStringLiteral("Xq'Mark"), QStringLiteral("Mü")};
  return m;
}

void Settle(TCustomBCSpinner &S)
{
  // The result of qWaitFor is ignored: a completion still running after 2 s fails no check here,
  // only the comparisons that follow.
  QTest::qWaitFor([&S] { return !S.AutoCompleteTimer()->isActive(); }, 2000);
}

// Types AText key by key, letting the completion run after each key.
void Type(TCustomBCSpinner &S, const QString &AText)
{
  for (const QChar c : AText) {
    // A letter is sent as the key code of its upper case with its own character as text, e.g. 'ü'
    // becomes key 0xDC with text "ü". Other characters use their code point, e.g. '\'' becomes
    // Qt::Key_Apostrophe (0x27).
    const Qt::Key key = c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key(c.unicode());
    QTest::sendKeyEvent(QTest::Click, &S, key, QString(c), Qt::NoModifier);
    Settle(S);
  }
}

void Press(TCustomBCSpinner &S, Qt::Key AKey)
{
  QTest::keyClick(&S, AKey);
  Settle(S);
}

// A list-mode spinner with "Blau" and "Rot" whose list the user may edit.
void EditableList(TBCSpinner &S)
{
  // ReadOnly false lets the pick-list dialog add, edit and remove items; Loaded() is called after
  // all the options are set.
  S.SetSpinType(stList);
  S.ListOptions().ReadOnly = false;
  S.ListOptions().SetItems({QStringLiteral("Blau"), QStringLiteral("Rot")});
  S.Loaded();
}

} // namespace

class BCSpinner : public QObject
{
  Q_OBJECT

  LookupTest::TLookupFixture F;

  // A database spinner over tPerson. The Where clause admits the IDs above 10, i.e. all six
  // fixture persons, 11 to 16. InfoFields joins the list field and PLZOrt with character 13, which
  // shows as "O'Brien, Pat\r1000 Lausanne" in infoTextAndPlaceholder.
  void Configure(TCustomBCSpinner &S)
  {
    S.SetSpinType(stDB);
    TSpinDBProps &db = S.DatabaseOptions();
    db.SetDatamodule(&F.Data);
    db.Table = QStringLiteral("tPerson p");
    db.KeyField = QStringLiteral("PersonID");
    db.ListField = QStringLiteral("Name");
    db.AdditionalFields = QStringLiteral("PLZOrt");
    db.InfoFields = QStringLiteral("ListField,#13,PLZOrt");
    db.Where = QStringLiteral("PersonID > 10");
    S.Loaded();
  }

  static QString NameOf(int AID)
  {
    for (const auto &p : LookupTest::Persons())
      if (p.ID == AID)
        return QString::fromUtf8(p.Name);
    return QString();
  }

private Q_SLOTS:
  // F is opened once for all tests, so F.Statements collects the statements of every test for
  // typedTextsNeverInStatements. TBrowse is the dialog that Browse() shows in
  // databasePickListLocatesTheChosenRow.
  void initTestCase()
  {
    QVERIFY2(F.Open(QStringLiteral("spinner.qldb")), qPrintable(F.LastError));
    RegisterBrowserDialog<TBrowse>();
  }

  // start is an ID to locate first (0 for none); keys are space-separated tokens, "t:" meaning
  // type the rest. In "type mü" the completion fills in Müller with "ller" selected. "ins"
  // searches the typed text inside the names, so "rie" finds O'Brien with the whole text selected.
  void actions_data()
  {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("selected");
    QTest::newRow("type mü") << 0 << "t:mü" << "Müller" << "14" << "ller";
    QTest::newRow("type mü, backspace") << 0 << "t:mü bs" << "M" << "14" << "";
    QTest::newRow("type mu: ue is not ü") << 0 << "t:mu" << "Mueller" << "13" << "eller";
    QTest::newRow("type o' finds O'Brien") << 0 << "t:o'" << "O'Brien" << "16" << "Brien";
    QTest::newRow("type a name that is none") << 0 << "t:Xq'Mark" << "Xq'Mark" << "" << "";
    QTest::newRow("insert: a word inside a name") << 0 << "t:rie ins" << "O'Brien" << "16" << "O'Brien";
    QTest::newRow("insert: ll") << 0 << "t:ll ins" << "Mueller" << "13" << "Mueller";
    QTest::newRow("down from nothing") << 0 << "down" << "100% Sauber" << "11" << "100% Sauber";
    const auto &persons = LookupTest::Persons();
    // Persons() is listed in the expected German order, so stepping from row i must land on row
    // i±1. At either end it stays, e.g. Down from O'Brien (last, i = 5) keeps O'Brien with nothing
    // selected. PageDown and PageUp are expected to reach the same neighbour as Down and Up.
    for (int i = 0; i < persons.size(); ++i) {
      const QString from = QString::fromUtf8(persons[i].Name);
      const int next = i + 1 < persons.size() ? i + 1 : i;
      const int prev = i > 0 ? i - 1 : i;
      const QString nextName = QString::fromUtf8(persons[next].Name);
      const QString prevName = QString::fromUtf8(persons[prev].Name);
      // Past either end nothing changes (and nothing is selected then).
      const QString nextSel = next == i ? QString() : nextName;
      const QString prevSel = prev == i ? QString() : prevName;
      QTest::addRow("down from %s", qPrintable(from))
          << persons[i].ID << "down" << nextName << QString::number(persons[next].ID) << nextSel;
      QTest::addRow("page down from %s", qPrintable(from))
          << persons[i].ID << "pgdn" << nextName << QString::number(persons[next].ID) << nextSel;
      QTest::addRow("up from %s", qPrintable(from))
          << persons[i].ID << "up" << prevName << QString::number(persons[prev].ID) << prevSel;
      QTest::addRow("page up from %s", qPrintable(from))
          << persons[i].ID << "pgup" << prevName << QString::number(persons[prev].ID) << prevSel;
    }
  }

  // Each row gets a fresh spinner. QTEST compares against the row's column of that name, and
  // tokens not listed here are ignored.
  void actions()
  {
    QFETCH(int, start);
    QFETCH(QString, keys);
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    if (start > 0)
      QVERIFY(s.Locate(QString::number(start)));
    for (const QString &k : keys.split(QLatin1Char(' '))) {
      if (k.startsWith(QLatin1String("t:")))
        Type(s, k.mid(2));
      else if (k == QLatin1String("bs"))
        Press(s, Qt::Key_Backspace);
      else if (k == QLatin1String("ins"))
        Press(s, Qt::Key_Insert);
      else if (k == QLatin1String("down"))
        Press(s, Qt::Key_Down);
      else if (k == QLatin1String("pgdn"))
        Press(s, Qt::Key_PageDown);
      else if (k == QLatin1String("up"))
        Press(s, Qt::Key_Up);
      else if (k == QLatin1String("pgup"))
        Press(s, Qt::Key_PageUp);
    }
    QTEST(s.text(), "text");
    QTEST(s.ID(), "id");
    QTEST(s.selectedText(), "selected");
  }

  // Shown and sized so the spin button is visible. A click near the top (y = 2) steps up from
  // Müller to Mueller; one near the bottom steps back down to Müller.
  void stepButtonHalves()
  {
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    s.resize(200, 24);
    w.show();
    QVERIFY(s.Locate(QStringLiteral("14")));
    QToolButton *b = s.SpinButton();
    QVERIFY(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, 2));
    QCOMPARE(s.text(), QStringLiteral("Mueller"));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() - 2));
    QCOMPARE(s.text(), QStringLiteral("Müller"));
    QCOMPARE(s.ID(), QStringLiteral("14"));
  }

  // Loaded() replaces <PersonListfield> with the registered expression, so lists, completion and
  // stepping use "Name, Vorname". Mutter has no first name and is shown by the name alone, which
  // is what the Down step expects. The registration is cleared at the end so later tests see plain
  // fields.
  void infoTextAndPlaceholder()
  {
    RegisterSpinnerPlaceholder(QStringLiteral("PersonListfield"), QStringLiteral("ISNULL( Name + ', ' + Vorname, Name )"));
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    s.DatabaseOptions().ListField = QStringLiteral("<PersonListfield>");
    s.Loaded();
    QCOMPARE(s.DatabaseOptions().ListField, QStringLiteral("ISNULL( Name + ', ' + Vorname, Name )"));
    TBCSpinnerInfo info(&w);
    s.SetInfoControl(&info);
    Type(s, QStringLiteral("o'"));
    QCOMPARE(s.text(), QStringLiteral("O'Brien, Pat"));
    QCOMPARE(info.Text(), QStringLiteral("O'Brien, Pat\r1000 Lausanne"));
    // Stepping compares the same expression in the same order.
    QVERIFY(s.Locate(QStringLiteral("14")));
    QCOMPARE(s.text(), QStringLiteral("Müller, Anna"));
    Press(s, Qt::Key_Down);
    QCOMPARE(s.text(), QStringLiteral("Mutter"));
    // A TbcxInfoControl gets the text and the record to jump to.
    TbcxInfoControl jump(&w);
    s.SetInfoControl(&jump);
    QCOMPARE(jump.Caption(), QStringLiteral("Mutter\n6000 Luzern"));
    QCOMPARE(jump.JumpRecordID(), 15);
    s.SetID(QString());
    QCOMPARE(jump.Caption(), QString());
    ClearSpinnerPlaceholders();
  }

  void locateAnIDWithApostrophe()
  {
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    // With Name as the key, the key values are texts, and one holding an apostrophe must still be
    // found. An unknown key clears the ID.
    s.DatabaseOptions().KeyField = QStringLiteral("Name");
    QVERIFY(s.Locate(QStringLiteral("O'Brien")));
    QCOMPARE(s.ID(), QStringLiteral("O'Brien"));
    QCOMPARE(s.text(), QStringLiteral("O'Brien"));
    QVERIFY(!s.Locate(QStringLiteral("Xq'Mark")));
    QCOMPARE(s.ID(), QString());
  }

  // The list field is numeric. lookups() counts recorded statements containing "KeyField", and ran
  // is taken after a successful Locate. A non-numeric Locate adds none; a pasted text adds exactly
  // one and still leaves the ID empty. Typed digits locate 13, and Down goes on to 14.
  void numericListFieldGivenText()
  {
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    s.DatabaseOptions().ListField = QStringLiteral("PersonID");
    s.DatabaseOptions().ListFieldNumeric = true;
    QVERIFY(s.Locate(QStringLiteral("12")));
    QCOMPARE(s.text(), QStringLiteral("12"));
    // The lookups (the engine's own statements about the table aside).
    auto lookups = [this] {
      return std::count_if(F.Statements.cbegin(), F.Statements.cend(),
                           [](const QString &AStatement) { return AStatement.contains(QLatin1String("KeyField")); });
    };
    const auto ran = lookups();
    // Not a number: nothing runs and nothing is found.
    QVERIFY(!s.Locate(QStringLiteral("1 OR 1=1")));
    QCOMPARE(s.ID(), QString());
    QCOMPARE(lookups(), ran);
    // Typed letters are refused; a pasted text counts as no entry.
    QVERIFY(s.Locate(QStringLiteral("12")));
    s.selectAll();
    Type(s, QStringLiteral("x"));
    QCOMPARE(s.text(), QStringLiteral("12"));
    s.selectAll();
    s.insert(QStringLiteral("1 OR 1=1"));
    Settle(s);
    QCOMPARE(s.ID(), QString());
    QCOMPARE(lookups(), ran + 1);
    // Digits locate the key.
    s.selectAll();
    Type(s, QStringLiteral("13"));
    QCOMPARE(s.ID(), QStringLiteral("13"));
    Press(s, Qt::Key_Down);
    QCOMPARE(s.text(), QStringLiteral("14"));
  }

  // A repeated non-empty ID raises OnIDChange once, while an empty one raises it on each call.
  // Counted: 12, 12 gives 1; empty, empty gives 3; Locate 12 gives 4; locating 12 again leaves 4.
  void idChangeEvents()
  {
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    int changes = 0;
    s.OnIDChange = [&changes](TCustomBCSpinner &) { ++changes; };
    s.SetID(QStringLiteral("12"));
    s.SetID(QStringLiteral("12"));
    QCOMPARE(changes, 1);
    s.SetID(QString());
    s.SetID(QString());
    QCOMPARE(changes, 3);
    QVERIFY(s.Locate(QStringLiteral("12"))); // the same ID: no lookup, no event
    QCOMPARE(changes, 4);
    QVERIFY(s.Locate(QStringLiteral("12")));
    QCOMPARE(changes, 4);
  }

  // Müller's PLZOrt equals the condition, so his row gets the background, the hint as tooltip and
  // " ZH " before the panel text. Meier's does not, so the tooltip is cleared and the prefix is
  // missing. A warning sets its own background and tooltip, and an empty warning removes the
  // tooltip.
  void conditionFormatAndWarning()
  {
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    QLabel panel(&w);
    panel.setAutoFillBackground(true);
    s.SetInfoControl(&panel);
    s.ConditionFormat().SetCondition(QStringLiteral("PLZOrt,=,\"8000 Zürich\""));
    s.ConditionFormat().SetChangeBackground(QColor(255, 200, 200));
    s.ConditionFormat().SetHint(QStringLiteral("Zürich"));
    s.ConditionFormat().SetChangePanelText(QStringLiteral("ZH"));
    QVERIFY(s.Locate(QStringLiteral("14")));
    QCOMPARE(s.palette().color(QPalette::Base), QColor(255, 200, 200));
    QCOMPARE(s.toolTip(), QStringLiteral("Zürich"));
    QCOMPARE(panel.text(), QStringLiteral(" ZH Müller\n8000 Zürich"));
    QVERIFY(s.Locate(QStringLiteral("12")));
    QCOMPARE(s.toolTip(), QString());
    QCOMPARE(panel.text(), QStringLiteral(" Meier\n3000 Bern"));
    s.SetWarning(QStringLiteral("Achtung"));
    QCOMPARE(s.palette().color(QPalette::Base), QColor(0, 255, 255));
    QCOMPARE(s.toolTip(), QStringLiteral("Achtung"));
    s.SetWarning(QString());
    QCOMPARE(s.toolTip(), QString());
  }

  // Row 1 holds 14 as integer and as text, and row 2 holds Nulls. byKey is bound to the integer
  // field and byText to the text field. In browse state the editor is read-only, so Down does not
  // step. Typing puts the table into edit state and writes the chosen key: "mu" gives 13, then
  // Down gives 14.
  void boundToIntegerAndTextFields()
  {
    TMemTable t;
    t.AddField(QStringLiteral("FkPerson"), ftInteger);
    t.AddField(QStringLiteral("PersonName"), ftString, 50);
    t.Open();
    t.AppendRecord({14, QStringLiteral("14")});
    t.AppendRecord({QVariant(), QVariant()});
    t.First();
    QWidget w;
    TBCDBSpinner byKey(&w), byText(&w);
    Configure(byKey);
    Configure(byText);
    byKey.SetDataBinding(&t, QStringLiteral("FkPerson"));
    byText.SetDataBinding(&t, QStringLiteral("PersonName"));
    QCOMPARE(byKey.text(), QStringLiteral("Müller"));
    QCOMPARE(byKey.ID(), QStringLiteral("14"));
    QVERIFY(byKey.EditorReadOnly()); // browse state
    Press(byKey, Qt::Key_Down);      // a read-only editor does not step
    QCOMPARE(byKey.ID(), QStringLiteral("14"));
    // Typing puts the dataset into edit state; a chosen entry goes into the field.
    byKey.selectAll();
    Type(byKey, QStringLiteral("mu"));
    QCOMPARE(t.State(), dsEdit);
    QCOMPARE(byKey.ID(), QStringLiteral("13"));
    QCOMPARE(t.FieldByName(QStringLiteral("FkPerson")).AsInteger(), 13);
    Press(byKey, Qt::Key_Down);
    QCOMPARE(t.FieldByName(QStringLiteral("FkPerson")).AsInteger(), 14);
    // No entry: the integer field becomes Null, the text field an empty text.
    byKey.SetID(QString());
    QVERIFY(t.FieldByName(QStringLiteral("FkPerson")).IsNull());
    byText.SetID(QString());
    QVERIFY(!t.FieldByName(QStringLiteral("PersonName")).IsNull());
    QCOMPARE(t.FieldByName(QStringLiteral("PersonName")).AsString(), QString());
    t.Post();
    // The next record is empty: nothing shown; back again: the field's entry.
    t.Next();
    QCOMPARE(byKey.text(), QString());
    QCOMPARE(byKey.ID(), QString());
    // Row 1 was posted with FkPerson Null, so nothing is located when the table returns to it.
    t.First();
    QCOMPARE(byKey.ID(), QString());
    // Editing makes byText follow the field ("16" shows O'Brien) and writable; Cancel returns the
    // table to browse state and the editor to read-only.
    t.Edit();
    t.FieldByName(QStringLiteral("PersonName")).SetAsString(QStringLiteral("16"));
    QCOMPARE(byText.text(), QStringLiteral("O'Brien"));
    QVERIFY(!byText.EditorReadOnly());
    t.Cancel();
    QVERIFY(byText.EditorReadOnly());
  }

  // "Xq'Mark" matches no name, so the ID is empty. The OnChange handler fails the test if leaving
  // writes the field. Focus out must raise OnExitWrongValue once, raise no ID change and keep the
  // typed text. After locating 15, leaving raises no event and the field holds 15.
  void leavingWithAWrongValue()
  {
    TMemTable t;
    t.AddField(QStringLiteral("FkPerson"), ftInteger);
    t.Open();
    t.AppendRecord({12});
    QWidget w;
    TBCDBSpinner s(&w);
    Configure(s);
    s.SetDataBinding(&t, QStringLiteral("FkPerson"));
    int wrong = 0, changes = 0;
    s.OnExitWrongValue = [&wrong](TCustomBCSpinner &) { ++wrong; };
    s.OnIDChange = [&changes](TCustomBCSpinner &) { ++changes; };
    t.Edit();
    s.selectAll();
    Type(s, QStringLiteral("Xq'Mark"));
    QCOMPARE(s.ID(), QString());
    const int changesBefore = changes;
    t.FieldByName(QStringLiteral("FkPerson")).OnChange = [](TField &) { QFAIL("the field must stay as it is"); };
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&s, &out);
    QCOMPARE(wrong, 1);
    QCOMPARE(changes, changesBefore);
    QCOMPARE(s.text(), QStringLiteral("Xq'Mark"));
    t.FieldByName(QStringLiteral("FkPerson")).OnChange = nullptr;
    // A valid entry leaves without the event.
    QVERIFY(s.Locate(QStringLiteral("15")));
    QCoreApplication::sendEvent(&s, &out);
    QCOMPARE(wrong, 1);
    QCOMPARE(t.FieldByName(QStringLiteral("FkPerson")).AsInteger(), 15);
  }

  // Items are added unordered, and Texts() comes back sorted without regard to case (Blau, grün,
  // Rot). With ObjectIsID each item's number becomes its ID. PageDown moves ten items, beyond the
  // three held, so nothing changes. Typing "G" completes to "grün" with "rün" selected.
  void listModeSpinsAndCompletes()
  {
    QWidget w;
    TBCSpinner s(&w);
    s.SetSpinType(stList);
    s.ListOptions().ObjectIsID = true;
    s.ListOptions().AddItem(QStringLiteral("Rot"), 30);
    s.ListOptions().AddItem(QStringLiteral("grün"), 20);
    s.ListOptions().AddItem(QStringLiteral("Blau"), 10);
    s.Loaded();
    QCOMPARE(s.ListOptions().Texts(), (QStringList{QStringLiteral("Blau"), QStringLiteral("grün"), QStringLiteral("Rot")}));
    Press(s, Qt::Key_Down);
    QCOMPARE(s.text(), QStringLiteral("Blau"));
    QCOMPARE(s.ID(), QStringLiteral("10"));
    Press(s, Qt::Key_PageDown); // ten on: outside the list, nothing changes
    QCOMPARE(s.text(), QStringLiteral("Blau"));
    QVERIFY(s.Locate(QStringLiteral("30")));
    Press(s, Qt::Key_Down); // past the last item
    QCOMPARE(s.text(), QStringLiteral("Rot"));
    QCOMPARE(s.ID(), QStringLiteral("30"));
    s.selectAll();
    Type(s, QStringLiteral("G"));
    QCOMPARE(s.text(), QStringLiteral("grün"));
    QCOMPARE(s.selectedText(), QStringLiteral("rün"));
    QCOMPARE(s.ID(), QStringLiteral("20"));
    QVERIFY(!s.Locate(QStringLiteral("kein")));
  }

  // The recorder answers in order: "Gelb" for adding, "Grün" for editing, Yes for removing. The
  // expected lists show the added item appended, not sorted: Blau, Rot, Gelb becomes Blau, Rot,
  // Grün, and then Rot, Grün once Blau is removed. Row 1, Grün, is confirmed with OK and becomes
  // the spinner's entry.
  void listModePickListAddsEditsRemoves()
  {
    QWidget w;
    TBCSpinner s(&w);
    EditableList(s);
    TbfwRecordingMessageHandler messages;
    messages.AddAnswer(mrOk, QStringLiteral("Gelb"));
    messages.AddAnswer(mrOk, QStringLiteral("Grün"));
    messages.AddAnswer(mrYes);
    QStringList seen;
    QTimer::singleShot(0, &w, [&seen] {
      auto *d = QApplication::activeModalWidget();
      if (!d)
        return;
      auto *list = d->findChild<QListWidget *>(QStringLiteral("lbItems"));
      seen << d->windowTitle() << QString::number(d->width()) + QLatin1Char('x') + QString::number(d->height());
      d->findChild<QPushButton *>(QStringLiteral("btnHinzufuegen"))->click();
      seen << list->currentItem()->text();
      d->findChild<QPushButton *>(QStringLiteral("btnBearbeiten"))->click();
      seen << list->currentItem()->text();
      list->setCurrentRow(0);
      d->findChild<QPushButton *>(QStringLiteral("btnEntfernen"))->click();
      seen << list->currentItem()->text();
      list->setCurrentRow(1);
      d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    s.Browse();
    QCOMPARE(seen, (QStringList{QStringLiteral("Auswahl"), QStringLiteral("400x300"), QStringLiteral("Gelb"),
                                QStringLiteral("Grün"), QStringLiteral("Rot")}));
    QCOMPARE(messages.Questions.size(), 3);
    QCOMPARE(messages.Questions[0].Title, QStringLiteral("Hinzufügen"));
    QCOMPARE(messages.Questions[0].Instruction, QStringLiteral("Bezeichnung eingeben"));
    // The edit prompt starts with the current item's text.
    QCOMPARE(messages.Questions[1].InputText, QStringLiteral("Gelb"));
    QVERIFY(messages.Questions[2].Content.contains(QStringLiteral("Wollen Sie wirklich den Eintrag 'Blau' löschen?")));
    QCOMPARE(s.ListOptions().Texts(), (QStringList{QStringLiteral("Rot"), QStringLiteral("Grün")}));
    QCOMPARE(s.text(), QStringLiteral("Grün"));
    QCOMPARE(s.selectedText(), QStringLiteral("Grün"));
    QCOMPARE(s.ID(), QStringLiteral("1"));
  }

  // Removing asks with "Nein" as the default: Return on the real question
  // keeps the entry.
  void listModeRemoveKeepsTheEntryOnReturn()
  {
    QWidget w;
    TBCSpinner s(&w);
    EditableList(s);
    bool closed = false;
    QStringList contents, left;
    QTimer::singleShot(0, &w, [&] {
      auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      if (!d)
        return;
      auto *list = d->findChild<QListWidget *>(QStringLiteral("lbItems"));
      list->setCurrentRow(0);
      {
        TTaskDialogKeys keys({Qt::Key_Return});
        d->findChild<QPushButton *>(QStringLiteral("btnEntfernen"))->click();
        closed = keys.Closed;
        contents = keys.Contents;
      }
      for (int i = 0; i < list->count(); ++i)
        left << list->item(i)->text();
      d->reject();
    });
    s.Browse();
    QVERIFY(closed);
    QCOMPARE(contents, QStringList{QStringLiteral("Wollen Sie wirklich den Eintrag 'Blau' löschen?")});
    QCOMPARE(left, (QStringList{QStringLiteral("Blau"), QStringLiteral("Rot")}));
    QCOMPARE(s.ListOptions().Texts(), (QStringList{QStringLiteral("Blau"), QStringLiteral("Rot")}));
  }

  // The browse dialog is found as the active modal widget. "Mü" is typed into its search field,
  // refreshed and confirmed, and the spinner must locate the chosen row, 14. "Mü" is also a
  // marker, so the last test covers this search too.
  void databasePickListLocatesTheChosenRow()
  {
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    s.DatabaseOptions().ShowListFields = QStringLiteral("Name,PLZOrt");
    QString caption;
    QTimer::singleShot(0, &w, [&caption] {
      auto *d = qobject_cast<TBrowse *>(QApplication::activeModalWidget());
      if (!d)
        return;
      caption = d->windowTitle();
      for (const QChar c : QStringLiteral("Mü"))
        QTest::sendKeyEvent(QTest::Click, d->eAuswahl, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
      d->Refresh();
      d->btnOK->click();
    });
    s.Browse();
    QCOMPARE(caption, QStringLiteral("Person suchen"));
    QCOMPARE(s.ID(), QStringLiteral("14"));
    QCOMPARE(s.text(), QStringLiteral("Müller"));
    QCOMPARE(s.selectedText(), QStringLiteral("Müller"));
  }

  // After 12 is located, the table is switched to one missing from the database. The failing step
  // records one message naming that table and keeps ID 12.
  void sqlErrorKeepsTheID()
  {
    QWidget w;
    TBCSpinner s(&w);
    Configure(s);
    QVERIFY(s.Locate(QStringLiteral("12")));
    s.DatabaseOptions().Table = QStringLiteral("tGibtsNicht");
    TbfwRecordingMessageHandler messages;
    Press(s, Qt::Key_Down);
    QCOMPARE(messages.Questions.size(), 1);
    QVERIFY(messages.Questions[0].Content.contains(QStringLiteral("tGibtsNicht")));
    QCOMPARE(s.ID(), QStringLiteral("12"));
  }

  // Last: what every test above typed never became SQL text.
  void typedTextsNeverInStatements()
  {
    // QtTest runs slots in declaration order, so this runs after every test above. Requiring more
    // than 20 statements keeps an empty recording from passing. Any statement found is printed as
    // the failure message.
    QVERIFY(F.Statements.size() > 20);
    const QString found = F.StatementHolding(Markers());
    QVERIFY2(found.isEmpty(), qPrintable(found));
  }
};

TRALO_TEST(BCSpinner)
#include "tst_BCSpinner.moc"
