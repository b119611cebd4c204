// The open-database dialog offscreen in the test's own HOME: the folder
// listing per file type, known servers in option 4-3, the server of the
// switch "appserver", the databases a server lists, and the OK rules.
#include "tests/database/AppServerPeer.h"

#include "database/ui/ubfwOpenDB.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "platform/os/osShellFolders.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace AppServerTest;

namespace {

// Every expected folder path below is built from this same call, so the assertions hold wherever
// the personal folder lies.
QString Documents() { return GetSpecialFolder(CSIDL_PERSONAL); }

QString KnownServers() { return bfwApplication().Options().RegistryCurrent()->GetOption(4, 3)->AsString(); }
// Writes the same option that KnownServers reads; init() writes an empty string so each test
// starts with no known server.
void SetKnownServers(const QString &AValue)
{
  bfwApplication().Options().RegistryCurrent()->GetOption(4, 3)->SetAsString(AValue);
}

// "caption:kind" of every entry of the file list.
QStringList Listed(const TbfwOpenDB &ADlg)
{
  // Each entry is its caption plus its RoleKind as an integer; in the expectations below, folders
  // carry -4, database and template files -1, and databases listed by a server -3.
  QStringList Out;
  for (int I = 0; I < ADlg.lvFiles->count(); ++I)
    Out << QStringLiteral("%1:%2").arg(ADlg.lvFiles->item(I)->text()).arg(
               ADlg.lvFiles->item(I)->data(TbfwOpenDB::RoleKind).toInt());
  return Out;
}

// Yields "caption|path" for each child of a navigation group, the path taken from RolePath, e.g.
// "Desktop|" followed by the desktop folder.
QStringList NavEntries(QTreeWidgetItem *AGroup)
{
  QStringList Out;
  for (int I = 0; I < AGroup->childCount(); ++I)
    Out << AGroup->child(I)->text(0) + QLatin1Char('|') + AGroup->child(I)->data(0, TbfwOpenDB::RolePath).toString();
  return Out;
}

// Finds by exact caption and takes the first hit; when no item matches it returns nullptr.
QListWidgetItem *Item(const TbfwOpenDB &ADlg, const QString &ACaption)
{
  const QList<QListWidgetItem *> Found = ADlg.lvFiles->findItems(ACaption, Qt::MatchExactly);
  return Found.isEmpty() ? nullptr : Found.first();
}

} // namespace

// QtTest runs initTestCase once, then init before every other slot, in the order the slots are
// declared.
class OpenDB : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // The application info sets the registry path the options are read from; the folders and five
  // files, each holding "x", fix the expected listings: two databases whose extensions differ in
  // case, a template, a text file, one database in a sub-folder, and a dot-folder.
  void initTestCase()
  {
    TbfwApplicationInfo &Info = bfwApplication().Info();
    Info.Manufacturer = QStringLiteral("Tralo Software AG");
    Info.RegistryApplicationName = QStringLiteral("Tralo Calculation");
    Info.RegistryVersion = QStringLiteral("4.0");
    const QDir D(Documents());
    QVERIFY(D.mkpath(QStringLiteral("Bauten")));
    QVERIFY(D.mkpath(QStringLiteral("archiv/alt")));
    QVERIFY(D.mkpath(QStringLiteral(".versteckt")));
    for (const char *F : {"Kalk.qldb", "A.QLDB", "vorlage.qlte", "notiz.txt", "archiv/2019.qldb"})
      QVERIFY(TraloTest::WriteFile(D.filePath(QString::fromLatin1(F)), "x"));
  }

  // Clears the known servers and leaves the program name as the only argument, so neither a stored
  // server nor the "-appserver" switch of ServerOfTheCommandLine carries over into the next test.
  void init()
  {
    SetKnownServers(QString());
    TbfwWindows::SetCommandLine({QStringLiteral("TraloCalculation")});
  }

  // Without a server, FillNavBar shows only the folder group, selects the documents folder, and
  // lists it with the first file type.
  void FoldersAndFileTypes()
  {
    TbfwOpenDB Dlg;
    Dlg.FillNavBar();
    // No known server and no switch: "Ordner" only, the documents first.
    QVERIFY(Dlg.nbgServer->isHidden());
    QCOMPARE(NavEntries(Dlg.nbgOrdner),
             (QStringList{"Eigene Dateien|" + Documents(), "Desktop|" + GetSpecialFolder(CSIDL_DESKTOPDIRECTORY)}));
    QCOMPARE(Dlg.nbResources->currentItem(), Dlg.nbgOrdner->child(0));
    QCOMPARE(Dlg.pnLocation->currentWidget(), Dlg.scbFolders);
    QCOMPARE(Dlg.cbFileType->currentText(), QStringLiteral("Datenbanken"));
    // Sub-folders first, no dot-folder, extensions in any case.
    QCOMPARE(Listed(Dlg), (QStringList{"archiv:-4", "Bauten:-4", "A:-1", "Kalk:-1"}));
    // The first file, "A", is preselected, so OK is enabled at once; notiz.txt and vorlage.qlte do
    // not match the "Datenbanken" type and are not listed.
    QCOMPARE(Dlg.lvFiles->selectedItems().value(0), Item(Dlg, QStringLiteral("A")));
    QVERIFY(Dlg.btnOK->isEnabled());
    Dlg.show();
    Keep(&Dlg, QStringLiteral("opendb-folder"));
    // The folder box holds the current folder at index 0, its parent at index 1, and so on up to
    // "/" at the last index.
    QCOMPARE(Dlg.scbFolders->itemData(0).toString(), Documents());
    QCOMPARE(Dlg.scbFolders->itemData(1).toString(), QFileInfo(Documents()).absolutePath());
    QCOMPARE(Dlg.scbFolders->itemData(Dlg.scbFolders->count() - 1).toString(), QStringLiteral("/"));

    // Index 1 is the template type: the folders stay, and of the files only vorlage.qlte is
    // listed, without its extension.
    Dlg.cbFileType->setCurrentIndex(1);
    QCOMPARE(Listed(Dlg), (QStringList{"archiv:-4", "Bauten:-4", "vorlage:-1"}));
    // Switches back to databases so that the steps below see "Kalk" and "A" again.
    Dlg.cbFileType->setCurrentIndex(0);

    // A folder is no result: OK stays disabled, a double-click opens it.
    Item(Dlg, QStringLiteral("archiv"))->setSelected(true);
    // With the folder selected instead of "A", no file is chosen, so OK turns off.
    QVERIFY(!Dlg.btnOK->isEnabled());
    // The signal is emitted directly, as a double-click would, and the dialog descends into
    // archiv, which holds the folder "alt" and 2019.qldb.
    Q_EMIT Dlg.lvFiles->itemDoubleClicked(Item(Dlg, QStringLiteral("archiv")));
    QCOMPARE(Listed(Dlg), (QStringList{"alt:-4", "2019:-1"}));
    QCOMPARE(Dlg.scbFolders->itemData(0).toString(), Documents() + QStringLiteral("/archiv"));
    // The folder box goes back up.
    Q_EMIT Dlg.scbFolders->activated(1);
    // Index 1 is now the documents folder, the parent of archiv, so its four entries come back.
    QCOMPARE(Listed(Dlg).size(), 4);

    // A double-click on a file acts as OK.
    Q_EMIT Dlg.lvFiles->itemDoubleClicked(Item(Dlg, QStringLiteral("Kalk")));
    QCOMPARE(Dlg.ModalResult(), mrOk);
    QCOMPARE(Dlg.URI(), QStringLiteral("file://") + Documents() + QStringLiteral("/Kalk.qldb"));
  }

  void AddAndRemoveServers()
  {
    // The tests expect the ports Closed and Closed - 1 to be unreachable, so selecting either
    // server lists nothing.
    const quint16 Closed = ClosedPort();
    // The three answers are used in order by the three triggers of mbServerAdd: host:port padded
    // with blanks, then a full URI on the other port, then a cancel.
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrOk, QStringLiteral(" 127.0.0.1:%1 ").arg(Closed));
    Messages.AddAnswer(mrOk, QStringLiteral("server://127.0.0.1:%1").arg(Closed - 1));
    Messages.AddAnswer(mrCancel, QStringLiteral("127.0.0.2"));
    TbfwOpenDB Dlg;
    Dlg.FillNavBar();
    QVERIFY(!Dlg.mnServerDel->isEnabled());
    Dlg.mbServerAdd->trigger();
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Instruction, QStringLiteral("Bitte geben Sie den Server an"));
    const QString First = QStringLiteral("server://127.0.0.1:%1").arg(Closed);
    QCOMPARE(KnownServers(), QStringLiteral("u=%1").arg(First));
    // The new server is shown: it cannot be reached, so nothing is listed.
    QVERIFY(!Dlg.nbgServer->isHidden());
    // The server just added becomes the current entry, and the location panel switches to the
    // server edit.
    QCOMPARE(Dlg.nbResources->currentItem()->data(0, TbfwOpenDB::RolePath).toString(), First);
    QCOMPARE(Dlg.pnLocation->currentWidget(), Dlg.eServer);
    QCOMPARE(Dlg.eServer->text(), QStringLiteral(" 127.0.0.1"));
    QVERIFY(Dlg.lvFiles->count() == 0);
    QVERIFY(!Dlg.btnOK->isEnabled());
    // Delete is enabled because the current entry is a known server.
    QVERIFY(Dlg.mnServerDel->isEnabled());

    // A second one, typed with its scheme; the list is sorted by URI.
    Dlg.mbServerAdd->trigger();
    const QString Second = QStringLiteral("server://127.0.0.1:%1").arg(Closed - 1);
    // The entries are ordered by URI string, so min and max decide the order: for ports 5000 and
    // 4999, "…:4999" sorts before "…:5000".
    QCOMPARE(NavEntries(Dlg.nbgServer),
             (QStringList{"127.0.0.1|" + std::min(First, Second), "127.0.0.1|" + std::max(First, Second)}));
    // The option stores the two entries in that same URI order.
    QCOMPARE(KnownServers(), QStringLiteral("u=%1,u=%2").arg(std::min(First, Second), std::max(First, Second)));
    Dlg.mbServerAdd->trigger(); // cancelled: nothing changes
    // The cancelled third answer leaves both the group and the option unchanged.
    QCOMPARE(Dlg.nbgServer->childCount(), 2);

    // Removing the selected one.
    QCOMPARE(Dlg.nbResources->currentItem()->data(0, TbfwOpenDB::RolePath).toString(), Second);
    // The entry added last, Second, is current, so it is the one removed, and the option keeps
    // only First.
    Dlg.mnServerDel->trigger();
    QCOMPARE(KnownServers(), QStringLiteral("u=%1").arg(First));
    QCOMPARE(NavEntries(Dlg.nbgServer), QStringList{"127.0.0.1|" + First});
    // Removing the last known server empties the option, hides the server group and moves the
    // selection back to the documents folder.
    Dlg.mnServerDel->trigger();
    QVERIFY(KnownServers().isEmpty());
    QVERIFY(Dlg.nbgServer->isHidden());
    QCOMPARE(Dlg.nbResources->currentItem(), Dlg.nbgOrdner->child(0));
  }

  void ServerOfTheCommandLine()
  {
    const quint16 Closed = ClosedPort();
    const QString Host = QStringLiteral("127.0.0.1:%1").arg(Closed);
    TbfwWindows::SetCommandLine({QStringLiteral("TraloCalculation"), QStringLiteral("-appserver=") + Host});
    TbfwOpenDB Dlg;
    Dlg.FillNavBar();
    QCOMPARE(NavEntries(Dlg.nbgServer), QStringList{Host + QStringLiteral("|server://") + Host});
    QCOMPARE(Dlg.nbResources->currentItem(), Dlg.nbgServer->child(0));
    // It is no known server: it cannot be removed.
    QVERIFY(!Dlg.mnServerDel->isEnabled());
    // Nothing can be listed from the unreachable port, so no result is chosen and OK stays off.
    QVERIFY(!Dlg.btnOK->isEnabled());

    // A known server with that description takes its place.
    SetKnownServers(QStringLiteral("\"u=server://%1,d=%1\"").arg(Host));
    TbfwOpenDB Known;
    Known.FillNavBar();
    QCOMPARE(Known.nbgServer->childCount(), 1);
    QVERIFY(Known.mnServerDel->isEnabled());
  }

  void DatabasesOfAServer()
  {
    // The database names contain a blank, an umlaut and an ampersand, so the test checks that they
    // pass the round trip intact.
    TPeer Peer(QStringLiteral("server"), {QStringLiteral("--databases"), QStringLiteral("Kalk Zürich,Büro & Co")});
    // A port of zero fails the test before any dialog is built.
    QVERIFY(Peer.Port());
    const QString Server = QStringLiteral("server://") + Peer.Address();
    SetKnownServers(QStringLiteral("u=") + Server);
    TbfwOpenDB Dlg;
    Dlg.FillNavBar();
    QCOMPARE(Dlg.nbResources->currentItem()->data(0, TbfwOpenDB::RolePath).toString(), Server);
    // The list arrives asynchronously, hence QTRY_COMPARE; the names keep the order the peer was
    // given.
    QTRY_COMPARE(Listed(Dlg), (QStringList{"Kalk Zürich:-3", "Büro & Co:-3"}));
    QVERIFY(!Dlg.btnOK->isEnabled());
    Item(Dlg, QStringLiteral("Büro & Co"))->setSelected(true);
    QVERIFY(Dlg.btnOK->isEnabled());
    Dlg.show();
    Keep(&Dlg, QStringLiteral("opendb-server"));
    // The peer recorded exactly two messages; the second carries command 1014 with p1 set to 1.
    QCOMPARE(Peer.Messages().size(), 2);
    QCOMPARE(Peer.Messages()[1].value(QStringLiteral("command")).toInt(), 1014);
    QCOMPARE(Peer.Messages()[1].value(QStringLiteral("p1")).toInt(), 1);

    // Templates: a server offers none.
    Dlg.cbFileType->setCurrentIndex(1);
    // An empty list cannot be awaited with QTRY, so a fixed wait gives any late reply time to
    // appear before the emptiness is checked.
    QTest::qWait(300);
    QVERIFY(Listed(Dlg).isEmpty());
    Dlg.cbFileType->setCurrentIndex(0);
    // Going back to databases asks the server again and waits for both names.
    QTRY_COMPARE(Listed(Dlg).size(), 2);

    Item(Dlg, QStringLiteral("Kalk Zürich"))->setSelected(true);
    Dlg.btnOK->click();
    QCOMPARE(Dlg.ModalResult(), mrOk);
    // The result is the server URI, then "/", then the database name, without escaping.
    QCOMPARE(Dlg.URI(), Server + QStringLiteral("/Kalk Zürich"));
    // The dialog's own client: application id 11.
    QCOMPARE(Dlg.AppClient()->ApplicationID(), 11);
    // The first message the peer received carries the dialog client's application id as p2.
    QCOMPARE(Peer.Messages()[0].value(QStringLiteral("p2")).toInt(), 11);
  }

  // FillNavBar is not called here; the URI of "A" shows that Execute fills the dialog itself
  // before the timer clicks OK on the preselected file.
  void ExecuteShowsTheDialog()
  {
    TbfwOpenDB Dlg;
    // A zero timeout fires only once Execute's event loop runs, that is, while the dialog is
    // shown.
    QTimer::singleShot(0, &Dlg, [&Dlg] {
      QVERIFY(Dlg.isVisible());
      QCOMPARE(Dlg.windowTitle(), QStringLiteral("Datenbank öffnen"));
      Dlg.btnOK->click();
    });
    QVERIFY(Dlg.Execute());
    QCOMPARE(Dlg.URI(), QStringLiteral("file://") + Documents() + QStringLiteral("/A.QLDB"));
  }
};

TRALO_TEST(OpenDB)
#include "tst_OpenDB.moc"
