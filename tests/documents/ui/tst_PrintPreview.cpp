// The print preview in a ribbon window: its tab alone while active, the
// window's controls disabled, zoom combo and keys, Escape giving tab and
// focus back, exports that close the preview and free the report, and
// "Drucken" on a PDF printer judged by pdfinfo.
#include "TraloTest.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/widgets/wdgRibbon.h"
#include "tests/platform/report/ReportFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace ReportFixture;

namespace {

// A ribbon window with two tabs and an edit that has the focus.
struct TWindow
{
  TRibbonWindow Window;
  TRibbonTab *Start, *Extras, *Hidden;
  QLineEdit *Edit;
  TbfwPrintPreview Preview;

  // ASplitter: the client area is a splitter, as in the main window.
  explicit TWindow(bool ASplitter = false)
  {
    Start = Window.Ribbon()->AddTab(QStringLiteral("Start"));
    Extras = Window.Ribbon()->AddTab(QStringLiteral("Extras"));
    Hidden = Window.Ribbon()->AddTab(QStringLiteral("Allgemein"));
    Window.Ribbon()->SetTabVisible(Hidden, false);
    auto *client = new QWidget;
    auto *lay = new QVBoxLayout(client);
    Edit = new QLineEdit(client);
    lay->addWidget(Edit);
    if (ASplitter) {
      auto *split = new QSplitter;
      split->addWidget(client);
      split->addWidget(new QWidget);
      Window.SetClientWidget(split);
    } else
      Window.SetClientWidget(client);
    Window.resize(900, 700);
    Window.show();
    Window.Ribbon()->SetActiveTab(Extras);
    Window.activateWindow();
    Edit->setFocus();
    Preview.IntegrateInMainform(&Window, Window.Ribbon());
  }

  // The three-page fixture, shown.
  void Show()
  {
    auto r = std::make_unique<TbfwPrintSystemReport>(&bfwPrintSystem());
    SetReportDatasetFactory([](TReport &R, const TReportDatasetDef &D) -> std::unique_ptr<TReportDataset> {
      auto ds = std::make_unique<TTestDataset>(R, D);
      FillRows(ds->Table);
      return ds;
    });
    r->Report()->LoadFromXML(kFixture);
    SetReportDatasetFactory({});
    r->SetTitle(QStringLiteral("Gruppenliste"));
    r->Options()->SetPathText(QStringLiteral("export/subject"), QStringLiteral("Haus: A/B"));
    QCOMPARE(Preview.ShowReport(std::move(r)), 0);
    QVERIFY(Preview.Active());
    QCOMPARE(Preview.Viewer()->pageCount(), 3);
  }
};

void Key(QWidget *AWidget, Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
{
  QTest::keyClick(AWidget, AKey, AMods);
}

} // namespace

class PrintPreview : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void cleanup()
  {
    TbfwPrintPreview::SetPrintDialogHook({});
    TbfwPrintPreview::SetSaveDialogHook({});
    TbfwPrintPreview::SetOpenDocumentHook({});
  }

  // The viewer covers the whole client area, also when that is a splitter
  // and when the window gets another client area after the viewer was placed.
  void viewerCoversTheClientArea_data()
  {
    QTest::addColumn<bool>("splitter");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("widget") << false << false;
    QTest::newRow("splitter") << true << false;
    QTest::newRow("replaced client area") << false << true;
  }
  void viewerCoversTheClientArea()
  {
    QFETCH(bool, splitter);
    QFETCH(bool, replaced);
    TWindow w(splitter);
    QWidget *Client = w.Window.ClientWidget();
    if (replaced) {
      Client = new QSplitter;
      static_cast<QSplitter *>(Client)->addWidget(new QWidget);
      w.Window.SetClientWidget(Client);
    }
    if (auto *Split = qobject_cast<QSplitter *>(Client))
      QCOMPARE(Split->count(), replaced ? 1 : 2);
    w.Show();
    if (QTest::currentTestFailed())
      return;
    QTRY_COMPARE(w.Preview.Viewer()->geometry(), Client->geometry());
    QCOMPARE(w.Preview.Viewer()->parentWidget(), &w.Window);
    QVERIFY(w.Preview.Viewer()->isVisible());
    if (auto *Split = qobject_cast<QSplitter *>(Client))
      QCOMPARE(Split->count(), replaced ? 1 : 2);
    w.Window.resize(700, 500);
    QTRY_COMPARE(w.Preview.Viewer()->geometry(), Client->geometry());
  }

  void activeStateAndEscape()
  {
    TWindow w;
    QSignalSpy changes(&w.Preview, &TbfwPrintPreview::OnReportPreviewChange);
    QTRY_VERIFY(w.Edit->hasFocus());
    w.Show();
    if (QTest::currentTestFailed())
      return;
    TRibbon *rb = w.Window.Ribbon();
    QCOMPARE(rb->ActiveTab(), w.Preview.RibbonTab());
    QVERIFY(rb->IsTabVisible(w.Preview.RibbonTab()));
    QVERIFY(!rb->IsTabVisible(w.Start));
    QVERIFY(!rb->IsTabVisible(w.Extras));
    QVERIFY(!w.Edit->isEnabled());
    QVERIFY(w.Preview.Viewer()->isVisible());
    QVERIFY(rb->isEnabled());
    QCOMPARE(changes.count(), 1);

    Key(w.Preview.Viewer(), Qt::Key_Escape);
    QVERIFY(!w.Preview.Active());
    QVERIFY(!w.Preview.Report());
    QCOMPARE(rb->ActiveTab(), w.Extras);
    QVERIFY(!rb->IsTabVisible(w.Preview.RibbonTab()));
    QVERIFY(rb->IsTabVisible(w.Start));
    // A tab the window keeps hidden stays hidden.
    QVERIFY(!rb->IsTabVisible(w.Hidden));
    QVERIFY(rb->IsTabVisible(w.Start));
    QVERIFY(w.Edit->isEnabled());
    QTRY_VERIFY(w.Edit->hasFocus());
    QVERIFY(!w.Preview.Viewer()->isVisible());
    QCOMPARE(changes.count(), 2);
  }

  void zoomCombo_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("zoom"); // negative: the viewer's own mode
    QTest::addColumn<int>("mode");
    QTest::newRow("75%") << "75%" << 0.75 << int(QPrintPreviewWidget::CustomZoom);
    QTest::newRow("abc") << "abc" << 1.0 << int(QPrintPreviewWidget::CustomZoom);
    QTest::newRow("Seitenbreite") << "Seitenbreite" << -1.0 << int(QPrintPreviewWidget::FitToWidth);
    QTest::newRow("Ganze Seite") << "Ganze Seite" << -1.0 << int(QPrintPreviewWidget::FitInView);
    QTest::newRow("0% stays at 10%") << "0%" << 0.1 << int(QPrintPreviewWidget::CustomZoom);
    QTest::newRow("5000% stays at 1000%") << "5000%" << 10.0 << int(QPrintPreviewWidget::CustomZoom);
  }
  void zoomCombo()
  {
    QFETCH(QString, text);
    QFETCH(double, zoom);
    QFETCH(int, mode);
    TWindow w;
    w.Show();
    if (QTest::currentTestFailed())
      return;
    w.Preview.cbZoom->setEditText(text);
    Q_EMIT w.Preview.cbZoom->textActivated(text);
    QCOMPARE(int(w.Preview.Viewer()->zoomMode()), mode);
    if (zoom > 0) {
      QVERIFY2(qAbs(w.Preview.Viewer()->zoomFactor() - zoom) < 1e-6, qPrintable(QString::number(w.Preview.Viewer()->zoomFactor())));
      QCOMPARE(w.Preview.cbZoom->currentText(), QString::number(zoom * 100) + QLatin1Char('%'));
    }
    w.Preview.ClosePreview();
  }

  void keys_data()
  {
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("zoom"); // 0: unchanged
    QTest::newRow("Ctrl+Home") << 2 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1 << 0.0;
    QTest::newRow("Ctrl+End") << 1 << int(Qt::Key_End) << int(Qt::ControlModifier) << 3 << 0.0;
    QTest::newRow("Ctrl+PgUp") << 2 << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 1 << 0.0;
    QTest::newRow("Ctrl+PgDn") << 2 << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 3 << 0.0;
    QTest::newRow("Space") << 1 << int(Qt::Key_Space) << 0 << 2 << 0.0;
    QTest::newRow("keypad plus") << 1 << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 1 << 1.2;
    QTest::newRow("keypad minus") << 1 << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << 1 << 0.8;
  }
  void keys()
  {
    QFETCH(int, startPage);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(int, page);
    QFETCH(double, zoom);
    TWindow w;
    w.Show();
    if (QTest::currentTestFailed())
      return;
    w.Preview.act100->trigger();
    w.Preview.sePage->setValue(startPage);
    QCOMPARE(w.Preview.Viewer()->currentPage(), startPage);
    Key(w.Preview.Viewer(), Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(w.Preview.Viewer()->currentPage(), page);
    QCOMPARE(w.Preview.sePage->value(), page);
    QCOMPARE(w.Preview.sePage->text(), QStringLiteral("Seite %1").arg(page));
    if (zoom > 0)
      QVERIFY(qAbs(w.Preview.Viewer()->zoomFactor() - zoom) < 1e-6);
    w.Preview.ClosePreview();
  }

  // Each export closes the preview and frees the report, also a cancelled one.
  void exports_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("Word") << "actWord" << false << "doc";
    QTest::newRow("Word cancelled") << "actWord" << true << "doc";
    QTest::newRow("Excel") << "actExcel" << false << "xlsx";
    QTest::newRow("Excel cancelled") << "actExcel" << true << "xlsx";
    QTest::newRow("PDF") << "actPDF" << false << "pdf";
  }
  void exports()
  {
    QFETCH(QString, command);
    QFETCH(bool, cancel);
    QFETCH(QString, suffix);
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("preview-export"));
    QString suggested, opened;
    TbfwPrintPreview::SetSaveDialogHook([&](const QString &ASuggested, const QString &, const QString &ASuffix) {
      suggested = ASuggested;
      return cancel ? QString() : dir + QStringLiteral("/Export.") + ASuffix;
    });
    TbfwPrintPreview::SetOpenDocumentHook([&](const QString &AFile) {
      opened = AFile;
      return true;
    });
    TWindow w;
    w.Show();
    if (QTest::currentTestFailed())
      return;
    w.Preview.findChild<QAction *>(command)->trigger();
    QVERIFY(!w.Preview.Active());
    QVERIFY(!w.Preview.Report());
    if (suffix == QLatin1String("pdf")) {
      QVERIFY2(opened.endsWith(QStringLiteral("/Gruppenliste Haus  A B.pdf")), qPrintable(opened));
    } else {
      QVERIFY2(suggested.endsWith(QStringLiteral("/Gruppenliste Haus  A B.") + suffix), qPrintable(suggested));
      QCOMPARE(opened, cancel ? QString() : dir + QStringLiteral("/Export.") + suffix);
    }
    if (!opened.isEmpty())
      QVERIFY(QFileInfo(opened).size() > 1000);
  }

  void printsThroughTheDialog()
  {
    const QString pdf = TraloTest::NewSandboxFile(QStringLiteral("preview-print"), QStringLiteral("druck.pdf"));
    TbfwPrintPreview::SetPrintDialogHook([&](QPrinter &P) {
      P.setOutputFormat(QPrinter::PdfFormat);
      P.setOutputFileName(pdf);
      return true;
    });
    TWindow w;
    w.Show();
    if (QTest::currentTestFailed())
      return;
    w.Preview.actDrucken->trigger();
    QVERIFY(w.Preview.Active()); // printing keeps the preview
    QByteArray out;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("pdfinfo"), {pdf}, &out), 0);
    QVERIFY2(QString::fromUtf8(out).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), out.constData());
    w.Preview.ClosePreview();
  }
};

TRALO_TEST(PrintPreview)
#include "tst_PrintPreview.moc"
