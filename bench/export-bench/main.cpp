// export-bench [N] [--report | --quote]
//
// --report: the report exports of a room-book report with N rows (default
//   12,000): "rows=... pages=... rtf_s=... xlsx_s=... pdf_s=... peak_mb=..."
// --quote: the quote workbook of a contract with N room-book nodes (default
//   100,000) against openpyxl:
//   "nodes=... cells=... ours_s=... openpyxl_s=... ratio=... peak_mb=..."
// Without a choice both run, each in a child process of its own, so that
// each peak_mb is that half's own.
#include "ExportBench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int Usage()
{
  std::fprintf(stderr, "usage: export-bench [N] [--report | --quote]\n");
  return 2;
}

int RunInChild(int (*AHalf)(int, char **, long), int argc, char **argv, long AN)
{
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0)
    return 1;
  if (pid == 0) {
    const int rc = AHalf(argc, argv, AN);
    std::fflush(nullptr);
    _exit(rc);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return 1;
  return WEXITSTATUS(status);
}

int Report(int argc, char **argv, long AN) { return ReportExportBench(argc, argv, AN > 0 ? AN : 12000); }
int Quote(int argc, char **argv, long AN) { return QuoteExportBench(argc, argv, AN > 0 ? int(AN) : 100000); }

} // namespace

int main(int argc, char **argv)
{
  long n = 0;
  bool report = false, quote = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--report"))
      report = true;
    else if (!std::strcmp(argv[i], "--quote"))
      quote = true;
    else {
      char *end = nullptr;
      n = std::strtol(argv[i], &end, 10);
      if (!end || *end || n < 1 || n > 100000000)
        return Usage();
    }
  }
  if (report != quote)
    return report ? Report(argc, argv, n) : Quote(argc, argv, n);
  const int rc = RunInChild(Report, argc, argv, n);
  const int rc2 = RunInChild(Quote, argc, argv, n);
  return rc ? rc : rc2;
}
