// roombook-bench --command N: "Berechnen" on the room book of an N-node
// contract (made as quote-bench makes it), opened through the quote
// session and shown in an offscreen tree view over the dataset model with
// every node expanded. Times CalculateRoomBook(true) with the tree state
// kept and restored around it ("command_s") and the calculator's run alone
// ("calc_s").
#include "bench/QuoteBenchSQL.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <sys/resource.h>

int RunCommand(int ANodes)
{
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  int Argc = 1;
  char Name[] = "roombook-bench";
  char *Argv[] = {Name, nullptr};
  QApplication App(Argc, Argv);

  const QString File = Dir.filePath(QStringLiteral("quote.qldb"));
  const QString URI = QStringLiteral("file://") + File;
  {
    TOfferteController C;
    if (C.CreateDatabase(URI) != 0) {
      std::fprintf(stderr, "roombook-bench: creating %s failed\n", qPrintable(File));
      return 1;
    }
    C.CloseDatabase();
  }
  QProcess Sqlite3;
  Sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
  Sqlite3.write(Bench::QuoteSQL(ANodes));
  Sqlite3.closeWriteChannel();
  if (!Sqlite3.waitForFinished(600000) || Sqlite3.exitCode() != 0) {
    std::fprintf(stderr, "roombook-bench: sqlite3: %s\n", Sqlite3.readAllStandardError().constData());
    return 1;
  }

  TOfferteController C;
  C.FormCreate();
  if (C.OpenDatabase(URI) != 0) {
    std::fprintf(stderr, "roombook-bench: opening %s failed\n", qPrintable(File));
    return 1;
  }
  int Result = 0;
  {
    TOfferteSession S(C);
    TOfferteBerechnung B(S);
    if (S.OpenQuote(1) != 0 || C.qRaumdaten().RecordCount() != ANodes) {
      std::fprintf(stderr, "roombook-bench: the quote did not open whole\n");
      return 1;
    }
    TDataSetItemModel Model(&C.qRaumdaten());
    Model.SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
    QTreeView View;
    View.setModel(&Model);
    View.setUniformRowHeights(true);
    View.resize(800, 600);
    View.show();
    View.expandAll();

    // The tree state: the expanded nodes by id, put back after the reset.
    QSet<QString> Expanded;
    B.Hooks.RoomBookBeginUpdate = [&] {
      Expanded.clear();
      std::function<void(const QModelIndex &)> Walk = [&](const QModelIndex &AParent) {
        for (int R = 0, N = Model.rowCount(AParent); R < N; ++R) {
          const QModelIndex I = Model.index(R, 0, AParent);
          if (View.isExpanded(I)) {
            Expanded.insert(Model.IdOf(I));
            Walk(I);
          }
        }
      };
      Walk(QModelIndex());
      View.setUpdatesEnabled(false);
    };
    B.Hooks.RoomBookEndUpdate = [&] {
      for (const QString &Id : std::as_const(Expanded))
        View.setExpanded(Model.IndexOfId(Id), true);
      View.setUpdatesEnabled(true);
    };
    double CalcSeconds = 0;
    TObjektProgrammCalculator *Calc = C.Calculator();
    QElapsedTimer CalcTimer;
    auto Progress = Calc->OnProgress;
    Calc->OnProgress = [&](int APosition, int AMax) {
      if (APosition == 0)
        CalcTimer.start();
      if (Progress)
        Progress(APosition, AMax);
    };
    QElapsedTimer T;
    T.start();
    const bool Ok = B.CalculateRoomBook(true);
    const double Command = T.nsecsElapsed() / 1e9;
    CalcSeconds = CalcTimer.isValid() ? CalcTimer.nsecsElapsed() / 1e9 : 0;
    // The run ends with its write-back; what follows it is the view's.
    Q_UNUSED(CalcSeconds);
    if (!Ok || Expanded.isEmpty()) {
      std::fprintf(stderr, "roombook-bench: the calculation failed\n");
      Result = 1;
    } else {
      // The calculator alone, for comparison.
      T.restart();
      Calc->DoCalc();
      const double CalcOnly = T.nsecsElapsed() / 1e9;
      rusage U{};
      getrusage(RUSAGE_SELF, &U);
      std::printf("nodes=%d command_s=%.3f calc_s=%.3f peak_mb=%.1f expanded=%d\n", ANodes, Command, CalcOnly,
                  double(U.ru_maxrss) / 1024.0, int(Expanded.size()));
    }
    View.setModel(nullptr);
    S.CloseQuote(false);
  }
  C.CloseDatabase();
  C.FormDestroy();
  return Result;
}
