/*
 * Checks the message and input dialog layer by installing a TbfwRecordingMessageHandler, which
 * records each dialog as a TbfwQuestion and answers with whatever was added through AddAnswer or
 * AddHelpAnswer instead of showing a window. Each test opens a scoped handler, optionally adds an
 * answer, calls a Show function and then compares the returned result with the recorded question's
 * title, buttons, default result, input preset and description. Data-driven tests pair a _data
 * method that fills named columns with a method that fetches them by the same names. The help
 * tests also replace the global help opener and must reset it before their captured lists leave
 * scope.
 */
#include "TraloTest.h"

#include "framework/ubfwMessages.h"

#include <QDate>

class Messages : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  // Message titles and task titles differ for information and confirmation, so both are kept as
  // separate columns; custom dialogs get an empty title in both forms.
  void Titles_data()
  {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("messageTitle");
    QTest::addColumn<QString>("taskTitle");
    QTest::newRow("warning") << int(mtWarning) << "Warnung" << "Warnung";
    QTest::newRow("error") << int(mtError) << "Fehler" << "Fehler";
    QTest::newRow("information") << int(mtInformation) << "Information" << "Informationen";
    QTest::newRow("confirmation") << int(mtConfirmation) << "Bestätigung" << "Bestätigen";
    QTest::newRow("custom") << int(mtCustom) << "" << "";
  }
  void Titles()
  {
    QFETCH(int, kind);
    QFETCH(QString, messageTitle);
    QFETCH(QString, taskTitle);
    // Both dialogs below are recorded by this one handler in call order, so index 0 is the message
    // dialog and index 1 the task dialog.
    TbfwRecordingMessageHandler h;
    ShowMessageDialog(QStringLiteral("m"), TMsgDlgType(kind), mbOK);
    ShowTaskDialog(QStringLiteral("m"), QString(), TMsgDlgType(kind), QStringLiteral("i"), -1, 0, mbOK);
    QCOMPARE(h.Questions.size(), 2);
    QCOMPARE(h.Questions.at(0).Title, messageTitle);
    QCOMPARE(h.Questions.at(0).Kind, qkMessage);
    QCOMPARE(h.Questions.at(1).Title, taskTitle);
    QCOMPARE(h.Questions.at(1).Instruction, QStringLiteral("i"));
  }

  // Each row lists the captions in the order the question lays out its buttons, paired with the
  // result each button returns; the help button is paired with 0.
  void ButtonsAndResults_data()
  {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("results");
    QTest::newRow("yes no") << int(mbYesNo) << QStringList{"&Ja", "&Nein"} << QList<int>{6, 7};
    QTest::newRow("ok cancel") << int(mbOKCancel) << QStringList{"OK", "Abbrechen"} << QList<int>{1, 2};
    QTest::newRow("abort retry ignore") << (mbAbort | mbRetry | mbIgnore)
                                        << QStringList{"Schliessen", "&Wiederholen", "&Ignorieren"}
                                        << QList<int>{3, 4, 5};
    QTest::newRow("all custom buttons") << (mbIgnore | mbAll | mbNoToAll | mbYesToAll | mbHelp)
                                        << QStringList{"&Ignorieren", "&Alle", "&Alle Nein", "A&lle Ja", "&Hilfe"}
                                        << QList<int>{5, 8, 9, 10, 0};
  }
  void ButtonsAndResults()
  {
    QFETCH(int, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, results);
    // Builds the question directly, so its captions and results can be read without any handler
    // answering it.
    const TbfwQuestion q = bfwBuildTaskQuestion("m", "", mtWarning, "", -1, 0, buttons, false);
    QStringList gotCaptions;
    QList<int> gotResults;
    for (const TbfwQuestionButton &b : q.Buttons) {
      gotCaptions << b.Caption;
      gotResults << b.Result;
    }
    QCOMPARE(gotCaptions, captions);
    QCOMPARE(gotResults, results);
    // Every button answers with its own result, also the fourth custom one.
    for (int r : results) {
      if (r == mrNone)
        continue;
      TbfwRecordingMessageHandler h;
      h.AddAnswer(r);
      QCOMPARE(ShowMessageDialog("m", mtWarning, buttons), r);
    }
  }

  // A default button that the button set does not offer, or -1 for none, leaves DefaultResult at
  // -1; an offered one maps to its result, e.g. mbnNo on a yes/no set gives mrNo.
  void DefaultButton_data()
  {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("defaultResult");
    QTest::newRow("no") << int(mbYesNo) << int(mbnNo) << int(mrNo);
    QTest::newRow("cancel") << int(mbOKCancel) << int(mbnCancel) << int(mrCancel);
    QTest::newRow("ignore") << (mbAbort | mbIgnore) << int(mbnIgnore) << int(mrIgnore);
    QTest::newRow("not offered") << int(mbYesNo) << int(mbnOK) << -1;
    QTest::newRow("none") << int(mbYesNo) << -1 << -1;
  }
  void DefaultButton()
  {
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, defaultResult);
    QCOMPARE(bfwBuildTaskQuestion("m", "", mtConfirmation, "", defaultButton, 0, buttons, true).DefaultResult,
             defaultResult);
  }

  void EscapeGivesCancel()
  {
    TbfwRecordingMessageHandler h; // default answer: Escape
    QCOMPARE(ShowMessageDialog("Speichern?", mtConfirmation, mbYesNo), mrCancel);
  }

  void NoHandlerAnswersCancel()
  {
    // bfwSetMessageHandler returns the handler it replaces, which is put back so later tests keep
    // the same handler.
    TbfwMessageHandler *old = bfwSetMessageHandler(nullptr);
    QCOMPARE(ShowMessageDialog("m", mtError, mbOK), mrCancel);
    bfwSetMessageHandler(old);
  }

  // A help context of 0 asks the opener for the contents with data 0; a nonzero context is passed
  // as the data of HELP_CONTEXT.
  void HelpButtonAsksForContextOrContents_data()
  {
    QTest::addColumn<int>("context");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("data");
    QTest::newRow("no context: the contents") << 0 << HELP_CONTENTS << 0;
    QTest::newRow("context 42") << 42 << HELP_CONTEXT << 42;
  }
  void HelpButtonAsksForContextOrContents()
  {
    QFETCH(int, context);
    QFETCH(int, command);
    QFETCH(int, data);
    QList<QPair<int, int>> got;
    // The opener only records each command and data pair it receives and reports success.
    bfwSetHelpOpener([&got](int C, int D) {
      got << qMakePair(C, D);
      return true;
    });
    TbfwRecordingMessageHandler h;
    // The added help answer presses the help button; the dialog is expected to return mrNone after
    // calling the opener exactly once.
    h.AddHelpAnswer();
    QCOMPARE(ShowTaskDialog("m", "", mtWarning, "", -1, context, mbIgnore | mbHelp), mrNone);
    QCOMPARE(got, (QList<QPair<int, int>>{{command, data}}));
    // Reset before got leaves scope, because the opener's lambda holds a reference to it.
    bfwSetHelpOpener({});
  }

  void DetailsReachTheQuestion()
  {
    TbfwRecordingMessageHandler h;
    // mbnOK is offered by mbOK, so DefaultResult becomes mrOk, and the help context 7 is stored
    // unchanged.
    ShowTaskDialog("Inhalt", "Zeile 1\nZeile 2", mtError, "Anweisung", mbnOK, 7, mbOK);
    const TbfwQuestion &q = h.Questions.first();
    QCOMPARE(q.Content, QStringLiteral("Inhalt"));
    QCOMPARE(q.Details, QStringLiteral("Zeile 1\nZeile 2"));
    QCOMPARE(q.HelpContext, 7);
    QCOMPARE(q.DefaultResult, mrOk);
    // No answer was added, so this dialog also gets the handler's default and returns mrCancel; a
    // message dialog records empty details.
    QVERIFY(ShowMessageDialog("x", mtError, mbOK) == mrCancel);
    QVERIFY(h.Questions.last().Details.isEmpty());
  }

  // preset is the value handed in, presetText and presetItem what the question shows, the answer
  // columns the reply added to the handler, and ok and value what ShowInputDialog returns and
  // leaves in the variant.
  void Input_data()
  {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("preset");
    QTest::addColumn<QString>("presetText");
    QTest::addColumn<int>("presetItem");
    QTest::addColumn<bool>("answerHasText");
    QTest::addColumn<QString>("answerText");
    QTest::addColumn<int>("answerResult");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << int(ikText) << QVariant("alt") << "alt" << -1 << true << "neu" << int(mrOk) << true
                          << QVariant("neu");
    // Cancelling returns false and leaves the variant at its preset.
    QTest::newRow("text cancelled") << int(ikText) << QVariant("alt") << "alt" << -1 << false << "" << int(mrCancel)
                                    << false << QVariant("alt");
    // Yes/no input shows no text but preselects an item, index 1 for false and 0 for true, and on
    // OK the value becomes the string "Nein" or "Ja".
    QTest::newRow("yes/no false preselects Nein") << int(ikYesNo) << QVariant(false) << "" << 1 << false << ""
                                                 << int(mrOk) << true << QVariant("Nein");
    QTest::newRow("yes/no true preselects Ja") << int(ikYesNo) << QVariant(true) << "" << 0 << false << ""
                                              << int(mrOk) << true << QVariant("Ja");
    // Integer, number and date inputs turn a blank or whitespace-only answer into an invalid
    // QVariant, while an empty memo stays an empty string.
    QTest::newRow("empty integer") << int(ikInteger) << QVariant(5) << "5" << -1 << true << "  " << int(mrOk)
                                   << true << QVariant();
    QTest::newRow("integer") << int(ikInteger) << QVariant(5) << "5" << -1 << true << "12" << int(mrOk) << true
                             << QVariant("12");
    QTest::newRow("empty number") << int(ikNumber) << QVariant() << "" << -1 << true << "" << int(mrOk) << true
                                  << QVariant();
    // A date preset is shown as two-digit day and month with the year, 1 March 2024 giving
    // "01.03.2024"; with no text in the answer that shown text is what comes back.
    QTest::newRow("date") << int(ikDate) << QVariant(QDate(2024, 3, 1)) << "01.03.2024" << -1 << false << ""
                          << int(mrOk) << true << QVariant("01.03.2024");
    QTest::newRow("empty date") << int(ikDate) << QVariant() << "" << -1 << true << " " << int(mrOk) << true
                                << QVariant();
    QTest::newRow("empty memo stays text") << int(ikMemo) << QVariant() << "" << -1 << true << "" << int(mrOk)
                                           << true << QVariant("");
  }
  void Input()
  {
    QFETCH(int, kind);
    QFETCH(QVariant, preset);
    QFETCH(QString, presetText);
    QFETCH(int, presetItem);
    QFETCH(bool, answerHasText);
    QFETCH(QString, answerText);
    QFETCH(int, answerResult);
    QFETCH(bool, ok);
    QFETCH(QVariant, value);
    TbfwRecordingMessageHandler h;
    h.AddAnswer(answerResult, answerText, answerHasText);
    QVariant v = preset;
    // ShowInputDialog writes the answer back into v, which is compared with the expected value
    // below.
    QCOMPARE(ShowInputDialog("Titel", "Inhalt", v, "Anweisung", TbfwInputKind(kind)), ok);
    const TbfwQuestion &q = h.Questions.first();
    QCOMPARE(q.Kind, qkInput);
    QCOMPARE(q.InputText, presetText);
    QCOMPARE(q.InputItemIndex, presetItem);
    // Validity is compared first because an invalid expected value has no string form worth
    // comparing.
    QCOMPARE(v.isValid(), value.isValid());
    if (value.isValid())
      QCOMPARE(v.toString(), value.toString());
  }

  // Unlike a cancelled text input, a cancelled ShowInputQuery still writes the typed text into the
  // string while returning false; the question keeps the text from before the call.
  void InputQueryKeepsTextOnCancel()
  {
    TbfwRecordingMessageHandler h;
    h.AddAnswer(mrCancel, QStringLiteral("getippt"));
    QString s = QStringLiteral("vorher");
    QVERIFY(!ShowInputQuery("Titel", "Anweisung", s));
    QCOMPARE(s, QStringLiteral("getippt"));
    QCOMPARE(h.Questions.first().InputText, QStringLiteral("vorher"));
  }

  // The title is "Kennwort" rather than the prompt passed in, and Describe shows "***" in place of
  // both the old and the new password.
  void PasswordIsNeverDescribed()
  {
    TbfwRecordingMessageHandler h;
    h.AddAnswer(mrOk, QStringLiteral("geheim-neu"));
    QString pw = QStringLiteral("geheim-alt");
    QVERIFY(ShowPasswordDialog("Kennwort der Datenbank", pw));
    QCOMPARE(pw, QStringLiteral("geheim-neu"));
    const TbfwQuestion &q = h.Questions.first();
    QCOMPARE(q.Title, QStringLiteral("Kennwort"));
    QCOMPARE(q.InputKind, ikPassword);
    QVERIFY(q.IsSecret());
    QVERIFY(!q.Describe().contains(QStringLiteral("geheim")));
    QVERIFY(q.Describe().contains(QStringLiteral("***")));
  }

  // Added command links return results counting up from 100; the recorded question puts a cancel
  // button in front of them, so two links give three buttons.
  void CommandLinksCountFrom100()
  {
    std::unique_ptr<TbfwCommandLinkDialog> d = CreateTaskDialog("Titel", "Was nun?");
    QCOMPARE(d->AddButton("Eins"), 100);
    QCOMPARE(d->AddButton("Zwei"), 101);
    TbfwRecordingMessageHandler h;
    h.AddAnswer(101);
    QCOMPARE(d->Execute(), 101);
    const TbfwQuestion &q = h.Questions.first();
    QCOMPARE(q.Kind, qkCommandLinks);
    QCOMPARE(q.Buttons.size(), 3);
    QCOMPARE(q.Buttons.at(0).Result, mrCancel);
    QVERIFY(q.Buttons.at(1).CommandLink);
    QCOMPARE(q.DlgType, mtConfirmation);
  }

  void RecordingHandlerRestoresThePrevious()
  {
    TbfwMessageHandler *before = bfwMessageHandler();
    {
      TbfwRecordingMessageHandler h;
      // Constructing the handler makes it the current one and destroying it restores the previous
      // one, which every scoped handler in this file relies on.
      QCOMPARE(bfwMessageHandler(), static_cast<TbfwMessageHandler *>(&h));
    }
    QCOMPARE(bfwMessageHandler(), before);
  }
};

TRALO_TEST(Messages)
#include "tst_Messages.moc"
