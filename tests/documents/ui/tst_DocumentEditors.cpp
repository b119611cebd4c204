// The field editor, the simple rich-text editor and the new-document
// dialog, offscreen; the other dialogs the editor opens go through its
// replaceable functions, and message boxes through the recording handler.
#include "TraloTest.h"
#include "tests/fixtures/richtext/OfficeSupport.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwReportDatabase.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ubfwVarFuncDocumentInfo.h"
#include "documents/ubfwVarFuncSystem.h"
#include "documents/ui/uDlgDocumentNew.h"
#include "documents/ui/ubfwRichViewEdit.h"
#include "documents/ui/ubfwRichViewFieldEditor.h"
#include "documents/ui/ubfwRichViewSimpleEditor.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwMessages.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxFieldObject.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/widgets/wdgCheckComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>

namespace {

// Style name put on every run by DocumentWithField; pasted outside text is expected to carry it
// because the caret sits in such a run.
const QString kStandard = QStringLiteral("{F5584971-CDC4-4977-8C4A-A13B992C8291}");
// ID of the free-text function that FillRegistry registers; FieldEditorStringParameter compares
// FFunctionID against it after OK.
const QUuid kFreeText(QStringLiteral("{0D7F3C4E-2222-4A2B-9C3D-000000000001}"));

// Value callback for the free-text function: the standard handler runs first, then AValue becomes
// "Frei: " followed by the parameter, and the options are applied last.
void FreeTextValue(TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions, const TStringList &AParams,
                   QVariant &AValue)
{
  TbfwVarFunctionsCallHandler::HandleGetValue(ASender, AFormat, AOptions, AParams, AValue);
  // The parameter is looked up by the name VarFuncParamName() returns; with the text "Hallo Welt"
  // this gives "Frei: Hallo Welt", the preview FieldEditorStringParameter expects.
  AValue = QString(QStringLiteral("Frei: ") + AParams.Values(VarFuncParamName()));
  // Runs after the text is set, so the option bits act on the free text and not on the handler's
  // value.
  TbfwVarFunctionsCallHandler::ProcessOptionen(AValue, AOptions);
}

// The program's functions and one with a free-text parameter.
void FillRegistry(TbfwVarFunctions &ARegistry)
{
  // These two calls fill the local registry in this order, which gives the grid order Date,
  // Application, Computer, User, Field that FieldEditorListsByCategory expects ahead of Freitext.
  RegisterSystemVarFunctions(&ARegistry);
  RegisterDocumentInfoVarFunctions(&ARegistry);
  // Own category for the free-text function, so it is listed under "(Alle)" but not under
  // "System".
  const QUuid cat(QStringLiteral("{0D7F3C4E-2222-4A2B-9C3D-000000000000}"));
  ARegistry.Categories().Add(cat, QStringLiteral("Frei"));
  // A function returning a string and named "Freitext"; being added last, it is the last row of
  // the "(Alle)" list.
  TbfwVarFunction *f = ARegistry.Add(cat, kFreeText, vftFunction, vftString, QStringLiteral("Freitext"), QString(),
                                     &FreeTextValue);
  // One string parameter; this makes eParam1 enabled and editable when the function is focused,
  // unlike the lookup parameter of "Field".
  f->Parameters.Add(QUuid::createUuid(), vftString, QStringLiteral("Text"), QString());
  // A category with no functions: choosing it leaves the grid empty, which
  // FieldEditorOkNeedsAFunction uses to check that OK is refused.
  ARegistry.Categories().Add(QUuid(QStringLiteral("{0D7F3C4E-2222-4A2B-9C3D-0000000000EE}")), QStringLiteral("Leer"));
}

// Texts of column 0 in row order; every row must have an item in column 0, or item() gives null
// here.
QStringList GridNames(QTableWidget *AGrid)
{
  QStringList r;
  for (int i = 0; i < AGrid->rowCount(); ++i)
    r << AGrid->item(i, 0)->text();
  return r;
}

// Makes the row whose text matches AName exactly the current cell; the editor reacts by showing
// that function's format list, parameter and preview. A failed QVERIFY only returns from this
// helper, so the calling test goes on and fails at its next check.
void FocusFunction(TbfwRichViewFieldEditor &ADialog, const QString &AName)
{
  const QList<QTableWidgetItem *> items = ADialog.gridVar->findItems(AName, Qt::MatchExactly);
  QVERIFY(!items.isEmpty());
  ADialog.gridVar->setCurrentCell(items.first()->row(), 0);
}

// Item texts in index order, for comparing a combo box's whole list at once.
QStringList ComboItems(QComboBox *ACombo)
{
  QStringList r;
  for (int i = 0; i < ACombo->count(); ++i)
    r << ACombo->itemText(i);
  return r;
}

// Builds the stored bytes of "Heute: ", one field and " Ende", all in the kStandard style; the
// field is the single character at position 7, the length of "Heute: ".
QByteArray DocumentWithField()
{
  QTextDocument doc;
  QTextCursor c(&doc);
  QTextCharFormat run;
  run.setProperty(TRichTextStyleSheet::StyleNameProperty, kStandard);
  c.insertText(QStringLiteral("Heute: "), run);
  TbfwRVFunctionItemInfo item;
  // Index 0 holds the function ID, 2 the display format and 3 the options;
  // DoubleClickOnAFieldEditsIt expects to see these as FFunctionID "Date", FDisplayFormat "yyyy"
  // and FOptionen "1".
  item.SetByIndex(0, GUIDToString(VarFuncSystem::DateID()));
  item.SetByIndex(2, QStringLiteral("yyyy"));
  item.SetByIndex(3, QStringLiteral("1"));
  // The field is one object replacement character whose format is built from run, so it keeps the
  // style name as well as the field data.
  c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), item.ToCharFormat(run));
  c.insertText(QStringLiteral(" Ende"), run);
  return TRichTextDocumentFormat::Save(doc, nullptr);
}

// Each field takes one object replacement character in the plain text, so counting them counts
// fields.
int CountFields(const QTextDocument &ADoc)
{
  return int(ADoc.toPlainText().count(QChar(QChar::ObjectReplacementCharacter)));
}

// Writes a 1600 by 400 red PNG into the sandbox; the 4:1 shape lets PicturesAndABrokenFile check
// that the height scales with the width. The save result is not checked here.
QString WritePng(const QString &AName)
{
  const QString file = TraloTest::NewSandboxFile(QStringLiteral("pictures"), AName);
  QImage img(1600, 400, QImage::Format_RGB32);
  img.fill(Qt::red);
  img.save(file, "PNG");
  return file;
}

// Runs AAction on the next modal dialog of ours.
void OnNextDialog(std::function<void(TbfwDialog *)> AAction)
{
  // A zero timer fires once the event loop runs, which is inside the modal Execute the caller
  // starts right after this call, so AAction runs while that dialog is open.
  QTimer::singleShot(0, [AAction] {
    auto *d = qobject_cast<TbfwDialog *>(QApplication::activeModalWidget());
    // If the modal window is not one of our dialogs or never shows, whatever modal is open is
    // closed so the caller's Execute returns instead of blocking.
    if (!d || !QTest::qWaitForWindowExposed(d)) {
      qWarning("no dialog of ours");
      if (auto *w = QApplication::activeModalWidget())
        w->close();
      return;
    }
    AAction(d);
    // A failed check inside AAction returns from the lambda only; cancelling the still-visible
    // dialog then lets Execute return so the failure is reported.
    if (d->isVisible() && QTest::currentTestFailed())
      d->btnAbbrechenClick();
  });
}

// A report store written by sqlite3: folders, nested folders, reports
// that are offered, hidden and withdrawn ones, a long name.
QString WriteStore()
{
  const QString file = TraloTest::NewSandboxFile(QStringLiteral("store"), QStringLiteral("Test.qrep"));
  // The schema comes from the report database itself, followed by seven rows: two folders, the
  // second nested in the first, and five reports. Rows 4 and 5 carry the withdrawn and hidden
  // flags, row 6 a name longer than 50 characters, and row 7 a name with leading and trailing
  // spaces at top level.
  const QString sql = TbfwReportDatabase::CreateTableSQL() + QStringLiteral(
      ";\n"
      "INSERT INTO tItem VALUES (1, NULL, '{10000000-0000-0000-0000-000000000001}', 'Offerten', NULL, NULL, 1, 0, 0, 0, 0, 0);\n"
      "INSERT INTO tItem VALUES (2, 1, '{10000000-0000-0000-0000-000000000002}', 'Unterordner', NULL, NULL, 1, 0, 0, 0, 0, 0);\n"
      "INSERT INTO tItem VALUES (3, 2, '{20000000-0000-0000-0000-000000000003}', 'Offerte kurz', NULL, x'00', 10, 0, 0, 0, 0, 0);\n"
      "INSERT INTO tItem VALUES (4, 1, '{20000000-0000-0000-0000-000000000004}', 'Zurückgezogen', NULL, x'00', 10, 1, 0, 0, 0, 0);\n"
      "INSERT INTO tItem VALUES (5, 1, '{20000000-0000-0000-0000-000000000005}', 'Versteckt', NULL, x'00', 10, 0, 1, 0, 0, 0);\n"
      "INSERT INTO tItem VALUES (6, 2, '{20000000-0000-0000-0000-000000000006}', "
      "'Leistungsverzeichnis mit allen Reinigungsgruppen und Räumen', NULL, x'00', 10, 0, 0, 0, 0, 0);\n"
      "INSERT INTO tItem VALUES (7, NULL, '{20000000-0000-0000-0000-000000000007}', '  Deckblatt ', NULL, x'00', 10, 0, 0, 0, 0, 0);\n");
  QByteArray err;
  // The SQL is fed to sqlite3 on standard input with the file as its argument; any output on
  // standard error makes the function return an empty path, which the caller checks.
  TraloTest::RunProgram(QStringLiteral("sqlite3"), {file}, nullptr, &err, sql.toUtf8());
  return err.isEmpty() ? file : QString();
}

// Lists top-level rows and their direct children only, each child indented by two spaces; deeper
// levels are not shown.
QStringList TreeRows(QTreeView *ATree)
{
  QStringList r;
  QAbstractItemModel *m = ATree->model();
  for (int i = 0; i < m->rowCount(); ++i) {
    const QModelIndex top = m->index(i, 0);
    r << top.data().toString();
    for (int k = 0; k < m->rowCount(top); ++k)
      r << QStringLiteral("  ") + m->index(k, 0, top).data().toString();
  }
  return r;
}

// Searches the whole tree, all levels, for an exact display text and returns the first hit, or an
// invalid index when nothing matches.
QModelIndex TreeNode(QTreeView *ATree, const QString &AText)
{
  const QModelIndexList hits =
      ATree->model()->match(ATree->model()->index(0, 0), Qt::DisplayRole, AText, 1,
                            Qt::MatchExactly | Qt::MatchRecursive);
  return hits.value(0);
}

// An in-memory table with the three fields the new-document dialog writes, plus one appended row
// whose ovpText is "unberührt", so a test can see whether the dialog overwrote that field.
void DocumentRow(TMemTable &ARows)
{
  ARows.AddField(QStringLiteral("ovpFkTyp"), ftInteger);
  ARows.AddField(QStringLiteral("ovpText"), ftString, 255);
  ARows.AddField(QStringLiteral("ovpBezeichnung"), ftString, 100);
  ARows.Open();
  ARows.Append();
  ARows.FieldByName(QStringLiteral("ovpText")).SetAsString(QStringLiteral("unberührt"));
}

} // namespace

class DocumentEditors : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // The global registrations without a registry serve the editors that are built without one; the
  // application name set here is what the Application function yields, as checked by the preview
  // and the LibreOffice text.
  void initTestCase()
  {
    RegisterSystemVarFunctions();
    RegisterDocumentInfoVarFunctions();
    RegisterRVFunctionItem();
    bfwApplication().Info().Name = QStringLiteral("Tralo Kalkulation");
  }

  // ---------------------------------------------------------- field editor

  void FieldEditorListsByCategory()
  {
    // Each field editor test builds its own registry, so the added free-text function and the
    // empty category stay out of the global one.
    TbfwVarFunctions r;
    FillRegistry(r);
    TbfwRichViewFieldEditor d(nullptr, &r);
    d.Prepare();
    QCOMPARE(d.windowTitle(), QStringLiteral("Feld einfügen"));
    // The first category entry lists every function; choosing a named category below shows only
    // its functions.
    QCOMPARE(d.coCat->itemText(0), QStringLiteral("(Alle)"));
    QCOMPARE(GridNames(d.gridVar), (QStringList{QStringLiteral("Date"), QStringLiteral("Application"),
                                                QStringLiteral("Computer"), QStringLiteral("User"),
                                                QStringLiteral("Field"), QStringLiteral("Freitext")}));
    d.coCat->setCurrentIndex(d.coCat->findText(QStringLiteral("System")));
    QCOMPARE(GridNames(d.gridVar), (QStringList{QStringLiteral("Date"), QStringLiteral("Application"),
                                                QStringLiteral("Computer"), QStringLiteral("User")}));
    // Changing the category makes the first row current, and the group box title follows the
    // focused function.
    QCOMPARE(d.gridVar->currentRow(), 0);
    QCOMPARE(d.gbProps->title(), QStringLiteral("Einstellungen - Date"));
    QCOMPARE(ComboItems(d.coFormat), (QStringList{QStringLiteral("dddddd"), QStringLiteral("dd/mm/yyyy"),
                                                  QStringLiteral("dd/mm/yyyy hh:nn"), QStringLiteral("hh:nn")}));
    // Date takes no parameter, so the parameter box is disabled.
    QVERIFY(!d.eParam1->isEnabled());
    // The options: three items, bits in their order.
    QCOMPARE(d.coOptionen->count(), 3);
    QCOMPARE(d.coOptionen->itemText(2), QStringLiteral("Runden (kaufmännisch auf 5 Rappen)"));
    // 5 is binary 101: bits 0 and 2 are set, so items 0 and 2 are checked and item 1 is not.
    d.coOptionen->SetValue(5);
    QVERIFY(d.coOptionen->IsChecked(0) && !d.coOptionen->IsChecked(1) && d.coOptionen->IsChecked(2));
  }

  void FieldEditorParameters()
  {
    TbfwVarFunctions r;
    FillRegistry(r);
    TbfwRichViewFieldEditor d(nullptr, &r);
    d.Prepare();
    FocusFunction(d, QStringLiteral("Field"));
    // Field's parameter is a fixed list of 18 entries, the first selected and not editable; this
    // function has no display formats.
    QCOMPARE(d.eParam1->count(), 18);
    QCOMPARE(d.eParam1->currentIndex(), 0);
    QCOMPARE(d.eParam1->currentText(), QStringLiteral("Kalkulation: Nummer"));
    QVERIFY(!d.eParam1->isEditable());
    QCOMPARE(d.coFormat->count(), 0);
    FocusFunction(d, QStringLiteral("Freitext"));
    QVERIFY(d.eParam1->isEnabled() && d.eParam1->isEditable());
  }

  void FieldEditorPreloadsAField_data()
  {
    QTest::addColumn<QString>("Function");
    QTest::addColumn<QString>("Param");
    QTest::addColumn<int>("ParamIndex");
    QTest::addColumn<QString>("Focus");
    // Rows: a known lookup key selects its list entry (index 1); an unknown key selects none (-1);
    // a function without a parameter leaves the focus on the format box.
    QTest::newRow("lookup") << GUIDToString(VarFuncSystem::ApplicationID()) << VarFuncSystem::ApplicationVersionKey()
                            << 1 << QStringLiteral("eParam1");
    QTest::newRow("key no longer a lookup") << GUIDToString(VarFuncSystem::ApplicationID())
                                            << QStringLiteral("{99999999-0000-0000-0000-000000000000}") << -1
                                            << QStringLiteral("eParam1");
    QTest::newRow("no parameter") << GUIDToString(VarFuncSystem::DateID()) << QString() << -1
                                  << QStringLiteral("coFormat");
  }
  void FieldEditorPreloadsAField()
  {
    QFETCH(QString, Function);
    QFETCH(QString, Param);
    QFETCH(int, ParamIndex);
    QFETCH(QString, Focus);
    TbfwVarFunctions r;
    FillRegistry(r);
    TbfwRichViewFieldEditor d(nullptr, &r);
    // The fields are set before Prepare, as a caller does when editing an existing field, and the
    // window is made active first so the focus that Prepare chooses can be observed.
    d.FFunctionID = StringToGUID(Function);
    d.FDisplayFormat = QStringLiteral("dd.mm.");
    // The options arrive as text and are shown as the number 2 in the options box.
    d.FOptionen = QStringLiteral("2");
    if (!Param.isEmpty())
      d.FParamValues.Add(Param);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.Prepare();
    QCOMPARE(r.GetItem(d.FocusedFunction())->ID, StringToGUID(Function));
    QCOMPARE(d.coFormat->currentText(), QStringLiteral("dd.mm."));
    QCOMPARE(d.coOptionen->Value(), 2);
    // Only checked where the function has a parameter; Date disables eParam1.
    if (d.eParam1->isEnabled())
      QCOMPARE(d.eParam1->currentIndex(), ParamIndex);
    // Polls until the focus widget's name matches or the timeout passes, so focus that is set
    // later through the event loop still counts.
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), Focus);
  }

  void FieldEditorOkWritesTheChoice()
  {
    TbfwVarFunctions r;
    FillRegistry(r);
    TbfwRichViewFieldEditor d(nullptr, &r);
    d.Prepare();
    FocusFunction(d, QStringLiteral("Application"));
    // Moving to index 1 and back to 0 leaves the name key selected, which is what OK must write
    // back.
    d.eParam1->setCurrentIndex(1);
    d.coFormat->setEditText(QStringLiteral("x"));
    d.coOptionen->SetValue(2);
    d.eParam1->setCurrentIndex(0);
    // With options 2 the preview shows the application name upper-cased.
    QCOMPARE(d.ePreview->text(), QStringLiteral("TRALO KALKULATION"));
    // OK without exec sets the modal result and copies the choice back into the public fields.
    d.btnOKClick();
    QCOMPARE(d.ModalResult(), mrOk);
    QCOMPARE(d.FFunctionID, VarFuncSystem::ApplicationID());
    QCOMPARE(d.FParamValues.Items(), QStringList{VarFuncSystem::ApplicationNameKey()});
    QCOMPARE(d.FOptionen, QStringLiteral("2"));
    QCOMPARE(d.FDisplayFormat, QStringLiteral("x"));
  }

  void FieldEditorStringParameter()
  {
    TbfwVarFunctions r;
    FillRegistry(r);
    TbfwRichViewFieldEditor d(nullptr, &r);
    d.Prepare();
    FocusFunction(d, QStringLiteral("Freitext"));
    d.eParam1->setEditText(QStringLiteral("Hallo Welt"));
    QCOMPARE(d.ePreview->text(), QStringLiteral("Frei: Hallo Welt"));
    d.btnOKClick();
    QCOMPARE(d.FFunctionID, kFreeText);
    QCOMPARE(d.FParamValues.Items(), QStringList{QStringLiteral("Hallo Welt")});
    // The first parameter value is also stored in the field data under the key "10".
    QCOMPARE(d.FieldData().Values(QStringLiteral("10")), QStringLiteral("Hallo Welt"));
  }

  void FieldEditorOkNeedsAFunction()
  {
    TbfwVarFunctions r;
    FillRegistry(r);
    TbfwRichViewFieldEditor d(nullptr, &r);
    d.Prepare();
    // The empty category leaves no row, so no function is focused and the title has no name
    // suffix.
    d.coCat->setCurrentIndex(d.coCat->findText(QStringLiteral("Leer")));
    QCOMPARE(d.gridVar->rowCount(), 0);
    QCOMPARE(d.gbProps->title(), QStringLiteral("Einstellungen"));
    // With no function OK is refused: the modal result stays mrNone and FFunctionID stays null.
    d.btnOKClick();
    QCOMPARE(d.ModalResult(), mrNone);
    QVERIFY(d.FFunctionID.isNull());
  }

  void FieldEditorDoubleClickChooses()
  {
    TbfwVarFunctions r;
    FillRegistry(r);
    TbfwRichViewFieldEditor d(nullptr, &r);
    // Set up before Execute; the action runs inside the dialog's modal loop, and the double-click
    // on the User row accepts it, so Execute returns true.
    OnNextDialog([](TbfwDialog *AD) {
      auto *fe = static_cast<TbfwRichViewFieldEditor *>(AD);
      FocusFunction(*fe, QStringLiteral("User"));
      const QRect cell = fe->gridVar->visualItemRect(fe->gridVar->currentItem());
      QTest::mouseClick(fe->gridVar->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::mouseDClick(fe->gridVar->viewport(), Qt::LeftButton, {}, cell.center());
    });
    QVERIFY(d.Execute());
    QCOMPARE(d.FFunctionID, VarFuncSystem::UserID());
  }

  // --------------------------------------------------------- simple editor

  void EditorLoadsAndRefusesUnreadableBytes()
  {
    TbfwRichViewSimpleEditor ed;
    QVERIFY(ed.LoadFromBytes(DocumentWithField()));
    QCOMPARE(CountFields(*ed.reEdit->document()), 1);
    // Bytes in no known format are refused, the error names the unknown format, and the document
    // already loaded stays, still with its one field.
    QVERIFY(!ed.LoadFromBytes(QByteArray("-8 1 3\r\n0 1 0 0 0 0\r\n")));
    QVERIFY(ed.LastError().contains(QStringLiteral("unbekanntes Format")));
    QCOMPARE(CountFields(*ed.reEdit->document()), 1);
    // Our XML, which Python reads as well as we do.
    const QString xml = ed.AsXML();
    QVERIFY(xml.contains(QStringLiteral("<field ")));
    QTextDocument back;
    TRichTextDocumentFormat f;
    // The XML from AsXML loads back through the document format with the same plain text, and
    // SetRVFText accepts it too.
    QVERIFY(f.Load(xml.toUtf8(), back));
    QCOMPARE(back.toPlainText(), ed.reEdit->document()->toPlainText());
    QVERIFY(ed.SetRVFText(xml));
  }

  // A document that names a picture on disk opens; the editor reads no file.
  void EditorReadsNothingADocumentNames()
  {
    const QString Png = TraloTest::NewSandboxFile(QStringLiteral("editors"), QStringLiteral("aussen.png"));
    QImage Red(4, 4, QImage::Format_RGB32);
    Red.fill(Qt::red);
    QVERIFY(Red.save(Png));
    TbfwRichViewSimpleEditor ed;
    // Both the body background and the img element name the PNG written above by its local path.
    QVERIFY2(ed.LoadFromBytes("<html><body background=\"" + QFile::encodeName(Png) + "\"><p>Text <img src=\"" +
                              QFile::encodeName(Png) + "\"></p></body></html>"),
             qPrintable(ed.LastError()));
    QCOMPARE(ed.reEdit->document()->toPlainText().left(4), QStringLiteral("Text"));
    // No image resource is registered under the file's URL, which shows the document load did not
    // read the picture.
    QVERIFY(!ed.reEdit->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(Png)).isValid());
  }

  void DoubleClickOnAFieldEditsIt()
  {
    TbfwRichViewSimpleEditor ed;
    QVERIFY(ed.LoadFromBytes(DocumentWithField()));
    QStringList seen;
    // Replaces the real field dialog: it records what the editor preloaded from the field, changes
    // format and options, and returning true accepts the change.
    ed.OnExecuteFieldEditor = [&](TbfwRichViewFieldEditor &AD) {
      seen << GUIDToString(AD.FFunctionID) << AD.FDisplayFormat << AD.FOptionen;
      AD.FDisplayFormat = QStringLiteral("dd.mm.yyyy");
      AD.FOptionen = QStringLiteral("0");
      return true;
    };
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    QTextCursor c(ed.reEdit->document());
    // Position 7 is the field, right after "Heute: ".
    c.setPosition(7);
    const QRect r = ed.reEdit->cursorRect(c);
    // Four pixels right of the caret rectangle at 7 lands on the field itself rather than on the
    // text before it.
    QTest::mouseDClick(ed.reEdit->viewport(), Qt::LeftButton, {}, r.center() + QPoint(4, 0));
    QTRY_COMPARE(seen, (QStringList{GUIDToString(VarFuncSystem::DateID()), QStringLiteral("yyyy"),
                                    QStringLiteral("1")}));
    // The field took the new settings and is selected.
    const QTextCursor sel = ed.reEdit->textCursor();
    QCOMPARE(sel.selectionStart(), 7);
    QCOMPARE(sel.selectionEnd(), 8);
    const TbfwRVFunctionItemInfo item(sel.charFormat());
    QCOMPARE(item.DisplayFormat(), QStringLiteral("dd.mm.yyyy"));
    QCOMPARE(item.Optionen(), QStringLiteral("0"));
    // The double-click replaced the field in place; no second field was added.
    QCOMPARE(CountFields(*ed.reEdit->document()), 1);
  }

  void InsertsANewField()
  {
    TbfwRichViewSimpleEditor ed;
    // The hook plays the dialog's OK with the Application function and its name key.
    ed.OnExecuteFieldEditor = [](TbfwRichViewFieldEditor &AD) {
      AD.FFunctionID = VarFuncSystem::ApplicationID();
      AD.FParamValues.Add(VarFuncSystem::ApplicationNameKey());
      return true;
    };
    ed.reEdit->insertPlainText(QStringLiteral("Programm: "));
    // The field goes in at the caret and is left selected, which the next lines rely on to read
    // its format.
    ed.mbInsertField->trigger();
    QCOMPARE(CountFields(*ed.reEdit->document()), 1);
    QCOMPARE(ed.reEdit->textCursor().selectedText(), QString(QChar(QChar::ObjectReplacementCharacter)));
    const TbfwRVFunctionItemInfo item(ed.reEdit->textCursor().charFormat());
    QCOMPARE(item.DisplayName(), QStringLiteral("{Application \"Name\"}"));
    // The document written here resolves into RTF that LibreOffice reads.
    QByteArray rtf;
    // The saved bytes are exported as RTF with fields resolved; an empty second argument is
    // passed.
    QVERIFY(TbfwRVFunctionItemInfo::ExportDocumentStream(ed.SaveToBytes(), QString(), TbfwRVFunctionItemInfo::fmtRTF,
                                                         rtf));
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("editor-lo"));
    const QString file = dir + QStringLiteral("/written.rtf");
    QVERIFY(TraloTest::WriteFile(file, rtf));
    QString error;
    // Converts the RTF to plain text through LibreOffice; an empty result comes with the error
    // text.
    const QString txt = TraloTest::OfficeConvert(file, QStringLiteral("txt"), dir, error);
    QVERIFY2(!txt.isEmpty(), qPrintable(error));
    // The field resolved to the application name set in initTestCase.
    QVERIFY2(QString::fromUtf8(TraloTest::ReadFile(txt)).contains(QStringLiteral("Programm: Tralo Kalkulation")),
             TraloTest::ReadFile(txt).constData());
  }

  void IndentStopsAt200AndAltArrowsWork()
  {
    TbfwRichViewSimpleEditor ed;
    ed.reEdit->setPlainText(QStringLiteral("Absatz"));
    // Each indent step adds 20, so ten steps reach 200 and the eleventh stays at 200.
    for (int i = 0; i < 11; ++i)
      ed.mbParaIndent->trigger();
    QCOMPARE(ed.reEdit->textCursor().blockFormat().leftMargin(), 200.0);
    ed.show();
    ed.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ed));
    ed.reEdit->setFocus();
    // Key events need an active window and focus; eleven Alt+Left steps stop at 0, and one
    // Alt+Right gives 20, which the ruler shows too.
    for (int i = 0; i < 11; ++i)
      QTest::keyClick(ed.reEdit, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(ed.reEdit->textCursor().blockFormat().leftMargin(), 0.0);
    QTest::keyClick(ed.reEdit, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(ed.reEdit->textCursor().blockFormat().leftMargin(), 20.0);
    QCOMPARE(ed.ruler->LeftIndent(), 20);
  }

  void BoldOnTwoRunsIsOneFormat()
  {
    TbfwRichViewSimpleEditor ed;
    ed.reEdit->setPlainText(QStringLiteral("Hallo Welt"));
    QTextCursor c = ed.reEdit->textCursor();
    // Makes "Hallo" (0 to 5) and then "Welt" (6 to 10) bold in two separate steps; neither
    // selection is bold yet, so the button is unchecked each time.
    for (auto [from, to] : {std::pair{0, 5}, std::pair{6, 10}}) {
      c.setPosition(from);
      c.setPosition(to, QTextCursor::KeepAnchor);
      ed.reEdit->setTextCursor(c);
      QVERIFY(!ed.mbFontBold->isChecked());
      ed.mbFontBold->trigger(); // the button's new state is the value
    }
    const QTextBlock b = ed.reEdit->document()->begin();
    QList<int> formats;
    // Only fragments with more than one non-space character are kept, which leaves the two words
    // and drops the space between them.
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().text().trimmed().size() > 1)
        formats << it.fragment().charFormatIndex();
    QCOMPARE(formats.size(), 2);
    // Both words use one format index, so the two bold steps produced equal formats rather than
    // two different ones.
    QCOMPARE(formats[0], formats[1]);
    QTextCursor first(ed.reEdit->document());
    first.setPosition(1);
    QCOMPARE(first.charFormat().fontWeight(), int(QFont::Bold));
    // Bold is also recorded as a property of the run itself, in the own-properties bits.
    QCOMPARE(first.charFormat().intProperty(TRichTextStyleSheet::OwnPropertiesProperty) & rtfBold, int(rtfBold));
  }

  void FontSizeThatIsNoNumberIsTen_data()
  {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<double>("Size");
    // A non-number, zero, 1639 and 12.5 all end at size 10; only a plain whole number such as 14
    // is taken.
    QTest::newRow("abc") << QStringLiteral("abc") << 10.0;
    QTest::newRow("0") << QStringLiteral("0") << 10.0;
    QTest::newRow("1639") << QStringLiteral("1639") << 10.0;
    QTest::newRow("12.5") << QStringLiteral("12.5") << 10.0;
    QTest::newRow("14") << QStringLiteral("14") << 14.0;
  }
  void FontSizeThatIsNoNumberIsTen()
  {
    QFETCH(QString, Text);
    QFETCH(double, Size);
    TbfwRichViewSimpleEditor ed;
    ed.reEdit->setPlainText(QStringLiteral("Text"));
    ed.reEdit->selectAll();
    ed.cbFontSize->setEditText(Text);
    // Emits the line edit's signal directly, as pressing Enter would, without showing the editor.
    QMetaObject::invokeMethod(ed.cbFontSize->lineEdit(), "returnPressed");
    QTextCursor c(ed.reEdit->document());
    // A cursor at 2 reads the format of the character before it, inside the selected text.
    c.setPosition(2);
    QCOMPARE(c.charFormat().fontPointSize(), Size);
  }

  void FindAndReplace()
  {
    // Records message boxes instead of showing them, and gives queued answers to questions.
    TbfwRecordingMessageHandler messages;
    TbfwRichViewSimpleEditor ed;
    ed.reEdit->setPlainText(QStringLiteral("a b a"));
    // No match returns false and shows exactly one message.
    QVERIFY(!ed.FindNext(QStringLiteral("x"), {}));
    QCOMPARE(messages.Questions.size(), 1);
    QCOMPARE(messages.Questions[0].Content, QStringLiteral("Es konnten keine weiteren Texte gefunden werden."));
    // "a b a" has two matches; each becomes "aa", the count 2 is returned and reported, and the
    // caret goes back to 0.
    QCOMPARE(ed.ReplaceAll(QStringLiteral("a"), QStringLiteral("aa"), {}), 2);
    QCOMPARE(ed.reEdit->toPlainText(), QStringLiteral("aa b aa"));
    QCOMPARE(messages.Questions.last().Content, QStringLiteral("Es wurden 2 Texte ersetzt."));
    QCOMPARE(ed.reEdit->textCursor().position(), 0);
    // Replacing once replaces the match found and goes to the next.
    ed.ReplaceOne(QStringLiteral("aa"), QStringLiteral("c"), {});
    QCOMPARE(ed.reEdit->toPlainText(), QStringLiteral("c b aa"));
    // After "c" replaces the first "aa", the next "aa" is selected.
    QCOMPARE(ed.reEdit->textCursor().selectedText(), QStringLiteral("aa"));
    // Through the dialog.
    ed.mbReplace->trigger();
    QVERIFY(ed.dlgFind->isVisible());
    ed.dlgFind->eFind->setText(QStringLiteral("B"));
    ed.dlgFind->eReplace->setText(QStringLiteral("d"));
    // With match case on, "B" does not match the "b" in "c b aa", so nothing is replaced and 0 is
    // reported.
    ed.dlgFind->cbMatchCase->setChecked(true);
    // Emitting the dialog's signal stands for pressing its Replace All button.
    Q_EMIT ed.dlgFind->ReplaceAll();
    QCOMPARE(messages.Questions.last().Content, QStringLiteral("Es wurden 0 Texte ersetzt."));
  }

  void PicturesAndABrokenFile()
  {
    TbfwRecordingMessageHandler messages;
    TbfwRichViewSimpleEditor ed;
    QString chosen = WritePng(QStringLiteral("wide.png"));
    // The hook returns a path in place of the file dialog; changing chosen later switches the
    // picture for the next trigger.
    ed.OnSelectPicture = [&] { return chosen; };
    ed.mbInsertFieldPic->trigger();
    QTextCursor c(ed.reEdit->document());
    // The picture went in at position 0, and a cursor at 1 reads its format.
    c.setPosition(1);
    QVERIFY(c.charFormat().isImageFormat());
    // Scaled down to the text width, in proportion.
    QCOMPARE(c.charFormat().toImageFormat().width(), double(ed.reEdit->TextWidth()));
    // With text width w the 1600 by 400 picture becomes w by 400 * w / 1600, that is w / 4.
    QCOMPARE(c.charFormat().toImageFormat().height(), 400.0 * ed.reEdit->TextWidth() / 1600.0);
    QVERIFY(messages.Questions.isEmpty());
    chosen = TraloTest::NewSandboxFile(QStringLiteral("pictures"), QStringLiteral("broken.png"));
    // A file that is not a loadable image leads to one message instead of a picture.
    TraloTest::WriteFile(chosen, QByteArray("\x89PNG kaputt"));
    ed.mbInsertFieldPic->trigger();
    QCOMPARE(messages.Questions.size(), 1);
    QCOMPARE(messages.Questions[0].Content, QStringLiteral("Die Grafik kann nicht geladen werden."));
    // The picture survives the stored form.
    QTextDocument back;
    TRichTextDocumentFormat f;
    QVERIFY(f.Load(ed.SaveToBytes(), back));
    QTextCursor b(&back);
    b.setPosition(1);
    QVERIFY(b.charFormat().isImageFormat());
  }

  void CloseAsksOnlyWhenModified()
  {
    // One handler serves all three editors below, so its question count grows across the blocks.
    TbfwRecordingMessageHandler messages;
    {
      TbfwRichViewSimpleEditor ed;
      // Triggered inside Execute's loop; an unmodified editor closes without asking and Execute
      // returns false.
      QTimer::singleShot(0, &ed, [&] { ed.mbClose->trigger(); });
      QVERIFY(!ed.Execute());
      QVERIFY(messages.Questions.isEmpty());
    }
    {
      TbfwRichViewSimpleEditor ed;
      // Answers are used in order: Cancel to the first question keeps the editor open, Yes to the
      // second saves and closes, so Execute returns true.
      messages.AddAnswer(mrCancel);
      messages.AddAnswer(mrYes);
      QTimer::singleShot(0, &ed, [&] {
        ed.reEdit->insertPlainText(QStringLiteral("neu"));
        ed.mbClose->trigger();
        QVERIFY(ed.isVisible()); // Cancel keeps it open
        ed.mbClose->trigger();
      });
      QVERIFY(ed.Execute());
      QCOMPARE(messages.Questions.size(), 2);
      QCOMPARE(messages.Questions[0].Content, QStringLiteral("Wollen Sie die Änderungen speichern?"));
    }
    {
      TbfwRichViewSimpleEditor ed;
      QTimer::singleShot(0, &ed, [&] {
        ed.reEdit->insertPlainText(QStringLiteral("neu"));
        // Save and close asks nothing, so the shared count stays at 2.
        ed.mbSaveClose->trigger();
      });
      QVERIFY(ed.Execute());
      QCOMPARE(messages.Questions.size(), 2);
    }
  }

  void EditingStylesRefreshesTheGallery()
  {
    TbfwRichViewSimpleEditor ed;
    // The default styles are loaded before the empty document so the gallery lists them,
    // "Überschrift 1" among them.
    ed.SetStylesXML(bfwTextStylesDialogsDefault());
    QVERIFY(ed.LoadFromBytes(QByteArray()));
    QVERIFY(!ed.rgStyles->findItems(QStringLiteral("Überschrift 1"), Qt::MatchExactly).isEmpty());
    // The hook renames the first heading style to "Titel" in the XML and accepts.
    ed.OnEditStyles = [](QString &AXML) {
      TbfwTextStylesRepository r;
      r.LoadFromXML(AXML);
      r.FindItem(bfwDefaultTextStyleDef(dtHeading1).ID)->Name = QStringLiteral("Titel");
      AXML = r.SaveToXML();
      return true;
    };
    QVERIFY(!ed.reEdit->document()->isModified());
    // Editing the styles marks the document modified and rebuilds the gallery with the new name
    // only.
    ed.mbStyleTemplatesEdit->trigger();
    QVERIFY(ed.reEdit->document()->isModified());
    QVERIFY(!ed.rgStyles->findItems(QStringLiteral("Titel"), Qt::MatchExactly).isEmpty());
    QVERIFY(ed.rgStyles->findItems(QStringLiteral("Überschrift 1"), Qt::MatchExactly).isEmpty());
    QCOMPARE(ed.rgStyles->iconSize(), QSize(64, 48));
    // A gallery style on the caret's paragraph.
    ed.reEdit->setPlainText(QStringLiteral("Kopf"));
    const QString heading = GUIDToString(bfwDefaultTextStyleDef(dtHeading1).ID);
    // Sets the style on the paragraph and its characters, and the gallery's current item follows
    // to the renamed entry.
    ed.ApplyGalleryStyle(heading);
    QTextCursor c(ed.reEdit->document());
    c.setPosition(2);
    QCOMPARE(c.charFormat().stringProperty(TRichTextStyleSheet::StyleNameProperty), heading);
    QCOMPARE(c.blockFormat().stringProperty(TRichTextStyleSheet::StyleNameProperty), heading);
    QCOMPARE(ed.rgStyles->currentItem() ? ed.rgStyles->currentItem()->text() : QString(), QStringLiteral("Titel"));
  }

  void PasteKeepsOurFragmentsAndTakesOtherTextPlain()
  {
    TbfwRichViewSimpleEditor ed;
    QVERIFY(ed.LoadFromBytes(DocumentWithField()));
    ed.reEdit->selectAll();
    ed.reEdit->copy();
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    // A copy carries our own MIME type, so pasting it back keeps the field.
    QVERIFY(clip && clip->hasFormat(TbfwRichViewEdit::MimeType()));
    QTextCursor end = ed.reEdit->textCursor();
    end.movePosition(QTextCursor::End);
    ed.reEdit->setTextCursor(end);
    ed.reEdit->paste();
    // The field was pasted at the end, so there are now two.
    QCOMPARE(CountFields(*ed.reEdit->document()), 2);
    // Other programs' text comes in plain, in the caret's style.
    auto *plain = new QMimeData;
    plain->setText(QStringLiteral("von aussen"));
    plain->setHtml(QStringLiteral("<b>von aussen</b>"));
    // The clipboard takes ownership of the MIME data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(plain);
    ed.reEdit->paste();
    QVERIFY(ed.reEdit->toPlainText().endsWith(QStringLiteral("von aussen")));
    QTextCursor c = ed.reEdit->textCursor();
    // The character before the caret is the last pasted one.
    c.movePosition(QTextCursor::Left);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Normal));
    QCOMPARE(c.charFormat().stringProperty(TRichTextStyleSheet::StyleNameProperty), kStandard);
    // Bold from the HTML and any field data are dropped; the text takes the caret's kStandard
    // style.
    QVERIFY(!RichTextField::IsField(c.charFormat()));
  }

  void LinesWrapAtTheDocumentsTextWidth()
  {
    TbfwRichViewSimpleEditor ed;
    // A4 less the margins "Dokumente" leaves at their default, 1 cm each.
    QCOMPARE(ed.reEdit->TextWidth(), qRound(19.0 * 96 / 2.54));
    QCOMPARE(ed.reEdit->lineWrapMode(), QTextEdit::FixedPixelWidth);
    QCOMPARE(ed.reEdit->lineWrapColumnOrWidth(), ed.reEdit->TextWidth());
  }

  void Screenshots()
  {
    const QString dir = qEnvironmentVariable("TRALO_SCREENSHOT_DIR");
    // Screenshots are only written when the environment variable names a folder.
    if (dir.isEmpty())
      QSKIP("only with TRALO_SCREENSHOT_DIR");
    TbfwRichViewSimpleEditor ed;
    ed.SetStylesXML(bfwTextStylesDialogsDefault());
    QVERIFY(ed.LoadFromBytes(TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("richtext/quote-fields.xml")))));
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    // Gives the shown editor time to paint before grabbing it.
    QTest::qWait(200);
    QVERIFY(ed.grab().save(dir + QStringLiteral("/rich-text-editor.png")));
    TbfwRichViewFieldEditor fe;
    fe.Prepare();
    fe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fe));
    QVERIFY(fe.grab().save(dir + QStringLiteral("/field-editor.png")));
  }

  // ---------------------------------------------------------- new document

  void NewDocumentWithoutStoreOffersTheEmptyDocument()
  {
    TbfwReportDatabase missing(TraloTest::SandboxFolder(QStringLiteral("store")) + QStringLiteral("/fehlt.qrep"), false,
                               true);
    // The store file does not exist, so the database is not active and the dialog has no stored
    // reports.
    QVERIFY(!missing.Active());
    TDlgDocumentNew d(nullptr, &missing);
    d.Prepare();
    QCOMPARE(d.windowTitle(), QStringLiteral("Neues Dokument einfügen"));
    // Only the built-in empty document is listed, under the first group; the second group stays
    // empty.
    QCOMPARE(TreeRows(d.tlDoc), (QStringList{QStringLiteral("1 - Textvorlagen"), QStringLiteral("  Leeres Dokument"),
                                             QStringLiteral("2 - Auswertungen")}));
    QVERIFY(!d.btnOK->isEnabled()); // the group is focused
    d.tlDoc->setCurrentIndex(TreeNode(d.tlDoc, QStringLiteral("Leeres Dokument")));
    QVERIFY(d.btnOK->isEnabled());
    QCOMPARE(d.eBezeichnung->text(), QStringLiteral("Leeres Dokument"));
    TMemTable rows;
    DocumentRow(rows);
    d.WriteTo(rows);
    // Type 1 stands for the empty document; ovpText keeps its old value, so the dialog did not
    // write it.
    QCOMPARE(rows.FieldByName(QStringLiteral("ovpFkTyp")).AsInteger(), 1);
    QCOMPARE(rows.FieldByName(QStringLiteral("ovpText")).AsString(), QStringLiteral("unberührt"));
  }

  void NewDocumentFromTheStore()
  {
    const QString file = WriteStore();
    QVERIFY(!file.isEmpty());
    TbfwReportDatabase store(file, false, true);
    QVERIFY(store.Active());
    TDlgDocumentNew d(nullptr, &store);
    TMemTable rows;
    DocumentRow(rows);
    OnNextDialog([](TbfwDialog *AD) {
      auto *nd = static_cast<TDlgDocumentNew *>(AD);
      // Withdrawn and hidden reports are missing, reports from both folders appear directly under
      // the second group, and the folders themselves are not rows. The last entry is "  Deckblatt
      // " indented by two more spaces, its name keeping its own spaces.
      QCOMPARE(TreeRows(nd->tlDoc),
               (QStringList{QStringLiteral("1 - Textvorlagen"), QStringLiteral("  Leeres Dokument"),
                            QStringLiteral("2 - Auswertungen"), QStringLiteral("  Offerte kurz"),
                            QStringLiteral("  Leistungsverzeichnis mit allen Reinigungsgruppen und Räumen"),
                            QStringLiteral("    Deckblatt ")}));
      // The first group starts expanded and the second collapsed.
      QVERIFY(nd->tlDoc->isExpanded(nd->tlDoc->model()->index(0, 0)));
      QVERIFY(!nd->tlDoc->isExpanded(nd->tlDoc->model()->index(1, 0)));
      // A double-click on a group does nothing.
      const QModelIndex group = nd->tlDoc->model()->index(1, 0);
      nd->tlDoc->setCurrentIndex(group);
      QTest::mouseClick(nd->tlDoc->viewport(), Qt::LeftButton, {}, nd->tlDoc->visualRect(group).center());
      QTest::mouseDClick(nd->tlDoc->viewport(), Qt::LeftButton, {}, nd->tlDoc->visualRect(group).center());
      QVERIFY(nd->isVisible());
      // The name is cut to 50 characters, and can be changed.
      nd->tlDoc->setCurrentIndex(
          TreeNode(nd->tlDoc, QStringLiteral("Leistungsverzeichnis mit allen Reinigungsgruppen und Räumen")));
      // The 59-character name is cut to its first 50 characters.
      QCOMPARE(nd->eBezeichnung->text(), QStringLiteral("Leistungsverzeichnis mit allen Reinigungsgruppen u"));
      nd->tlDoc->setCurrentIndex(TreeNode(nd->tlDoc, QStringLiteral("Offerte kurz")));
      QCOMPARE(nd->eBezeichnung->text(), QStringLiteral("Offerte kurz"));
      nd->eBezeichnung->setText(QStringLiteral("Meine Offerte"));
      const QModelIndex report = nd->tlDoc->currentIndex();
      QTest::mouseClick(nd->tlDoc->viewport(), Qt::LeftButton, {}, nd->tlDoc->visualRect(report).center());
      // A double-click on a report accepts the dialog with the name typed above.
      QTest::mouseDClick(nd->tlDoc->viewport(), Qt::LeftButton, {}, nd->tlDoc->visualRect(report).center());
    });
    QVERIFY(d.Execute(&rows));
    // Type 3 with the report's GUID as text, and the edited name rather than the report's own.
    QCOMPARE(rows.FieldByName(QStringLiteral("ovpFkTyp")).AsInteger(), 3);
    QCOMPARE(rows.FieldByName(QStringLiteral("ovpText")).AsString(), QStringLiteral("{20000000-0000-0000-0000-000000000003}"));
    QCOMPARE(rows.FieldByName(QStringLiteral("ovpBezeichnung")).AsString(), QStringLiteral("Meine Offerte"));
  }
};

TRALO_TEST(DocumentEditors)
#include "tst_DocumentEditors.moc"
