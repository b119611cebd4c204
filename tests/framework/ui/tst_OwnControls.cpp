// The program's own small controls: date keys, combo items from a dataset,
// data binding, the info control's link look and the speed button's states.
#include "TraloTest.h"

#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubcxDBEdits.h"
#include "platform/data/dataMemTable.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>


// Each private slot is a Qt Test function; a slot ending in _data supplies the rows, and the
// function of the same name without that suffix runs once per row.
class OwnControls : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void DateKeys_data()
  {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("key"); // a key name or a character
    QTest::addColumn<QDate>("expected");
    const QDate d(2024, 1, 31);
    // From 31 Jan 2024, PgDown moves one month forward and lands on 29 Feb, the last day of
    // February in the leap year; PgUp moves one month back to 31 Dec 2023.
    QTest::newRow("Page Down") << d << "PgDown" << QDate(2024, 2, 29);
    QTest::newRow("Page Up") << d << "PgUp" << QDate(2023, 12, 31);
    // Up steps one day back and Down one day forward, the same as "-" and "+".
    QTest::newRow("Up goes back") << d << "Up" << QDate(2024, 1, 30);
    QTest::newRow("Down goes forward") << d << "Down" << QDate(2024, 2, 1);
    QTest::newRow("+") << d << "+" << QDate(2024, 2, 1);
    QTest::newRow("-") << d << "-" << QDate(2024, 1, 30);
    // Every key on an empty date must leave the date empty, so no key creates a date out of
    // nothing.
    for (const char *k : {"PgDown", "PgUp", "Up", "Down", "+", "-"})
      QTest::addRow("no date, %s", k) << QDate() << k << QDate();
  }
  void DateKeys()
  {
    QFETCH(QDate, start);
    QFETCH(QString, key);
    QFETCH(QDate, expected);
    TbcxDBDateEdit e;
    e.SetDate(start);
    QCOMPARE(e.Date(), start);
    e.show();
    // Key names map to Qt keys; any other text is sent as its first character, so "+" and "-"
    // arrive as character keys.
    if (key == QLatin1String("PgDown"))
      QTest::keyClick(&e, Qt::Key_PageDown);
    else if (key == QLatin1String("PgUp"))
      QTest::keyClick(&e, Qt::Key_PageUp);
    else if (key == QLatin1String("Up"))
      QTest::keyClick(&e, Qt::Key_Up);
    else if (key == QLatin1String("Down"))
      QTest::keyClick(&e, Qt::Key_Down);
    else
      QTest::keyClick(&e, key.at(0).toLatin1());
    QCOMPARE(e.Date(), expected);
  }

  void DateEditFollowsAndWritesItsField()
  {
    TMemTable t;
    t.AddField(QStringLiteral("Beginn"), ftDate);
    t.Open();
    // The second record, whose date is Null, is appended last and stays current.
    t.AppendRecord({EncodeDate(2024, 1, 31)});
    t.AppendRecord({QVariant()});
    TbcxDBDateEdit e;
    e.SetDataBinding(&t, QStringLiteral("Beginn"));
    QVERIFY(e.IsNull()); // the second record is current
    // Moving the cursor must refresh the bound editor with no call on the editor itself.
    t.First();
    QCOMPARE(e.Date(), QDate(2024, 1, 31));
    // One PgDown on a bound edit puts the table into edit state and writes 29 Feb to the field at
    // once, before any Post.
    QTest::keyClick(&e, Qt::Key_PageDown);
    QCOMPARE(t.State(), dsEdit);
    QCOMPARE(t.FieldByName(QStringLiteral("Beginn")).AsDateTime(), EncodeDate(2024, 2, 29));
    t.Post();
    t.Next();
    // After the Post, moving to the Null record empties the editor again.
    QVERIFY(e.IsNull());
  }

  void AddItems_data()
  {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("tagField");
    QTest::newRow("empty dataset") << 0 << "Tag";
    QTest::newRow("three rows") << 3 << "Tag";
    // An empty tag field name means that no tag column is read.
    QTest::newRow("three rows, no tag field") << 3 << "";
  }
  void AddItems()
  {
    QFETCH(int, rows);
    QFETCH(QString, tagField);
    TMemTable t;
    t.AddField(QStringLiteral("ID"), ftInteger);
    t.AddField(QStringLiteral("Bezeichnung"), ftString, 40);
    t.AddField(QStringLiteral("Tag"), ftInteger);
    t.Open();
    for (int i = 1; i <= rows; ++i)
      t.AppendRecord({i * 10, QStringLiteral("Plan %1").arg(i), i + 100});
    t.First();
    TbcxDBComboBox c;
    c.AddItems(t, QStringLiteral("ID"), QStringLiteral("Bezeichnung"), tagField);
    QCOMPARE(c.count(), rows);
    for (int i = 0; i < rows; ++i) {
      QCOMPARE(c.ItemValue(i).toInt(), (i + 1) * 10);
      QCOMPARE(c.itemText(i), QStringLiteral("Plan %1").arg(i + 1));
      // Without a tag field every tag is 0; with one, item i (counted from 0) gets i+101, so item
      // 0 gets 101.
      QCOMPARE(c.ItemTag(i), tagField.isEmpty() ? 0 : i + 101);
    }
  }

  void ComboBoxFollowsAndWritesItsField()
  {
    TMemTable t;
    t.AddField(QStringLiteral("FkPlan"), ftInteger);
    t.Open();
    t.AppendRecord({2});
    t.AppendRecord({QVariant()});
    TbcxDBComboBox c;
    c.AddItem(1, QStringLiteral("Woche"), 0);
    c.AddItem(2, QStringLiteral("Monat"), 0);
    c.SetDataBinding(&t, QStringLiteral("FkPlan"));
    // The appended Null record is current, and Null matches neither item, so nothing is selected.
    QCOMPARE(c.currentIndex(), -1);
    t.First();
    QCOMPARE(c.currentText(), QStringLiteral("Monat"));
    c.setCurrentIndex(0);
    // Qt emits activated only for a choice the user makes, never for setCurrentIndex, so the test
    // emits it by hand; the binding writes value 1 on activated.
    Q_EMIT c.activated(0);
    QCOMPARE(t.FieldByName(QStringLiteral("FkPlan")).AsInteger(), 1);
    t.Cancel();
    // Cancel drops the edit, and the combo shows the stored value 2, "Monat", again.
    QCOMPARE(c.currentText(), QStringLiteral("Monat"));
  }

  // A Null item ("Nie") shows for a Null field and writes Null.
  void ComboBoxNullItem()
  {
    TMemTable t;
    t.AddField(QStringLiteral("Intervall"), ftByte);
    t.Open();
    t.AppendRecord({QVariant()});
    t.AppendRecord({2});
    TbcxDBComboBox c;
    // An invalid QVariant as the item value makes this the Null item.
    c.AddItem(QVariant(), QStringLiteral("Nie"), 0);
    c.AddItem(1, QStringLiteral("Wöchentlich"), 0);
    c.AddItem(2, QStringLiteral("Monatlich"), 0);
    c.SetDataBinding(&t, QStringLiteral("Intervall"));
    t.First();
    QCOMPARE(c.currentText(), QStringLiteral("Nie"));
    QVERIFY(!c.Value().isValid());
    t.Next();
    QCOMPARE(c.currentText(), QStringLiteral("Monatlich"));
    c.setCurrentIndex(0);
    Q_EMIT c.activated(0);
    // Choosing the Null item writes Null into the field, not 0.
    QVERIFY(t.FieldByName(QStringLiteral("Intervall")).IsNull());
    // A value that no item has gives index -1.
    QCOMPARE(c.IndexOfValue(3), -1);
  }

  // A field whose readers take Null as 0 shows Null as the item of 0; the
  // field stays Null until an item is chosen.
  void ComboBoxShowsNullAsAValue()
  {
    TMemTable t;
    t.AddField(QStringLiteral("FkMethode"), ftInteger);
    t.Open();
    t.AppendRecord({QVariant()});
    t.AppendRecord({2});
    TbcxDBComboBox c;
    c.AddItem(0, QStringLiteral("Raumbuch"), 0);
    c.AddItem(2, QStringLiteral("Pauschal"), 0);
    c.SetDataBinding(&t, QStringLiteral("FkMethode"));
    t.First();
    // Before SetNullValue, a Null field matches no item, even though an item with value 0 exists.
    QCOMPARE(c.currentIndex(), -1);
    c.SetNullValue(0);
    QCOMPARE(c.currentText(), QStringLiteral("Raumbuch"));
    // Showing Null as 0 is display only: the field is not written.
    QVERIFY(t.FieldByName(QStringLiteral("FkMethode")).IsNull());
    t.Next();
    QCOMPARE(c.currentText(), QStringLiteral("Pauschal"));
    t.Prior();
    // Coming back to the Null record shows "Raumbuch" again, so the setting holds across records.
    QCOMPARE(c.currentText(), QStringLiteral("Raumbuch"));
    // The index is already 0, so only activated is emitted; that writes a real 0.
    Q_EMIT c.activated(0);
    QCOMPARE(t.FieldByName(QStringLiteral("FkMethode")).AsInteger(), 0);
  }

  // Bound editors: typing writes at once (emptied is Null), Commit takes a
  // text the program set, a display format shows while the edit has no
  // focus, and an unchecked box leaves a Null flag alone.
  void BoundEditors()
  {
    TMemTable t;
    t.AddField(QStringLiteral("Name"), ftString, 20);
    t.AddField(QStringLiteral("Anzahl"), ftInteger);
    t.AddField(QStringLiteral("Preis"), ftFloat);
    t.AddField(QStringLiteral("Flag"), ftSmallint);
    t.Open();
    t.AppendRecord({QStringLiteral("Alt"), 3, 12.5, QVariant()});
    QLineEdit Name, Anzahl, Preis;
    QCheckBox Flag;
    // The bvInteger and bvFloat kinds choose the number parsing; Name and the check box use the
    // default kind.
    TbcxDBEditBinding bName(&Name, &t, QStringLiteral("Name"));
    TbcxDBEditBinding bAnzahl(&Anzahl, &t, QStringLiteral("Anzahl"), bvInteger);
    TbcxDBEditBinding bPreis(&Preis, &t, QStringLiteral("Preis"), bvFloat);
    TbcxDBEditBinding bFlag(&Flag, &t, QStringLiteral("Flag"));
    t.First();
    QCOMPARE(Name.text(), QStringLiteral("Alt"));
    QCOMPARE(Anzahl.text(), QStringLiteral("3"));
    bPreis.SetDisplayFormat(QStringLiteral("#,0.00 \"Minuten\""));
    // The display format "#,0.00" with a quoted suffix turns 12.5 into "12.50 Minuten" while the
    // edit has no focus.
    QCOMPARE(Preis.text(), QStringLiteral("12.50 Minuten"));
    QVERIFY(!Flag.isChecked());

    // selectAll lets the typed text replace the old text; each typed key writes to the field at
    // once.
    Name.selectAll();
    QTest::keyClicks(&Name, QStringLiteral("Neu"));
    QCOMPARE(t.State(), dsEdit);
    QCOMPARE(t.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Neu"));
    Anzahl.selectAll();
    QTest::keyClick(&Anzahl, Qt::Key_Delete);
    // Deleting all of the text writes Null, not 0.
    QVERIFY(t.FieldByName(QStringLiteral("Anzahl")).IsNull());
    Anzahl.setText(QStringLiteral("7"));
    // Text set by the program is not written until Commit is called.
    QVERIFY(t.FieldByName(QStringLiteral("Anzahl")).IsNull());
    QVERIFY(bAnzahl.Commit());
    QCOMPARE(t.FieldByName(QStringLiteral("Anzahl")).AsInteger(), 7);
    // The display form is never read back as a value.
    QVERIFY(bPreis.Commit());
    // Commit keeps 12.5 even though the edit shows "12.50 Minuten".
    QCOMPARE(t.FieldByName(QStringLiteral("Preis")).AsFloat(), 12.5);
    QVERIFY(bFlag.Commit());
    // Committing an unchecked box whose field is Null leaves the field Null instead of writing 0.
    QVERIFY(t.FieldByName(QStringLiteral("Flag")).IsNull());
    // The edit form pads what is shown but never drops places: what the
    // editor shows reads back as the value.
    t.FieldByName(QStringLiteral("Preis")).SetAsFloat(1.5);
    bPreis.SetDisplayFormat(QString());
    bPreis.SetEditFormat(QStringLiteral("#0.00"));
    // The edit format "#0.00" pads 1.5 to "1.50".
    QCOMPARE(Preis.text(), QStringLiteral("1.50"));
    t.FieldByName(QStringLiteral("Preis")).SetAsFloat(1.2345);
    // 1.2345 keeps all four places under "#0.00" and is not shown rounded as "1.23".
    QCOMPARE(Preis.text(), QStringLiteral("1.2345"));
    QVERIFY(bPreis.Commit());
    QCOMPARE(t.FieldByName(QStringLiteral("Preis")).AsFloat(), 1.2345);
    Preis.selectAll();
    QTest::keyClicks(&Preis, QStringLiteral("2.5"));
    QCOMPARE(t.FieldByName(QStringLiteral("Preis")).AsFloat(), 2.5);
    QVERIFY(bPreis.Commit());
    // After Commit the typed text stays "2.5" and is not padded to "2.50".
    QCOMPARE(Preis.text(), QStringLiteral("2.5"));
    Flag.click();
    // One click checks the box and writes 1.
    QCOMPARE(t.FieldByName(QStringLiteral("Flag")).AsInteger(), 1);
    t.Post();
  }

  // Numeric editors read "'" as digit grouping; a text that is no number
  // waits while typed (another field's change keeps it), and Commit refuses
  // it with a message and shows the field's value again.
  void BoundNumbers()
  {
    TMemTable t;
    t.AddField(QStringLiteral("Preis"), ftFloat);
    t.AddField(QStringLiteral("Anzahl"), ftInteger);
    t.Open();
    t.AppendRecord({12.5, 3});
    QLineEdit Preis, Anzahl;
    TbcxDBEditBinding bPreis(&Preis, &t, QStringLiteral("Preis"), bvFloat);
    TbcxDBEditBinding bAnzahl(&Anzahl, &t, QStringLiteral("Anzahl"), bvInteger);
    t.First();
    // Messages collects the questions asked while it lives, so the test can read them back.
    TbfwRecordingMessageHandler Messages;
    Preis.selectAll();
    QTest::keyClicks(&Preis, QStringLiteral("1'234.5"));
    // The apostrophe is read as digit grouping, so "1'234.5" gives 1234.5.
    QCOMPARE(t.FieldByName(QStringLiteral("Preis")).AsFloat(), 1234.5);
    Preis.selectAll();
    QTest::keyClicks(&Preis, QStringLiteral("-"));
    // A lone "-" is no number, so the field keeps 1234.5 while the text waits.
    QCOMPARE(t.FieldByName(QStringLiteral("Preis")).AsFloat(), 1234.5);
    Anzahl.selectAll();
    QTest::keyClicks(&Anzahl, QStringLiteral("1'000"));
    QCOMPARE(t.FieldByName(QStringLiteral("Anzahl")).AsInteger(), 1000);
    // Writing 1000 to another field leaves the pending "-" in Preis untouched.
    QCOMPARE(Preis.text(), QStringLiteral("-"));
    QVERIFY(Messages.Questions.isEmpty());
    // Commit fails, asks one question with the message below and puts the field's value back into
    // the edit.
    QVERIFY(!bPreis.Commit());
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).Content,
             QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."));
    QCOMPARE(Preis.text(), QStringLiteral("1234.5"));
    QVERIFY(bPreis.Commit());
    Preis.clear();
    QVERIFY(bPreis.Commit());
    // Committing an empty edit writes Null.
    QVERIFY(t.FieldByName(QStringLiteral("Preis")).IsNull());
    t.Post();
  }

  void InfoControlLink()
  {
    TbcxInfoControl i;
    QCOMPARE(i.size(), QSize(120, 21));
    // The default size and the button's Tag value are checked as they stand.
    QCOMPARE(i.Button()->property("Tag").toInt(), 12133);
    i.SetCaption(QStringLiteral("Meier AG"));
    i.SetJumpFormID(5);
    // A form id alone does not make a link: the button stays hidden and the cursor stays an arrow.
    QVERIFY(!i.IsLink());
    QVERIFY(!i.Button()->isVisibleTo(&i));
    QCOMPARE(i.cursor().shape(), Qt::ArrowCursor);
    QSignalSpy clicked(&i, &TbcxInfoControl::Clicked);
    // Without a jump handler a click only reaches the form.
    QTest::mouseClick(&i, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
    i.SetJumpRecordID(7);
    i.SetJumpParam(QStringLiteral("Kunde"));
    // With a record id and a param set as well, the control becomes a link: button shown and a
    // pointing-hand cursor.
    QVERIFY(i.IsLink());
    QVERIFY(i.Button()->isVisibleTo(&i));
    QCOMPARE(i.cursor().shape(), Qt::PointingHandCursor);
    // The link look paints the label text in the palette's Shadow colour.
    QCOMPARE(i.Label()->palette().color(QPalette::WindowText), i.palette().color(QPalette::Shadow));
    QList<int> jumps;
    TbcxInfoControl::SetJumpHandler([&jumps](int AForm, int ARecord, const QString &AParam) {
      // The handler gets form, record and param, and the test records the param as 1 when it
      // equals "Kunde".
      jumps << AForm << ARecord << (AParam == QLatin1String("Kunde"));
    });
    i.Button()->click();
    // The handler is static and captures the local jumps by reference, so it is cleared before the
    // list goes out of scope.
    TbcxInfoControl::SetJumpHandler({});
    QCOMPARE(jumps, QList<int>({5, 7, 1}));
    // The button click emits Clicked as well, which makes two in all.
    QCOMPARE(clicked.count(), 2);
    i.SetJumpRecordID(0);
    // Setting the record id to 0 removes the link and hides the button.
    QVERIFY(!i.Button()->isVisibleTo(&i));
  }

  void SpeedButtonStates()
  {
    TBCSpeedbutton b;
    b.resize(80, 24);
    QCOMPARE(b.Style(), sbsNormal);
    QCOMPARE(b.Layout(), sblBothCentered);
    QVERIFY(!b.Transparent() && !b.IsMouseOver() && !b.IsMouseDown());
    b.show();
    QSignalSpy states(&b, &TBCSpeedbutton::StateChange);
    QSignalSpy clicks(&b, &TBCSpeedbutton::Click);
    // Enter and leave events are sent directly, so hover does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&b, &enter);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    // Released outside: the click fires all the same.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(clicks.count(), 1);
    QList<QPair<bool, bool>> seen;
    for (const QList<QVariant> &s : states)
      seen << qMakePair(s[0].toBool(), s[1].toBool());
    // Read as (down, over): enter gives (false,true), press (true,true), leave (true,false),
    // release (false,false).
    const QList<QPair<bool, bool>> expected = {{false, true}, {true, true}, {true, false}, {false, false}};
    QCOMPARE(seen, expected);
    // Painting in every style runs the format hook once per paint.
    QSignalSpy formats(&b, &TBCSpeedbutton::Format);
    QPixmap glyph(32, 16);
    glyph.fill(Qt::magenta);
    b.SetGlyph(glyph);
    // Glyph, hover and caption are all set so that every style paints each of its parts.
    b.SetHovered(true);
    b.SetCaption(QStringLiteral("Neu"));
    for (TBCSpeedbuttonStyle s : {sbsNormal, sbsFlat, sbsFatWhenMouseOver, sbsNone}) {
      b.SetStyle(s);
      // grab renders the button once, so the four styles give four Format signals.
      b.grab();
    }
    QCOMPARE(formats.count(), 4);
  }
};

TRALO_TEST(OwnControls)
#include "tst_OwnControls.moc"
