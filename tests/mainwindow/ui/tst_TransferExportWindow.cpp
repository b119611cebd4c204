// A transfer export from the real window, offscreen, as a new user starts
// it: the file is written, the user is told where, and no object is
// handed between the worker thread and the window's thread on the way.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "database/ui/uTransferDialog.h"
#include "framework/ubfwProgress.h"
#include "framework/ui/ubfwProgressWindow.h"
#include "mainwindow/ui/uOfferte.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace OfferteTest;

namespace {

// Every warning while it is installed, from whichever thread.
class TWarnings
{
public:
  TWarnings()
  {
    Seen().clear();
    Previous() = qInstallMessageHandler(&Handle);
  }
  ~TWarnings() { qInstallMessageHandler(Previous()); }
  QStringList Matching(const QString &APart) const
  {
    QMutexLocker Lock(&Mutex());
    return Seen().filter(APart);
  }

private:
  static void Handle(QtMsgType AType, const QMessageLogContext &AContext, const QString &AText)
  {
    if (AType == QtWarningMsg) {
      QMutexLocker Lock(&Mutex());
      Seen() << AText;
    }
    if (Previous())
      Previous()(AType, AContext, AText);
  }
  static QStringList &Seen()
  {
    static QStringList S;
    return S;
  }
  static QMutex &Mutex()
  {
    static QMutex M;
    return M;
  }
  static QtMessageHandler &Previous()
  {
    static QtMessageHandler H = nullptr;
    return H;
  }
};

} // namespace

class TransferExportWindow : public QObject
{
  Q_OBJECT

  QString Transfer;

  // "Transfer" of the window's ribbon with the quote open, through the
  // wizard as a user clicks it, into a file; true when the file is there.
  bool RunFileExport(const QString &AName)
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("transfer-export"), AName + QStringLiteral(".qldb"));
    if (File.isEmpty())
      return false;
    Transfer = TraloTest::NewSandboxFile(QStringLiteral("transfer-export"), AName + QStringLiteral(".qtransfer"));
    struct THooks
    {
      TDlgTransfer::TFileDialog Dialog = TDlgTransfer::FileDialogHook();
      std::function<void(const QString &)> Folder = TDlgTransfer::ShowFolderHook();
      ~THooks()
      {
        TDlgTransfer::FileDialogHook() = Dialog;
        TDlgTransfer::ShowFolderHook() = Folder;
      }
    } Hooks;
    TDlgTransfer::ShowFolderHook() = [](const QString &) {};
    TDlgTransfer::FileDialogHook() = [this](QWidget *, bool, const QString &, const QString &) { return Transfer; };
    QPointer<TChldOfferteUH> W = StartWindow(File);
    if (W->Controller().OpenState() != osDB || W->Session().OpenQuote(12) != 0)
      return false;
    QTimer Driver;
    connect(&Driver, &QTimer::timeout, this, [&] {
      auto *D = qobject_cast<TDlgTransfer *>(QApplication::activeModalWidget());
      if (!D || D->ActivePage() != D->stepWelcome)
        return;
      for (QTreeWidgetItem *I : D->KindItems())
        if (I->text(0) == QLatin1String("Objekt in Datei schreiben"))
          D->lvTransferArt->setCurrentItem(I);
      D->btnNext->click();
      D->eDateiname->setText(Transfer);
      while (D->btnNext->isEnabled())
        D->btnNext->click();
      D->btnFinish->click();
    });
    Driver.start(20);
    W->Action(QStringLiteral("mbTransfer"))->trigger();
    Driver.stop();
    W->close();
    (void)QTest::qWaitFor([&W] { return W.isNull(); }, 5000);
    return QFile::exists(Transfer);
  }

private Q_SLOTS:
  void initTestCase() { PrepareWindowTests(); }
  void cleanup() { bfwSetProgressViewFactory({}); }

  // The program's progress window is installed; the database the export
  // creates on the worker must not make one there.
  void exportStaysOnItsThreads()
  {
    bfwInstallProgressWindow();
    const TWarnings Warnings;
    TbfwRecordingMessageHandler Messages;
    QVERIFY(RunFileExport(QStringLiteral("threads")));
    QCOMPARE(Warnings.Matching(QStringLiteral("QObject::setParent")), QStringList());
    QCOMPARE(Warnings.Matching(QStringLiteral("different thread")), QStringList());
  }

  // The export ends with the usual information naming the file written.
  void exportSaysWhereTheFileIs()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(RunFileExport(QStringLiteral("meldung")));
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).DlgType, mtInformation);
    QCOMPARE(Messages.Questions.at(0).Content, QStringLiteral("Die Transferdatei \"%1\" wurde gespeichert.").arg(Transfer));
  }
};

TRALO_TEST(TransferExportWindow)
#include "tst_TransferExportWindow.moc"
