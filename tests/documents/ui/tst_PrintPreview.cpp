// The print preview in a ribbon window: its tab alone while active, the
// window's controls disabled, zoom combo and keys, Escape giving tab and
// focus back, exports that close the preview and free the report, and
// "Drucken" on a PDF printer judged by pdfinfo.
#include "TraloTest.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/ubfwReportViewer.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/widgets/wdgRibbon.h"
#include "tests/platform/report/ReportFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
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
  // Window is declared before Preview, so Preview is destroyed first and never outlives the window
  // it was integrated into.
  TRibbonWindow Window;
  // Hidden is a tab the window hides itself, used to check that closing the preview does not show
  // it again.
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
    // The line edit is the window's focused control, which the preview disables and then hands the
    // focus back to.
    auto *client = new QWidget;
    auto *lay = new QVBoxLayout(client);
    Edit = new QLineEdit(client);
    lay->addWidget(Edit);
    // The splitter gets the client plus one empty widget, so it holds two widgets. The tests check
    // that count to see that the preview did not put its viewer into the splitter.
    if (ASplitter) {
      auto *split = new QSplitter;
      split->addWidget(client);
      split->addWidget(new QWidget);
      Window.SetClientWidget(split);
    } else
      Window.SetClientWidget(client);
    Window.resize(900, 700);
    Window.show();
    // Extras is made the active tab before the preview is integrated, so that the tests can see it
    // become active again after the preview closes.
    Window.Ribbon()->SetActiveTab(Extras);
    Window.activateWindow();
    Edit->setFocus();
    // Integration comes last, after the window is shown and its tab and focus are set, so the
    // preview finds that state when it starts.
    Preview.IntegrateInMainform(&Window, Window.Ribbon());
  }

  // The three-page fixture, shown.
  void Show()
  {
    // The report is owned by the unique_ptr until ShowReport takes it over.
    auto r = std::make_unique<TbfwPrintSystemReport>(&bfwPrintSystem());
    // The dataset factory is set only while the XML is loaded, so the datasets created then get
    // the fixture rows. It is cleared at once so that no other report picks it up.
    SetReportDatasetFactory([](TReport &R, const TReportDatasetDef &D) -> std::unique_ptr<TReportDataset> {
      auto ds = std::make_unique<TTestDataset>(R, D);
      FillRows(ds->Table);
      return ds;
    });
    r->Report()->LoadFromXML(kFixture);
    SetReportDatasetFactory({});
    r->SetTitle(QStringLiteral("Gruppenliste"));
    // The subject ends up in the suggested export name: "Haus: A/B" becomes "Haus  A B", the colon
    // and the slash each turned into a space.
    r->Options()->SetPathText(QStringLiteral("export/subject"), QStringLiteral("Haus: A/B"));
    // ShowReport gives 0 on success. The fixture has three pages.
    QCOMPARE(Preview.ShowReport(std::move(r)), 0);
    QVERIFY(Preview.Active());
    QCOMPARE(Preview.Viewer()->PageCount(), 3);
  }
};

void Key(QWidget *AWidget, Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
{
  QTest::keyClick(AWidget, AKey, AMods);
}

// A portrait page followed by a landscape one.
const char *kTwoOrientations =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<report name=\"Formate\">\n"
    "  <page name=\"Hoch\" paper=\"A4\" orientation=\"portrait\">\n"
    "    <band name=\"bndHoch\" type=\"report-title\" height=\"40\">\n"
    "      <memo name=\"mHoch\" left=\"0\" top=\"0\" width=\"400\" height=\"20\">Seite im Hochformat</memo>\n"
    "    </band>\n"
    "  </page>\n"
    "  <page name=\"Quer\" paper=\"A4\" orientation=\"landscape\">\n"
    "    <band name=\"bndQuer\" type=\"report-title\" height=\"40\">\n"
    "      <memo name=\"mQuer\" left=\"0\" top=\"0\" width=\"900\" height=\"20\">Seite im Querformat</memo>\n"
    "    </band>\n"
    "  </page>\n"
    "</report>\n";

// The view that shows the pages: the viewer itself or the one inside it.
QGraphicsView *PageView(QWidget *AViewer)
{
  // The viewer may be the QGraphicsView itself or a widget that holds one. The result is null when
  // it is neither.
  if (auto *View = qobject_cast<QGraphicsView *>(AViewer))
    return View;
  return AViewer->findChild<QGraphicsView *>();
}

// The pages as the viewer's scene holds them, top to bottom.
QList<QRectF> ShownPages(QWidget *AViewer)
{
  QList<QRectF> Pages;
  QGraphicsView *View = PageView(AViewer);
  // With no view or no scene, the list is empty, so any size check that follows fails.
  if (!View || !View->scene())
    return Pages;
  // Only top-level items count as pages. Their children, such as texts drawn on a page, are
  // skipped.
  for (QGraphicsItem *Item : View->scene()->items())
    if (!Item->parentItem())
      Pages << Item->sceneBoundingRect();
  std::sort(Pages.begin(), Pages.end(), [](const QRectF &A, const QRectF &B) { return A.top() < B.top(); });
  return Pages;
}

// Page sizes in points as pdfinfo reads them.
QList<QSizeF> PdfPageSizes(const QString &AFile)
{
  QByteArray Out;
  QList<QSizeF> Sizes;
  // pdfinfo is told to report pages 1 to 2 only. If pdfinfo fails, the list stays empty.
  if (TraloTest::RunProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                        QStringLiteral("2"), AFile},
                            &Out) != 0)
    return Sizes;
  // Each "Page N size: W x H" line gives one size. W and H are taken in order as width and height.
  static const QRegularExpression Line(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"));
  for (auto It = Line.globalMatch(QString::fromUtf8(Out)); It.hasNext();) {
    const auto M = It.next();
    Sizes << QSizeF(M.captured(1).toDouble(), M.captured(2).toDouble());
  }
  return Sizes;
}

} // namespace

class PrintPreview : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Runs after each test function, so a hook set by one test does not carry over to the next.
  void cleanup()
  {
    TbfwPrintPreview::SetPrintDialogHook({});
    TbfwPrintPreview::SetSaveDialogHook({});
    TbfwPrintPreview::SetOpenDocumentHook({});
  }

  // A report of some dozens of pages shows its first pages at once; a page
  // asked for is laid out then, the rest in the background; the pages are
  // those of the layout done at once, and the PDF export has all of them
  // also when it comes before the background is through.
  void largeReportIsLaidOutAsItIsShown_data()
  {
    QTest::addColumn<bool>("exportEarly");
    QTest::newRow("waiting for the background") << false;
    QTest::newRow("PDF before the background is through") << true;
  }
  void largeReportIsLaidOutAsItIsShown()
  {
    QFETCH(bool, exportEarly);
    // A report of the same content, laid out in full, is the reference for the page count, page
    // texts and pixels.
    auto whole = ManyPagesReport(30);
    QVERIFY(whole->PrepareReport());
    const int total = whole->PageCount();
    QVERIFY(total > 30);

    TWindow w;
    auto r = std::make_unique<TbfwPrintSystemReport>(&bfwPrintSystem());
    // The same report is built into the one the preview will own.
    ManyPagesReport(30, r->Report());
    r->SetTitle(QStringLiteral("Gruppenliste"));
    // The raw pointer is kept before the move. It stays usable only while the preview holds the
    // report.
    TReport *report = r->Report();
    QCOMPARE(w.Preview.ShowReport(std::move(r)), 0);
    QVERIFY(w.Preview.Active());
    // Right after ShowReport the layout is not yet complete: only the first pages have been laid
    // out.
    QVERIFY(!report->LayoutComplete());
    const int first = w.Preview.Viewer()->PageCount();
    QVERIFY2(first >= 1 && first < total, qPrintable(QString::number(first)));
    // The page spin box reaches only as far as the pages laid out so far.
    QCOMPARE(w.Preview.sePage->maximum(), double(first));

    if (exportEarly) {
      const QString written =
          TraloTest::SandboxFolder(QStringLiteral("preview-early")) + QStringLiteral("/Gruppenliste.pdf");
      QFile::remove(written);
      // The save dialog hook returns the path directly, so no file dialog opens.
      TbfwPrintPreview::SetSaveDialogHook([&](const QString &, const QString &, const QString &) { return written; });
      TbfwRecordingMessageHandler messages;
      w.Preview.actPDF->trigger();
      // The PDF export closes the preview even while the background layout is still running.
      QVERIFY(!w.Preview.Active());
      // The user gets exactly one message, an information about the written file.
      QCOMPARE(messages.Questions.size(), 1);
      QCOMPARE(messages.Questions.at(0).DlgType, mtInformation);
      QByteArray out, err;
      QCOMPARE(TraloTest::RunProgram(QStringLiteral("pdfinfo"), {written}, &out, &err), 0);
      // The page count from pdfinfo shows that the export contains every page, not only those laid
      // out when it started.
      QVERIFY2(QString::fromUtf8(out).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(total))),
               out.constData());
      // pdftotext reads from the last page to the end and writes to standard output ("-"). That
      // last page must carry its "Seite N / N" footer.
      QCOMPARE(TraloTest::RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(total),
                                                                    written, QStringLiteral("-")},
                                     &out, &err),
               0);
      QVERIFY2(out.contains(QStringLiteral("Seite %1 / %1").arg(total).toUtf8()), out.constData());
      return;
    }

    // A page further on is there when it is asked for.
    w.Preview.Viewer()->SetCurrentPage(first + 5);
    QCOMPARE(w.Preview.Viewer()->CurrentPage(), first + 5);
    QVERIFY(report->FinishedPages() >= first + 5);
    // Waits up to 20 seconds for the background layout to finish.
    QTRY_VERIFY_WITH_TIMEOUT(report->LayoutComplete(), 20000);
    QCOMPARE(w.Preview.Viewer()->PageCount(), total);
    QTRY_COMPARE(w.Preview.sePage->maximum(), double(total));
    // Each page's text must match the reference, so the layout done in steps gives the same pages
    // as the one done at once.
    for (int p = 0; p < total; ++p)
      QCOMPARE(PageText(report->PreparedPages()[size_t(p)]), PageText(whole->PreparedPages()[size_t(p)]));
    w.Preview.actLetzteSeite->trigger();
    QCOMPARE(w.Preview.Viewer()->CurrentPage(), total);
    // The preview keeps its pages encoded and decodes those it paints: a
    // page painted again after many others shows what the layout done at
    // once shows, pixel for pixel.
    TbfwReportViewer reference;
    reference.SetReport(whole.get());
    // Renders one page's rectangle of the viewer's scene into an image filled with black first, so
    // any part left unpainted differs from the reference.
    auto shown = [](TbfwReportViewer &AViewer, int APage) {
      const QRectF page = AViewer.PageRect(APage);
      QImage img(page.size().toSize(), QImage::Format_RGB32);
      img.fill(Qt::black);
      QPainter painter(&img);
      AViewer.scene()->render(&painter, QRectF(QPointF(0, 0), page.size()), page);
      return img;
    };
    // Pages are revisited after many others have been painted, page 1 last of all, so each
    // comparison sees a page decoded again.
    for (int p : {1, total, first + 5, 2, total / 2, 1}) {
      w.Preview.sePage->setValue(p);
      QCOMPARE(w.Preview.Viewer()->CurrentPage(), p);
      QVERIFY2(shown(*w.Preview.Viewer(), p) == shown(reference, p), qPrintable(QString::number(p)));
    }
    w.Preview.ClosePreview();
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
    // In the replaced case the client area is swapped after the preview was integrated, and the
    // viewer must follow the new one.
    QWidget *Client = w.Window.ClientWidget();
    if (replaced) {
      Client = new QSplitter;
      static_cast<QSplitter *>(Client)->addWidget(new QWidget);
      w.Window.SetClientWidget(Client);
    }
    // Before anything is shown, the splitter holds only its own widgets.
    if (auto *Split = qobject_cast<QSplitter *>(Client))
      QCOMPARE(Split->count(), replaced ? 1 : 2);
    w.Show();
    // A QCOMPARE that fails inside Show returns only from Show, so the test has to check for the
    // failure itself.
    if (QTest::currentTestFailed())
      return;
    // QTRY is used because the viewer's geometry follows the client's through events.
    QTRY_COMPARE(w.Preview.Viewer()->geometry(), Client->geometry());
    // The viewer is a child of the window, not of the splitter, and the splitter's count below
    // stays the same.
    QCOMPARE(w.Preview.Viewer()->parentWidget(), &w.Window);
    QVERIFY(w.Preview.Viewer()->isVisible());
    if (auto *Split = qobject_cast<QSplitter *>(Client))
      QCOMPARE(Split->count(), replaced ? 1 : 2);
    // After a resize the viewer must follow the client's new geometry as well.
    w.Window.resize(700, 500);
    QTRY_COMPARE(w.Preview.Viewer()->geometry(), Client->geometry());
  }

  void activeStateAndEscape()
  {
    TWindow w;
    // The signal is expected once when the preview opens and once when it closes.
    QSignalSpy changes(&w.Preview, &TbfwPrintPreview::OnReportPreviewChange);
    // The edit must hold the focus before the preview opens, so that the focus coming back to it
    // proves something.
    QTRY_VERIFY(w.Edit->hasFocus());
    w.Show();
    if (QTest::currentTestFailed())
      return;
    TRibbon *rb = w.Window.Ribbon();
    // While the preview is active, only its tab is visible and active, the window's own controls
    // are disabled, and the ribbon stays usable.
    QCOMPARE(rb->ActiveTab(), w.Preview.RibbonTab());
    QVERIFY(rb->IsTabVisible(w.Preview.RibbonTab()));
    QVERIFY(!rb->IsTabVisible(w.Start));
    QVERIFY(!rb->IsTabVisible(w.Extras));
    QVERIFY(!w.Edit->isEnabled());
    QVERIFY(w.Preview.Viewer()->isVisible());
    QVERIFY(rb->isEnabled());
    QCOMPARE(changes.count(), 1);

    // Escape on the viewer closes the preview and frees the report.
    Key(w.Preview.Viewer(), Qt::Key_Escape);
    QVERIFY(!w.Preview.Active());
    QVERIFY(!w.Preview.Report());
    // The tab that was active before the preview, Extras, is active again.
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

  // Typed into the zoom box and confirmed with Return (or by leaving the
  // box): a number with or without "%" is the zoom in percent, the two
  // fitting entries fit, anything else is 100 %; the zoom stays between
  // 10 % and 1000 %. The box then shows the zoom taken.
  void zoomCombo_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("confirm"); // the key that confirms
    QTest::addColumn<double>("zoom"); // negative: the viewer's own mode
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");
    const int Return = Qt::Key_Return, Tab = Qt::Key_Tab;
    // Every number typed gives the custom zoom mode.
    const int custom = TbfwReportViewer::zmCustom;
    QTest::newRow("75%") << "75%" << Return << 0.75 << custom << "75%";
    QTest::newRow("75") << "75" << Return << 0.75 << custom << "75%";
    QTest::newRow("250 %") << "250 %" << Return << 2.5 << custom << "250%";
    // The 20 typed in must be taken as 20 %, not completed by the combo into a longer entry.
    QTest::newRow("20, not completed to 200%") << "20" << Return << 0.2 << custom << "20%";
    QTest::newRow("87.5% as shown after fitting") << "87.5%" << Return << 0.875 << custom << "87.5%";
    // A decimal comma is read like a point, and the box then shows a point.
    QTest::newRow("87,5% with a comma") << "87,5%" << Return << 0.875 << custom << "87.5%";
    // An apostrophe as thousands separator is accepted, so "1'000%" is 1000 %.
    QTest::newRow("1'000% grouped") << "1'000%" << Return << 10.0 << custom << "1000%";
    QTest::newRow("left with Tab") << "60%" << Tab << 0.6 << custom << "60%";
    QTest::newRow("abc") << "abc" << Return << 1.0 << custom << "100%";
    QTest::newRow("empty") << "" << Return << 1.0 << custom << "100%";
    // A doubled percent sign makes the text no number, so the zoom falls back to 100 %.
    QTest::newRow("75%% is no number") << "75%%" << Return << 1.0 << custom << "100%";
    // Values below 10 % are raised to 10 %, and values above 1000 % are lowered to 1000 %.
    QTest::newRow("0% stays at 10%") << "0%" << Return << 0.1 << custom << "10%";
    QTest::newRow("-50% stays at 10%") << "-50%" << Return << 0.1 << custom << "10%";
    QTest::newRow("5000% stays at 1000%") << "5000%" << Return << 10.0 << custom << "1000%";
    // The fitting entries are matched without regard to case. A zoom of -1 skips the factor check,
    // and the empty shown text makes the test compare with the factor actually taken.
    QTest::newRow("Seitenbreite") << "Seitenbreite" << Return << -1.0 << int(TbfwReportViewer::zmPageWidth) << "";
    QTest::newRow("ganze seite") << "ganze seite" << Return << -1.0 << int(TbfwReportViewer::zmWholePage) << "";
  }
  void zoomCombo()
  {
    QFETCH(QString, text);
    QFETCH(int, confirm);
    QFETCH(double, zoom);
    QFETCH(int, mode);
    QFETCH(QString, shown);
    TWindow w;
    w.Show();
    if (QTest::currentTestFailed())
      return;
    // The window must be active for the key clicks to reach the zoom box.
    QApplication::setActiveWindow(&w.Window);
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    // Another zoom first, so that 100 % is a change.
    QLineEdit *box = w.Preview.cbZoom->lineEdit();
    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_VERIFY(box->hasFocus());
    // Ctrl+A selects the box's whole text, so the typed text replaces it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("40"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY2(qAbs(w.Preview.Viewer()->ZoomFactor() - 0.4) < 1e-6, qPrintable(QString::number(w.Preview.Viewer()->ZoomFactor())));

    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // For the empty row, Delete removes the selected text.
    if (text.isEmpty())
      QTest::keyClick(box, Qt::Key_Delete);
    else
      QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key(confirm));
    QCOMPARE(int(w.Preview.Viewer()->ZoomMode()), mode);
    if (zoom > 0)
      QVERIFY2(qAbs(w.Preview.Viewer()->ZoomFactor() - zoom) < 1e-6, qPrintable(QString::number(w.Preview.Viewer()->ZoomFactor())));
    if (!shown.isEmpty())
      QCOMPARE(w.Preview.cbZoom->currentText(), shown);
    else
      QCOMPARE(w.Preview.cbZoom->currentText(),
               QString::number(qRound(w.Preview.Viewer()->ZoomFactor() * 1000) / 10.0) + QLatin1Char('%'));
    w.Preview.ClosePreview();
  }

  // Memory that runs out while the first pages are laid out, or later
  // while the user looks at them: the user is told which report failed and
  // why, the preview ends and the window is usable again.
  void reportThatRunsOutOfMemory_data()
  {
    QTest::addColumn<int>("failingPage");
    QTest::addColumn<bool>("shown"); // the first pages were shown
    QTest::newRow("first page") << 1 << false;
    QTest::newRow("page 30, laid out later") << 30 << true;
  }
  void reportThatRunsOutOfMemory()
  {
    QFETCH(int, failingPage);
    QFETCH(bool, shown);
    // Registers the Speicherfresser function that the memo below calls with the current page and
    // the failing page.
    RegisterMemoryEater();
    TbfwRecordingMessageHandler messages;
    TWindow w;
    auto r = std::make_unique<TbfwPrintSystemReport>(&bfwPrintSystem());
    SetReportDatasetFactory([](TReport &R, const TReportDatasetDef &D) -> std::unique_ptr<TReportDataset> {
      auto ds = std::make_unique<TTestDataset>(R, D);
      ds->Table.AddField(QStringLiteral("Nr"), ftInteger);
      ds->Table.Open();
      // 2000 rows of 30 units each give far more pages than the preview lays out at once.
      for (int i = 1; i <= 2000; ++i)
        ds->Table.AppendRecord({i});
      return ds;
    });
    // In the XML, &lt;Page#&gt; is the escaped form of <Page#>, the current page number passed to
    // the function.
    r->Report()->LoadFromXML(QStringLiteral("<report name=\"Liste\">"
                                            "<datasets><dataset name=\"ds\"><sql>SELECT 1</sql></dataset></datasets>"
                                            "<page name=\"Seite\" paper=\"A4\">"
                                            "<band name=\"bndDaten\" type=\"master-data\" dataset=\"ds\" height=\"30\">"
                                            "<memo name=\"mZeile\" left=\"0\" top=\"0\" width=\"300\" height=\"20\">"
                                            "[ds.Nr] [Speicherfresser(&lt;Page#&gt;, %1)]</memo>"
                                            "</band></page></report>")
                                 .arg(failingPage)
                                 .toUtf8());
    SetReportDatasetFactory({});
    r->SetTitle(QStringLiteral("Grosse Liste"));
    // Failing on page 1, the report is never shown and ShowReport gives psrBuildFailed. Failing on
    // page 30, the first pages are shown with psrOK and the preview ends later, during the
    // background layout.
    QCOMPARE(w.Preview.ShowReport(std::move(r)), shown ? int(psrOK) : int(psrBuildFailed));
    QCOMPARE(w.Preview.Active(), shown);
    if (shown) {
      // Fewer pages were shown than the page that fails.
      QVERIFY(w.Preview.Viewer()->PageCount() < failingPage);
      QTRY_VERIFY(!w.Preview.Active());
    }
    QVERIFY(!w.Preview.Report());
    QCOMPARE(messages.Questions.size(), 1);
    // The single message names the report's title in quotes, followed by the out-of-memory text.
    QCOMPARE(messages.Questions.at(0).Content,
             QStringLiteral("Der Bericht „Grosse Liste“ konnte nicht erstellt werden.\n") + ReportOutOfMemoryText());
    QVERIFY(w.Edit->isEnabled());
    // The window is usable again, with its earlier tab active.
    QCOMPARE(w.Window.Ribbon()->ActiveTab(), w.Extras);
  }

  void keys_data()
  {
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("zoom"); // 0: unchanged
    // Navigation starts from startPage. The three-page fixture bounds Ctrl+End and Ctrl+PgDn at
    // page 3.
    QTest::newRow("Ctrl+Home") << 2 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 1 << 0.0;
    QTest::newRow("Ctrl+End") << 1 << int(Qt::Key_End) << int(Qt::ControlModifier) << 3 << 0.0;
    QTest::newRow("Ctrl+PgUp") << 2 << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 1 << 0.0;
    QTest::newRow("Ctrl+PgDn") << 2 << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 3 << 0.0;
    QTest::newRow("Space") << 1 << int(Qt::Key_Space) << 0 << 2 << 0.0;
    // Starting from 100 %, keypad plus steps the zoom to 120 % and keypad minus to 80 %.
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
    // act100 sets the zoom to 100 % before the key is sent, so the zoom steps have a known start.
    w.Preview.act100->trigger();
    w.Preview.sePage->setValue(startPage);
    QCOMPARE(w.Preview.Viewer()->CurrentPage(), startPage);
    Key(w.Preview.Viewer(), Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(w.Preview.Viewer()->CurrentPage(), page);
    QCOMPARE(w.Preview.sePage->value(), double(page));
    // The spin box shows the page with the prefix "Seite ".
    QCOMPARE(w.Preview.sePage->text(), QStringLiteral("Seite %1").arg(page));
    if (zoom > 0)
      QVERIFY(qAbs(w.Preview.Viewer()->ZoomFactor() - zoom) < 1e-6);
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
    QTest::newRow("PDF cancelled") << "actPDF" << true << "pdf";
  }
  void exports()
  {
    QFETCH(QString, command);
    QFETCH(bool, cancel);
    QFETCH(QString, suffix);
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("preview-export"));
    QString suggested, opened;
    // The hook records the suggested name. An empty string stands for a cancelled save dialog.
    TbfwPrintPreview::SetSaveDialogHook([&](const QString &ASuggested, const QString &, const QString &ASuffix) {
      suggested = ASuggested;
      return cancel ? QString() : dir + QStringLiteral("/Export.") + ASuffix;
    });
    // Records the file that would be opened instead of launching an application for it.
    TbfwPrintPreview::SetOpenDocumentHook([&](const QString &AFile) {
      opened = AFile;
      return true;
    });
    TbfwRecordingMessageHandler messages;
    TWindow w;
    w.Show();
    if (QTest::currentTestFailed())
      return;
    // The action is found by its object name, taken from the row.
    w.Preview.findChild<QAction *>(command)->trigger();
    QVERIFY(!w.Preview.Active());
    QVERIFY(!w.Preview.Report());
    // The suggested name is the title plus the subject, with characters that file names cannot
    // hold turned into spaces.
    QVERIFY2(suggested.endsWith(QStringLiteral("/Gruppenliste Haus  A B.") + suffix), qPrintable(suggested));
    const QString written = cancel ? QString() : dir + QStringLiteral("/Export.") + suffix;
    if (suffix == QLatin1String("pdf")) {
      // A PDF is not opened: the user is told where it is.
      QCOMPARE(opened, QString());
      QCOMPARE(messages.Questions.size(), cancel ? 0 : 1);
      if (!cancel)
        QVERIFY2(messages.Questions.at(0).Content.contains(written), qPrintable(messages.Questions.at(0).Content));
      // For a PDF the written path takes the place of an opened file, so the size check covers it
      // too. When cancelled, the path is empty and the check is skipped.
      opened = written;
    } else {
      QCOMPARE(opened, written);
    }
    if (!opened.isEmpty())
      QVERIFY(QFileInfo(opened).size() > 1000);
  }

  // A landscape page after a portrait one is shown, printed and exported
  // landscape: the viewer's pages, and the PDF of print, PDF export and Word
  // export (converted by LibreOffice) as pdfinfo reads them.
  void eachPageInItsOrientation_data()
  {
    QTest::addColumn<QString>("output");
    QTest::newRow("print") << "print";
    QTest::newRow("PDF") << "actPDF";
    QTest::newRow("Word") << "actWord";
  }
  void eachPageInItsOrientation()
  {
    QFETCH(QString, output);
    // Each row writes into its own folder, so its outputs cannot mix with those of the other rows.
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("preview-orientation/") + output);
    const QString Printed = Dir + QStringLiteral("/druck.pdf");
    // An old print result is removed first, so a stale file cannot pass the checks.
    QFile::remove(Printed);
    QString Opened;
    // The print hook sends the output to a PDF file and accepts the dialog.
    TbfwPrintPreview::SetPrintDialogHook([&](QPrinter &P) {
      P.setOutputFormat(QPrinter::PdfFormat);
      P.setOutputFileName(Printed);
      return true;
    });
    TbfwPrintPreview::SetSaveDialogHook(
        [&](const QString &, const QString &, const QString &ASuffix) -> QString { return Dir + QStringLiteral("/Formate.") + ASuffix; });
    TbfwPrintPreview::SetOpenDocumentHook([&](const QString &AFile) {
      Opened = AFile;
      return true;
    });
    TWindow w;
    auto r = std::make_unique<TbfwPrintSystemReport>(&bfwPrintSystem());
    r->Report()->LoadFromXML(kTwoOrientations);
    r->SetTitle(QStringLiteral("Formate"));
    QCOMPARE(w.Preview.ShowReport(std::move(r)), 0);
    QCOMPARE(w.Preview.Viewer()->PageCount(), 2);

    const QList<QRectF> Pages = ShownPages(w.Preview.Viewer());
    QCOMPARE(Pages.size(), 2);
    QVERIFY2(Pages[0].height() > Pages[0].width(), "the first page is portrait");
    QVERIFY2(Pages[1].width() > Pages[1].height(), "the second page is landscape");
    // The landscape page's width is within 2 % of the portrait page's height, as it should be for
    // the same A4 paper turned.
    QVERIFY(qAbs(Pages[1].width() / Pages[0].height() - 1) < 0.02);
    // "Ganze Seite" on the landscape page shows all of it.
    w.Preview.actGanzeSeite->trigger();
    w.Preview.actNaechsteSeite->trigger();
    QCOMPARE(w.Preview.Viewer()->CurrentPage(), 2);
    QGraphicsView *View = PageView(w.Preview.Viewer());
    QVERIFY(View->viewport()->rect().contains(View->mapFromScene(Pages[1]).boundingRect()));
    if (output == QLatin1String("print"))
      TraloTest::Keep(&w.Window, QStringLiteral("preview-landscape-page"));

    QString Pdf = Printed;
    if (output == QLatin1String("print")) {
      // Printing keeps the preview open, while both exports close it, hence the conditional close
      // at the end.
      w.Preview.actDrucken->trigger();
    } else {
      TbfwRecordingMessageHandler Messages;
      w.Preview.findChild<QAction *>(output)->trigger();
      // A PDF is not opened: the user is told where it was written.
      if (output == QLatin1String("actPDF")) {
        QCOMPARE(Opened, QString());
        QCOMPARE(Messages.Questions.size(), 1);
        Opened = Dir + QStringLiteral("/Formate.pdf");
        QVERIFY2(Messages.Questions.at(0).Content.contains(Opened), qPrintable(Messages.Questions.at(0).Content));
      }
      QVERIFY(!Opened.isEmpty());
      Pdf = Opened;
      if (output == QLatin1String("actWord")) {
        QString Error;
        // The Word file is converted to PDF in an office subfolder. An empty result comes with the
        // reason in Error.
        Pdf = TraloTest::OfficeConvert(Opened, QStringLiteral("pdf"), Dir + QStringLiteral("/office"), Error);
        QVERIFY2(!Pdf.isEmpty(), qPrintable(Error));
      }
    }
    // Only pages 1 and 2 are read, matching the two pages of the report.
    const QList<QSizeF> Sizes = PdfPageSizes(Pdf);
    QCOMPARE(Sizes.size(), 2);
    // A4: 595 x 842 points.
    QCOMPARE(qRound(Sizes[0].width()), 595);
    QCOMPARE(qRound(Sizes[0].height()), 842);
    QCOMPARE(qRound(Sizes[1].width()), 842);
    QCOMPARE(qRound(Sizes[1].height()), 595);
    // Only the print row still has an active preview at this point.
    if (w.Preview.Active())
      w.Preview.ClosePreview();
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
    // The printed PDF must hold all three pages of the fixture.
    QVERIFY2(QString::fromUtf8(out).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), out.constData());
    w.Preview.ClosePreview();
  }
};

TRALO_TEST(PrintPreview)
#include "tst_PrintPreview.moc"
