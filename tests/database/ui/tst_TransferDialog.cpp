// The wizard "Transfer" offscreen on databases filled by sqlite3 from
// calc-full.sql (quote 12): the kinds offered, the pages each kind shows,
// the file page's refusals and overwrite question, the options tree, and
// a calculation leaving one database as a file and arriving in another,
// with the memo's status lines and the error box of a refused file.
#include "database/uTransferFile.h"
#include "database/ui/uTransferDialog.h"
#include "platform/data/dataMemTable.h"
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/fixtures/TaskDialogKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Name of the sandbox folder shared by the database copies and the transfer files.
const QString kFolder = QStringLiteral("transferdialog");
// The title of quote 12 in calc-full.sql: the object number, then the address.
const QString kDescription = QStringLiteral("240501-10 - Bahnhofstrasse 1, 8001 Zürich");

QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// Runs AAct once the wizard is up; a failed check must not leave it open.
void WhenShown(QWidget *AWizard, std::function<void()> AAct)
{
  // A zero timeout fires once Execute's loop runs; AAct acts only while this wizard is the active
  // modal widget, and if a failed check returned early, the wizard is closed anyway so Execute
  // returns.
  QTimer::singleShot(0, AWizard, [AWizard, AAct] {
    if (QApplication::activeModalWidget() == AWizard)
      AAct();
    if (AWizard->isVisible() && QApplication::activeModalWidget() == AWizard)
      AWizard->close();
  });
}

// Matches kind items by caption; when no caption matches, the current item stays as it was.
void ChooseKind(TDlgTransfer &AWizard, const QString &ATitle)
{
  for (QTreeWidgetItem *i : AWizard.KindItems())
    if (i->text(0) == ATitle)
      AWizard.lvTransferArt->setCurrentItem(i);
}

// The memo's lines, blank ones included, so status lines can be compared by position.
QStringList Lines(const QPlainTextEdit *AMemo) { return AMemo->toPlainText().split(u'\n'); }

// Records the file dialogs and answers them from a list.
struct TFileDialogs
{
  // Answers are handed out front first; when the list is empty the hook returns an empty string,
  // as a cancelled dialog would.
  QStringList Answers;
  QList<bool> Saves;
  QStringList Folders;
  QStringList Filters;
  // The previous hooks are saved by the constructor and restored by the destructor, so the fake
  // dialogs last only for the scope of the instance.
  TDlgTransfer::TFileDialog Previous;
  std::function<void(const QString &)> PreviousFolder;
  // Each file the wizard asked to show in its folder.
  QStringList FoldersShown;
  TFileDialogs()
  {
    Previous = TDlgTransfer::FileDialogHook();
    PreviousFolder = TDlgTransfer::ShowFolderHook();
    TDlgTransfer::FileDialogHook() = [this](QWidget *, bool ASave, const QString &AFolder, const QString &AFilter) {
      // Saves records, per dialog, whether it was a save dialog (true) or an open dialog (false).
      Saves << ASave;
      Folders << AFolder;
      Filters << AFilter;
      return Answers.isEmpty() ? QString() : Answers.takeFirst();
    };
    TDlgTransfer::ShowFolderHook() = [this](const QString &AFile) { FoldersShown << AFile; };
  }
  ~TFileDialogs()
  {
    TDlgTransfer::FileDialogHook() = Previous;
    TDlgTransfer::ShowFolderHook() = PreviousFolder;
  }
};

} // namespace

class TransferDialog : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FSource, FDestination;
  QString FSourceFile, FDestinationFile;

  static bool Fill(TbfwSQLiteDataModule &AData, const QString &AFile)
  {
    // Fills the connected copy from calc-full.sql; an error text is logged and makes the result
    // false.
    const QString Error = DatabaseTest::LoadFixtures(AData, AFile, {QStringLiteral("calc-full.sql")});
    if (!Error.isEmpty())
      qWarning() << Error;
    return Error.isEmpty();
  }

  // The pages visited by Next from the first page, then by Back.
  QStringList Walk(TDlgTransfer &W, bool ABack)
  {
    // Follows Next until it is disabled or leaves the page unchanged, which means the page
    // refused, and which would otherwise loop forever; then, if asked, follows Back until it is
    // disabled.
    QStringList seen{W.ActivePage()->objectName()};
    while (W.btnNext->isEnabled()) {
      TbfwWizardPage *before = W.ActivePage();
      W.btnNext->click();
      if (W.ActivePage() == before)
        break;
      seen << W.ActivePage()->objectName();
    }
    if (ABack)
      while (W.btnPrior->isEnabled()) {
        W.btnPrior->click();
        seen << W.ActivePage()->objectName();
      }
    return seen;
  }

private Q_SLOTS:
  void init()
  {
    // The source gets the fixture data with quote 12; the destination stays an unfilled copy that
    // receives the import.
    FSourceFile = DatabaseTest::OpenCalcDatabaseCopy(FSource, kFolder, QStringLiteral("source.qldb"));
    QVERIFY2(!FSourceFile.isEmpty(), qPrintable(FSource.LastErrorMsg()));
    QVERIFY(Fill(FSource, FSourceFile));
    FDestinationFile = DatabaseTest::OpenCalcDatabaseCopy(FDestination, kFolder, QStringLiteral("destination.qldb"));
    QVERIFY2(!FDestinationFile.isEmpty(), qPrintable(FDestination.LastErrorMsg()));
  }
  void cleanup()
  {
    FSource.Disconnect();
    FDestination.Disconnect();
  }

  void kindsOffered_data()
  {
    QTest::addColumn<int>("active");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("exportGroup");
    // With no active calculation only the import kind is offered, and the export group is hidden.
    QTest::newRow("no calculation") << 0 << QStringList{"Objekt aus Datei einlesen"} << false;
    QTest::newRow("quote 12") << 12
                              << QStringList{"Objekt in Datei schreiben", "Objekt als E-Mail versenden",
                                             "Objekt aus Datei einlesen"}
                              << true;
  }
  void kindsOffered()
  {
    QFETCH(int, active);
    QFETCH(QStringList, kinds);
    QFETCH(bool, exportGroup);
    TDlgTransfer W(FSource);
    W.SetActiveObjektVertragID(active);
    bool checked = false;
    WhenShown(&W, [&] {
      QCOMPARE(W.windowTitle(), QStringLiteral("Transfer"));
      QCOMPARE(W.laTitle->text(), QStringLiteral("Transferart wählen"));
      QCOMPARE(W.laTitle2->text(), QStringLiteral("Wählen Sie die Art des Transfers aus."));
      QStringList got;
      for (QTreeWidgetItem *i : W.KindItems())
        got << i->text(0);
      QCOMPARE(got, kinds);
      // Both groups always exist; only the export group's visibility and caption depend on the
      // active calculation.
      QCOMPARE(W.lvTransferArt->topLevelItemCount(), 2);
      QCOMPARE(W.lvTransferArt->topLevelItem(0)->text(0),
               QStringLiteral("Exportieren: ") + (active ? kDescription : QString()));
      QCOMPARE(!W.lvTransferArt->topLevelItem(0)->isHidden(), exportGroup);
      QCOMPARE(W.lvTransferArt->topLevelItem(1)->text(0), QStringLiteral("Importieren"));
      // The first kind is chosen; Next only while a kind is.
      QCOMPARE(W.lvTransferArt->currentItem(), W.KindItems().first());
      QVERIFY(W.btnNext->isEnabled());
      // qField carries the contract id and its title, 0 and an empty string when no calculation is
      // active.
      QCOMPARE(W.qField().FieldByName(QStringLiteral("ObjektVertragID")).AsInteger(), active);
      QCOMPARE(W.qField().FieldByName(QStringLiteral("Titel")).AsString(), active ? kDescription : QString());
      TraloTest::Keep(&W, QStringLiteral("transfer-kinds-") + QString::number(active));
      // A group is no kind, so selecting it disables Next.
      W.lvTransferArt->setCurrentItem(W.lvTransferArt->topLevelItem(1));
      QVERIFY(!W.btnNext->isEnabled());
      W.lvTransferArt->setCurrentItem(W.KindItems().last());
      QVERIFY(W.btnNext->isEnabled());
      checked = true;
      // Cancel makes Execute return false; checked proves the lambda ran to its end.
      W.btnCancel->click();
    });
    QVERIFY(!W.Execute());
    QVERIFY(checked);
  }

  void pagesPerKind_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("pages");
    // The file export visits the file page and the data page before finish; Back retraces the same
    // pages.
    QTest::newRow("file export") << "Objekt in Datei schreiben"
                                 << QStringList{"stepWelcome", "stepDatei", "stepDaten", "stepFinish", "stepDaten",
                                                "stepDatei", "stepWelcome"};
    // The mail export has no file page.
    QTest::newRow("mail export") << "Objekt als E-Mail versenden"
                                 << QStringList{"stepWelcome", "stepDaten", "stepFinish", "stepDaten", "stepWelcome"};
    // The import has the customer page in place of the data page.
    QTest::newRow("file import") << "Objekt aus Datei einlesen"
                                 << QStringList{"stepWelcome", "stepDatei", "stepKunde", "stepFinish", "stepKunde",
                                                "stepDatei", "stepWelcome"};
  }
  void pagesPerKind()
  {
    QFETCH(QString, kind);
    QFETCH(QStringList, pages);
    TFileDialogs Files;
    // An import needs a file that exists to leave the file page.
    const QString existing = TraloTest::NewSandboxFile(kFolder, QStringLiteral("da.qtransfer"));
    QVERIFY(TraloTest::WriteFile(existing, QByteArray("x")));
    Files.Answers << existing;
    TbfwRecordingMessageHandler Messages;
    // Any question, such as overwriting the proposed export file, is answered Yes so the walk can
    // go on.
    Messages.DefaultAnswer.Result = mrYes; // overwrite
    TDlgTransfer W(FSource);
    W.SetActiveObjektVertragID(12);
    QStringList got;
    WhenShown(&W, [&] {
      ChooseKind(W, kind);
      got = Walk(W, true);
      W.btnCancel->click();
    });
    QVERIFY(!W.Execute());
    QCOMPARE(got, pages);
    // The definition's title is the caption of the chosen kind.
    QCOMPARE(W.TransferDefinition().Title, kind);
  }

  void filePage()
  {
    TFileDialogs Files;
    TbfwRecordingMessageHandler Messages;
    TDlgTransfer W(FSource);
    W.SetActiveObjektVertragID(12);
    // The proposed name is the transfer folder, then "/", the description, and ".qtransfer".
    const QString proposed = TTransfer::GetDefaultFolder() + u'/' + kDescription + QStringLiteral(".qtransfer");
    const QString chosen = TraloTest::NewSandboxFile(kFolder, QStringLiteral("gewählt.qtransfer"));
    bool checked = false;
    WhenShown(&W, [&] {
      ChooseKind(W, QStringLiteral("Objekt in Datei schreiben"));
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDatei);
      QCOMPARE(W.laTitle2->text(), QStringLiteral("Bitte wählen Sie die Transferdatei."));
      // The export proposes the description in the transfer folder.
      QCOMPARE(W.eDateiname->text(), proposed);
      // Entering the export's file page opens no dialog.
      QVERIFY(Files.Saves.isEmpty());

      // A blank name is refused.
      W.eDateiname->setText(QStringLiteral("   "));
      // A name of blanks only is refused with an information box and the page stays.
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDatei);
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Bitte geben Sie einen gültigen Dateinamen an."));
      QCOMPARE(Messages.Questions[0].DlgType, mtInformation);

      // "Durchsuchen": the save dialog in the transfer folder.
      Files.Answers << chosen;
      // The hook answers with chosen, which fills both the edit and the definition's Dateiname
      // field.
      W.btnDurchsuchen->click();
      QCOMPARE(Files.Saves, QList<bool>{true});
      QCOMPARE(Files.Folders, QStringList{TTransfer::GetDefaultFolder()});
      QCOMPARE(Files.Filters, QStringList{"Tralo Transfer (*.qtransfer);;Alle Dateien (*)"});
      QCOMPARE(W.eDateiname->text(), chosen);
      QCOMPARE(W.qField().FieldByName(QStringLiteral("Dateiname")).AsString(), chosen);

      // An existing file: No stays, and so does Return on the real
      // question; Yes goes on.
      QVERIFY(TraloTest::WriteFile(chosen, QByteArray("alt")));
      // The queued No keeps the page on the file step.
      Messages.AddAnswer(mrNo);
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDatei);
      QCOMPARE(Messages.Questions.last().Content,
               QStringLiteral("Die Datei existiert bereits. Wollen Sie die Datei wirklich überschreiben?"));
      QCOMPARE(Messages.Questions.last().DlgType, mtConfirmation);
      {
        // Keys presses Return on the question dialog that opens next; the page stays and exactly
        // one dialog content is seen.
        TTaskDialogKeys Keys({Qt::Key_Return});
        W.btnNext->click();
        QVERIFY(Keys.Closed);
        QCOMPARE(Keys.Contents.size(), 1);
      }
      QCOMPARE(W.ActivePage(), W.stepDatei);
      // Neither No nor Return overwrote the existing file.
      QCOMPARE(TraloTest::ReadFile(chosen), QByteArray("alt"));
      Messages.AddAnswer(mrYes);
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDaten);
      // The blank name, the No and the Yes are the three recorded questions; the one answered by
      // Return is not among them.
      QCOMPARE(Messages.Questions.size(), 3);

      // Back to the kinds, then an import: its file page asks at once.
      W.btnPrior->click();
      W.btnPrior->click();
      ChooseKind(W, QStringLiteral("Objekt aus Datei einlesen"));
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDatei);
      // The import's file page opens an open dialog on entry; with no answer left, the name stays
      // empty.
      QCOMPARE(Files.Saves, (QList<bool>{true, false}));
      QCOMPARE(W.eDateiname->text(), QString());
      // A file that does not exist is refused.
      W.eDateiname->setText(TraloTest::SandboxFolder(kFolder) + QStringLiteral("/fehlt.qtransfer"));
      // A file that does not exist is refused, with a message naming it.
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDatei);
      QVERIFY(Messages.Questions.last().Content.startsWith(QStringLiteral("Die Datei \"")));
      checked = true;
      W.btnCancel->click();
    });
    QVERIFY(!W.Execute());
    QVERIFY(checked);
    // The cancelled wizard left the chosen file with its old content.
    QCOMPARE(TraloTest::ReadFile(chosen), QByteArray("alt"));
  }

  void optionsTree()
  {
    TFileDialogs Files;
    TbfwRecordingMessageHandler Messages;
    Messages.DefaultAnswer.Result = mrYes;
    TDlgTransfer W(FSource);
    W.SetActiveObjektVertragID(12);
    bool checked = false;
    WhenShown(&W, [&] {
      // The mail export goes straight from the kinds to the data page.
      ChooseKind(W, QStringLiteral("Objekt als E-Mail versenden"));
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDaten);
      QCOMPARE(W.laTitle2->text(), QStringLiteral("Wählen Sie bitte alle Daten aus, die transferiert werden sollen."));
      auto *m = qobject_cast<QStandardItemModel *>(W.tlOptionen->model());
      QVERIFY(m);
      QStringList groups;
      for (int g = 0; g < m->rowCount(); ++g)
        groups << m->item(g, 0)->text() + QStringLiteral(":") + QString::number(m->item(g, 0)->rowCount());
      // Eight options in three groups; this is also the order of the eight lines written below.
      QCOMPARE(groups, (QStringList{"Kalkulation:1", "Raumbuch:4", "Leistungsverzeichnis:3"}));
      // Nothing stored yet: everything, the last choice for the groups.
      QCOMPARE(W.OptionValue(QStringLiteral("raumbuch")), QStringLiteral("Ja"));
      QCOMPARE(W.OptionValue(QStringLiteral("reinigungsgruppen")),
               QStringLiteral("Ja: Manuelle und berechnete Richtleistungen"));
      // Only value cells of nodes can change: groups and captions not.
      const QModelIndex kalkulation = m->index(0, 0);
      // A group's value cell cannot be edited, nor can a node's caption; the document node's value
      // is a check box.
      QVERIFY(!(m->index(0, 1).flags() & Qt::ItemIsEditable));
      QVERIFY(!(m->index(0, 0, kalkulation).flags() & Qt::ItemIsEditable));
      QVERIFY(m->index(0, 1, kalkulation).flags() & Qt::ItemIsUserCheckable);
      const QModelIndex raumbuch = m->index(1, 0);
      // Row 1 of the room-book group is "reinigungsgruppen", the option with a choice editor.
      QVERIFY(m->index(1, 1, raumbuch).flags() & Qt::ItemIsEditable); // the choice
      // The check box writes "Nein".
      m->setData(m->index(0, 1, kalkulation), Qt::Unchecked, Qt::CheckStateRole);
      QCOMPARE(W.OptionValue(QStringLiteral("dokumente")), QStringLiteral("Nein"));
      // The drop-down list of the choice: 20 rows, its four choices.
      W.tlOptionen->setCurrentIndex(m->index(1, 1, raumbuch));
      // Opening the editor creates the combo box as a child of the tree view, where findChild
      // finds it.
      W.tlOptionen->edit(m->index(1, 1, raumbuch));
      auto *combo = W.tlOptionen->findChild<QComboBox *>();
      QVERIFY(combo);
      QCOMPARE(combo->maxVisibleItems(), 20);
      QCOMPARE(combo->count(), 4);
      // The index is set and activated is emitted, as a user's pick would do; entry 2 is "Ja: Nur
      // manuelle Richtleistungen".
      combo->setCurrentIndex(2);
      Q_EMIT combo->activated(2);
      QCOMPARE(W.OptionValue(QStringLiteral("reinigungsgruppen")), QStringLiteral("Ja: Nur manuelle Richtleistungen"));

      TraloTest::Keep(&W, QStringLiteral("transfer-options"));
      // "Keine" sets every option, the choices included, to "Nein".
      W.btnKeine->click();
      QCOMPARE(W.OptionValue(QStringLiteral("ressourcen")), QStringLiteral("Nein"));
      QCOMPARE(W.OptionValue(QStringLiteral("reinigungsgruppen")), QStringLiteral("Nein"));
      W.SetOptionValue(QStringLiteral("raumbuch"), QStringLiteral("Ja"));
      // Leaving writes the lines; coming back forward keeps them.
      W.btnNext->click();
      // The lines follow the tree order, joined by "\n" with no trailing newline.
      QCOMPARE(W.qField().FieldByName(QStringLiteral("Optionen")).AsString(),
               QStringLiteral("dokumente=Nein\nraumbuch=Ja\nreinigungsgruppen=Nein\ndispopläne=Nein\nbodenbeläge=Nein\n"
                              "leistungsverzeichnis=Nein\ntaetigkeiten=Nein\nressourcen=Nein"));
      // Two Backs reach the welcome page; since the mail export has no file page, one Next returns
      // to the data page.
      W.btnPrior->click();
      W.btnPrior->click();
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepDaten);
      QCOMPARE(W.OptionValue(QStringLiteral("raumbuch")), QStringLiteral("Ja"));
      QCOMPARE(W.OptionValue(QStringLiteral("bodenbeläge")), QStringLiteral("Nein"));
      // The kept values also restore the check box, which is still unchecked.
      QCOMPARE(m->itemFromIndex(m->index(0, 1, m->index(0, 0)))->checkState(), Qt::Unchecked);
      // "Alle" sets every option back to "Ja" and checks the box again.
      W.btnAlle->click();
      QCOMPARE(W.OptionValue(QStringLiteral("dokumente")), QStringLiteral("Ja"));
      QCOMPARE(m->itemFromIndex(m->index(0, 1, m->index(0, 0)))->checkState(), Qt::Checked);
      checked = true;
      W.btnCancel->click();
    });
    QVERIFY(!W.Execute());
    QVERIFY(checked);
  }

  // Out of one database as a file without the room book, into another
  // under the customer chosen; the imported contract is the result.
  void exportAndImport()
  {
    TFileDialogs Files;
    TbfwRecordingMessageHandler Messages;
    const QString file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("reise.qtransfer"));
    // The memo is copied out before the export wizard is destroyed at the end of the scope.
    QStringList memo;
    {
      TDlgTransfer W(FSource);
      W.SetActiveObjektVertragID(12);
      WhenShown(&W, [&] {
        ChooseKind(W, QStringLiteral("Objekt in Datei schreiben"));
        W.btnNext->click();
        // The name is typed rather than picked, and the file is new, so no overwrite question
        // arises.
        W.eDateiname->setText(file);
        W.btnNext->click();
        QCOMPARE(W.ActivePage(), W.stepDaten);
        // Without the room book, the imported contract will have no tArbeitsposition rows.
        W.SetOptionValue(QStringLiteral("raumbuch"), QStringLiteral("Nein"));
        W.btnNext->click();
        QCOMPARE(W.ActivePage(), W.stepFinish);
        QCOMPARE(W.laTitle2->text(), QStringLiteral("Alle nötigen Daten sind erfasst."));
        QCOMPARE(W.mInfo->toPlainText(), QStringLiteral("Klicken Sie auf Fertigstellen, um das Objekt zu transferieren."));
        QVERIFY(W.btnFinish->isEnabled());
        W.btnFinish->click();
      });
      // Finish runs the export and Execute returns true.
      QVERIFY(W.Execute());
      memo = Lines(W.mInfo);
      QCOMPARE(W.TransferDefinition().Direction, dtExport);
    }
    // A lead line, two blank lines, then one line per step, the second one an indented note.
    QCOMPARE(memo, (QStringList{"Das Objekt wird transferiert. Bitte warten Sie...", "", "",
                                "- Datenbank erstellen", "       Dieser Vorgang kann einige Zeit dauern...",
                                "- Objekt kopieren", "- Datenbank sichern", "- Transferdatei speichern"}));
    // After saving, the wizard asked once to show the written file.
    QCOMPARE(Files.FoldersShown, QStringList{file});
    // The user is told where the file is.
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).Content, QStringLiteral("Die Transferdatei \"%1\" wurde gespeichert.").arg(file));
    QCOMPARE(Messages.Questions.at(0).DlgType, mtInformation);
    TTransferFile f;
    QVERIFY(f.LoadFromFile(file));
    // The file's object-nr is the number part of the quote's description.
    QCOMPARE(f.Info(QStringLiteral("object-nr")), QStringLiteral("240501-10"));

    // Into the other database under the last customer of the list; the own
    // firm (person 1) is no customer.
    const QString persons = Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tPerson WHERE (FkAdresstyp "
                                                                      "IS NULL OR FkAdresstyp IN (0, 1)) AND PersonID <> 1;"));
    // At least one customer is needed so that the last grid row exists.
    QVERIFY(persons.toInt() >= 1);
    const QString before = Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag;"));
    int result = 0;
    QString person;
    {
      TDlgTransfer W(FDestination);
      // The import's file page opens its dialog on entry, and this answer is the exported file.
      Files.Answers << file;
      WhenShown(&W, [&] {
        // Without an active calculation only the import kind is offered, and it is preselected.
        QCOMPARE(W.KindItems().size(), 1);
        W.btnNext->click();
        QCOMPARE(W.eDateiname->text(), file);
        W.btnNext->click();
        QCOMPARE(W.ActivePage(), W.stepKunde);
        QCOMPARE(W.laTitle2->text(), QStringLiteral("Wählen Sie den Kunden aus der Liste."));
        QAbstractItemModel *m = W.gridKunden->model();
        QStringList headers;
        for (int c = 0; c < m->columnCount(); ++c)
          headers << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Name", "Vorname", "PLZ/Ort", "Nr"}));
        // The grid's row count equals the count from sqlite3, so that query mirrors the grid's
        // filter.
        QCOMPARE(m->rowCount(), persons.toInt());
        TraloTest::Keep(&W, QStringLiteral("transfer-customers"));
        const int row = m->rowCount() - 1;
        // Column 3, "Nr", is later compared with the imported object's FkVerwaltung.
        person = m->index(row, 3).data().toString();
        // A double click on a customer goes on.
        W.gridKunden->setCurrentIndex(m->index(row, 0));
        Q_EMIT W.gridKunden->doubleClicked(m->index(row, 0));
        QCOMPARE(W.ActivePage(), W.stepFinish);
        W.btnFinish->click();
      });
      QVERIFY(W.Execute());
      result = W.ResultObjektVertragID();
      QCOMPARE(W.TransferDefinition().Direction, dtImport);
      // mid(3) skips the lead line and the two blank lines that the export memo also shows.
      QCOMPARE(Lines(W.mInfo).mid(3), (QStringList{"- Transferdatei öffnen", "- Datenbank wiederherstellen...",
                                                    "- Objekt kopieren..."}));
    }
    QVERIFY(result > 0);
    FDestination.Disconnect();
    // Exactly one contract was added to the destination.
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag;")).toInt(), before.toInt() + 1);
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT Adresse || '|' || FkVerwaltung FROM tObjektVertrag "
                                                      "INNER JOIN tObjekt ON FkObjekt = ObjektID WHERE ObjektVertragID = %1;")
                                           .arg(result)),
             QStringLiteral("Bahnhofstrasse 1|") + person);
    // Exported without the room book.
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektVertrag = %1;")
                                           .arg(result)),
             QStringLiteral("0"));
    // The import added no message; the only one is the export's.
    QCOMPARE(Messages.Questions.size(), 1); // the export's alone
  }

  // A file of another data version: the error box, and the wizard closes
  // reporting failure.
  void refusedFileShowsTheErrorBox()
  {
    TFileDialogs Files;
    TbfwRecordingMessageHandler Messages;
    const QString file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("v3.qtransfer"));
    {
      // A file holding only its data type and version "3.0".
      TTransferFile f;
      f.SetInfo(QStringLiteral("data-type"), TTransfer::DataType);
      f.SetInfo(QStringLiteral("data-version"), QStringLiteral("3.0"));
      QVERIFY(f.SaveToFile(file));
    }
    // A hash of the whole destination database, taken before and compared after, proves the
    // refused import changed nothing.
    const QString sha = Sqlite3(FDestinationFile, QStringLiteral(".sha3sum"));
    TDlgTransfer W(FDestination);
    Files.Answers << file;
    WhenShown(&W, [&] {
      // Three Nexts lead from the welcome page through the file page, answered with the file, and
      // the customer page to the finish page.
      W.btnNext->click();
      W.btnNext->click();
      W.btnNext->click();
      QCOMPARE(W.ActivePage(), W.stepFinish);
      W.btnFinish->click();
    });
    // Execute returns false and no contract id is reported.
    QVERIFY(!W.Execute());
    QCOMPARE(W.ResultObjektVertragID(), 0);
    QCOMPARE(Messages.Questions.size(), 1);
    const TbfwQuestion &q = Messages.Questions[0];
    QCOMPARE(q.DlgType, mtError);
    QCOMPARE(q.Instruction, QStringLiteral("Die Transferdatei konnte nicht erstellt werden."));
    QCOMPARE(q.Content, QStringLiteral("Fehlercode: -1"));
    QCOMPARE(q.Details, QStringLiteral("Die Datei ist keine Transferdatei der Version 4.0."));
    // The error box offers a single button.
    QCOMPARE(q.Buttons.size(), 1);
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral(".sha3sum")), sha);
  }
};

TRALO_TEST(TransferDialog)
#include "tst_TransferDialog.moc"
