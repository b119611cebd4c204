// roombook-bench N: builds a synthetic room book of N nodes (sites,
// buildings, floors, room groups, rooms with plans, cleaning groups and
// additions) in the in-memory table and times one calculation run (load,
// both passes, write-back).
//
// Output: one line "nodes=... seconds=... cpu_seconds=... peak_mb=..."
// (seconds: elapsed; cpu_seconds: the CPU time of the run, which other work
// on a busy machine does not inflate); ROOMBOOK_BENCH_PHASES=1 adds the CPU
// times of load, Step1, totals and save on further lines, and
// ROOMBOOK_BENCH_TOTALS=1 the root's totals (to compare runs).
//
// roombook-bench --growth [N] [--repeat R] [--warm MB]: runs N (100,000
// unless given) and 10 x N nodes, each in a fresh child process, R times
// each (3 unless given; the sizes take turns), prints the quickest run of
// each size with its phases and adds "growth=..." (CPU time of the large
// run over the small one), "growth_wall=..." and the growth of each phase
// (the quickest of each phase over the quickest). The phase lines also give
// user and system time and the page faults. --warm: each child first
// writes and frees MB megabytes before its clock starts. On a virtual
// machine whose host takes back memory the guest freed a while ago, a run
// that needs more memory than was freed recently pays the host for every
// page, which a run on real hardware does not; with --warm both sizes find
// recently used memory. The run itself still allocates and faults in all
// it needs.
//
// roombook-bench --command N: "Berechnen" on an N-node quote through the
// quote session with the room book in an expanded offscreen tree view;
// prints "nodes=... command_s=... calc_s=... peak_mb=..." (command.cpp).
//
// roombook-bench FILE CONTRACT [--scheme] [--guidelines]: loads that
// contract of a calculation database as the main window does, calculates it
// and prints the root's annual totals and day-kind columns as "column=value"
// lines. --scheme then runs the contract's standard calculation scheme on
// the root as the calculation page does, writes its result rows and prints
// them in position order, "scheme=<position>;<type>;<quantity>;<amount>;
// <description>"; --guidelines recalculates the guidelines of every
// cleaning group with the contract's control-cleaning settings (without
// transferring them) and prints "group=<orgID>;<B1>;...;<B5>". Numbers in
// their shortest exact form, Null as nothing.
#include "calculation/uBerechnungsschemaCalculator.h"
#include "calculation/uCalcDataModuleAccess.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "calculation/uRaumbuchFelder.h"
#include "calculation/uRichtleistungBerechnen.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool EnvSet(const char *AName)
{
  const char *v = std::getenv(AName);
  return v && *v && std::strcmp(v, "0") != 0;
}

// CPU time of this thread in nanoseconds.
qint64 CpuNanoseconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// User time, system time (seconds) and minor page faults of this thread.
struct TUsage
{
  double User = 0, Sys = 0;
  long Faults = 0;
};

TUsage ThreadUsage()
{
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {double(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6, double(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6,
          u.ru_minflt};
}

// Peak resident memory: the kernel's high-water mark, which WarmMemory
// resets after giving its block back; the run's maximum without that.
double PeakMB()
{
  if (FILE *f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof(line), f))
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
        break;
    std::fclose(f);
    if (kb >= 0)
      return double(kb) / 1024.0;
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void OpenTable(TMemTable &T, std::initializer_list<std::pair<const char *, TFieldType>> AFields)
{
  for (const auto &f : AFields)
    T.AddField(QLatin1String(f.first), f.second, f.second == ftString ? 50 : 0);
  T.Open();
}

struct TContract
{
  TMemTable Plaene, Gruppen, Belaege, Zusaetze, ZusatzTypen;
};

void BuildContract(TContract &C)
{
  OpenTable(C.Plaene, {{"ObjektDispositionsplanID", ftInteger}, {"ProWoche", ftInteger}, {"ProMonat", ftInteger},
                       {"ProJahr", ftInteger}, {"Intervall", ftByte}, {"Eigenreinigung", ftSmallint},
                       {"AnzahlWerktage", ftByte}, {"AnzahlWerktageAbend", ftByte}, {"AnzahlWerktageNacht", ftByte},
                       {"AnzahlSamstag", ftByte}, {"AnzahlSonntag", ftByte}});
  // 20 plans: weekly 1..5 working days with some evenings and Saturdays,
  // monthly and yearly ones, one cleaned by the client.
  for (int i = 1; i <= 20; ++i) {
    C.Plaene.Append();
    C.Plaene.FieldByName("ObjektDispositionsplanID").SetAsInteger(i);
    const int intervall = i <= 12 ? 1 : (i <= 17 ? 2 : 3);
    const int werktage = 1 + i % 5, abend = i % 3 == 0 ? 1 : 0, samstag = i % 4 == 0 ? 1 : 0;
    C.Plaene.FieldByName("Intervall").SetAsInteger(intervall);
    C.Plaene.FieldByName("AnzahlWerktage").SetAsInteger(werktage);
    C.Plaene.FieldByName("AnzahlWerktageAbend").SetAsInteger(abend);
    C.Plaene.FieldByName("AnzahlSamstag").SetAsInteger(samstag);
    const char *pro = intervall == 1 ? "ProWoche" : (intervall == 2 ? "ProMonat" : "ProJahr");
    C.Plaene.FieldByName(pro).SetAsInteger(werktage + abend + samstag);
    C.Plaene.FieldByName("Eigenreinigung").SetAsInteger(i == 20 ? 1 : 0);
    C.Plaene.Post();
  }
  OpenTable(C.Gruppen, {{"orgID", ftInteger},           {"orgRichtleistungBelag1", ftFloat}, {"orgRichtleistungBelag2", ftFloat},
                        {"orgRichtleistungBelag3", ftFloat}, {"orgRichtleistungBelag4", ftFloat}, {"orgRichtleistungBelag5", ftFloat},
                        {"orgRLK", ftSmallint},         {"orgRLKU1Flaeche", ftFloat},        {"orgRLKU1Faktor", ftFloat},
                        {"orgRLKU2Flaeche", ftFloat},   {"orgRLKU2Faktor", ftFloat},         {"orgRLKD1Flaeche", ftFloat},
                        {"orgRLKD1Faktor", ftFloat},    {"orgRLKD2Flaeche", ftFloat},        {"orgRLKD2Faktor", ftFloat},
                        {"orgDispoplanGruppeFaktor2", ftFloat}, {"orgDispoplanGruppeFaktor3", ftFloat}});
  for (int i = 1; i <= 10; ++i) {
    C.Gruppen.Append();
    C.Gruppen.FieldByName("orgID").SetAsInteger(i);
    for (int b = 1; b <= 5; ++b)
      C.Gruppen.FieldByName(QStringLiteral("orgRichtleistungBelag%1").arg(b)).SetAsFloat(150.0 + 25.0 * b + 10.0 * i);
    C.Gruppen.FieldByName("orgRLK").SetAsInteger(i % 2);
    C.Gruppen.FieldByName("orgRLKD2Flaeche").SetAsFloat(10);
    C.Gruppen.FieldByName("orgRLKD2Faktor").SetAsFloat(70);
    C.Gruppen.FieldByName("orgRLKD1Flaeche").SetAsFloat(20);
    C.Gruppen.FieldByName("orgRLKD1Faktor").SetAsFloat(85);
    C.Gruppen.FieldByName("orgRLKU1Flaeche").SetAsFloat(100);
    C.Gruppen.FieldByName("orgRLKU1Faktor").SetAsFloat(110);
    C.Gruppen.FieldByName("orgDispoplanGruppeFaktor2").SetAsFloat(i % 3 == 0 ? 50 : 0);
    C.Gruppen.Post();
  }
  OpenTable(C.Belaege, {{"obtID", ftInteger}, {"obtFkBelagstyp", ftSmallint}});
  for (int i = 1; i <= 8; ++i) {
    C.Belaege.Append();
    C.Belaege.FieldByName("obtID").SetAsInteger(i);
    C.Belaege.FieldByName("obtFkBelagstyp").SetAsInteger(1 + i % 5);
    C.Belaege.Post();
  }
  OpenTable(C.ZusatzTypen, {{"orztID", ftInteger}, {"orztBerechnungsstufe", ftByte}, {"orztBerechnung", ftByte},
                            {"orztEinzelpreis", ftCurrency}});
  const int kinds[6][2] = {{1, 11}, {1, 20}, {1, 21}, {9, 11}, {9, 12}, {9, 91}};
  for (int i = 0; i < 6; ++i) {
    C.ZusatzTypen.Append();
    C.ZusatzTypen.FieldByName("orztID").SetAsInteger(i + 1);
    C.ZusatzTypen.FieldByName("orztBerechnungsstufe").SetAsInteger(kinds[i][0]);
    C.ZusatzTypen.FieldByName("orztBerechnung").SetAsInteger(kinds[i][1]);
    C.ZusatzTypen.FieldByName("orztEinzelpreis").SetAsCurrency(Currency::FromScaled(125000 + 5000 * i));
    C.ZusatzTypen.Post();
  }
  OpenTable(C.Zusaetze, {{"orzID", ftInteger}, {"orzFkArbeitsposition", ftInteger}, {"orzFkTyp", ftInteger},
                         {"orzMenge", ftFloat}, {"orzEinzelpreis", ftCurrency}, {"orzFkIntervall", ftInteger}});
}

// Sites of 5 buildings of 4 floors of 5 room groups of 10 rooms, until N
// nodes stand; every fifth room carries an addition.
void BuildRoomBook(TMemTable &T, TContract &C, int N)
{
  AddRaumbuchCalculatorFields(T);
  T.Reserve(N);
  T.Open();
  const int fTreeID = T.FieldByName("treeID").Index(), fParent = T.FieldByName("treeParent").Index(),
            fArt = T.FieldByName("FkArt").Index(), fName = T.FieldByName("Bezeichnung").Index(),
            fAnzahl = T.FieldByName("Anzahl").Index(), fFlaeche = T.FieldByName("Flaeche").Index(),
            fBrutto = T.FieldByName("AufwandMinutenBrutto").Index(), fRL = T.FieldByName("RichtleistungFlaecheProStd").Index(),
            fMethode = T.FieldByName("FkAufwandBerechnungsart").Index(), fInaktiv = T.FieldByName("Inaktiv").Index(),
            fDetail = T.FieldByName("FkDetailTyp").Index(), fGleich = T.FieldByName("FkGleicheArbeitenWie").Index(),
            fPlanO = T.FieldByName("FkDispositionsplanOfferte").Index(), fPlan1 = T.FieldByName("FkObjektDispositionsplan").Index(),
            fPlan2 = T.FieldByName("FkObjektDispositionsplan2").Index(), fGruppe = T.FieldByName("FkObjektVertragReinigungsgruppe").Index(),
            fBelag = T.FieldByName("FkObjektVertragBodenbelag").Index(), fWochen = T.FieldByName("Betriebswochen").Index(),
            fNutzung = T.FieldByName("FkRaumnutzungsart").Index();
  static const char *const raumNamen[] = {"Büro", "Korridor", "WC Damen", "WC Herren", "Sitzungszimmer", "Treppenhaus", "Küche", "Archiv"};
  int id = 0, zusatzID = 0;
  auto add = [&](int parent, int art, const QString &name) {
    T.Append();
    T.Fields(fTreeID).SetAsInteger(++id);
    T.Fields(fParent).SetAsInteger(parent);
    T.Fields(fArt).SetAsInteger(art);
    T.Fields(fName).SetAsString(name);
    T.Fields(fMethode).SetAsInteger(-1);
    T.Fields(fInaktiv).SetAsBoolean(false);
    return id;
  };
  const int root = add(0, 0, QStringLiteral("Raumbuch"));
  T.Post();
  int site = 0;
  while (id < N) {
    const int s = add(root, 9, QStringLiteral("Standort %1").arg(++site));
    T.Post();
    for (int b = 1; b <= 5 && id < N; ++b) {
      const int g = add(s, 10, QStringLiteral("Gebäude %1").arg(b));
      T.Fields(fAnzahl).SetAsFloat(b == 5 ? 2 : 1);
      T.Fields(fWochen).SetAsInteger(b == 3 ? 48 : -1);
      T.Post();
      for (int f = 1; f <= 4 && id < N; ++f) {
        const int st = add(g, 12, QStringLiteral("%1. OG").arg(f));
        T.Post();
        for (int rg = 1; rg <= 5 && id < N; ++rg) {
          const int gr = add(st, 14, QStringLiteral("Zone %1").arg(rg));
          T.Post();
          for (int r = 0; r < 10 && id < N; ++r) {
            const int room = add(gr, 15, QString::fromUtf8(raumNamen[(r + rg) % 8]));
            const int methode = (r + f) % 3;
            T.Fields(fMethode).SetAsInteger(methode);
            T.Fields(fFlaeche).SetAsFloat(5.0 + double((id * 37) % 240) / 2.0);
            T.Fields(fAnzahl).SetAsFloat(r == 9 ? 2 : 1);
            if (methode == 0)
              T.Fields(fBrutto).SetAsFloat(5.0 + (id % 25));
            if (methode == 1)
              T.Fields(fRL).SetAsFloat(180.0 + (id % 7) * 10.0);
            T.Fields(fPlan1).SetAsInteger(1 + id % 20);
            T.Fields(fPlanO).SetAsInteger(1 + id % 20);
            if (r % 4 == 0)
              T.Fields(fPlan2).SetAsInteger(1 + (id + 3) % 20);
            T.Fields(fGruppe).SetAsInteger(1 + id % 10);
            T.Fields(fBelag).SetAsInteger(1 + id % 8);
            T.Fields(fWochen).SetAsInteger(r == 7 ? 40 : -1);
            if (r == 3) {
              T.Fields(fDetail).SetAsInteger(1);
              T.Fields(fNutzung).SetAsInteger(1 + rg);
            } else if (r == 6) {
              T.Fields(fDetail).SetAsInteger(2);
              T.Fields(fGleich).SetAsInteger(gr);
            }
            if (r == 8 && rg == 5)
              T.Fields(fInaktiv).SetAsBoolean(true);
            T.Post();
            if (r % 5 == 0) {
              C.Zusaetze.Append();
              C.Zusaetze.Fields(0).SetAsInteger(++zusatzID);
              C.Zusaetze.Fields(1).SetAsInteger(room);
              C.Zusaetze.Fields(2).SetAsInteger(1 + zusatzID % 6);
              C.Zusaetze.Fields(3).SetAsFloat(1 + zusatzID % 4);
              C.Zusaetze.Fields(4).SetAsCurrency(Currency::FromScaled(250000));
              C.Zusaetze.Fields(5).SetAsInteger(zusatzID % 3 == 0 ? 5 : (zusatzID % 3 == 1 ? 0 : -1));
              C.Zusaetze.Post();
            }
          }
        }
      }
    }
  }
}

struct TSyntheticRun
{
  int Nodes = 0;
  double Seconds = 0;    // elapsed
  double CpuSeconds = 0; // CPU time
  double Phases[4] = {0, 0, 0, 0}; // CPU time of load, Step1, totals, save
  TUsage Usage[4];                  // user, system time and page faults of each phase
  double PeakMB = 0;
};

const char *const KPhaseNames[4] = {"load", "step1", "totals", "save"};

// Writes AMegabytes of fresh memory and gives it back (see --warm).
void WarmMemory(int AMegabytes)
{
  if (AMegabytes <= 0)
    return;
  const size_t n = size_t(AMegabytes) << 20;
  void *p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return;
  madvise(p, n, MADV_HUGEPAGE);
  for (size_t i = 0; i < n; i += 4096)
    static_cast<volatile char *>(p)[i] = 1;
  munmap(p, n);
  // The block is not the run's: start the high-water mark anew (the room
  // book built before stays resident, so it is still counted).
  if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

TSyntheticRun RunSynthetic(int N, bool APrintTotals, int AWarmMB = 0)
{
  TContract contract;
  BuildContract(contract);
  TMemTable roomBook;
  BuildRoomBook(roomBook, contract, N);

  TObjektProgrammCalculator calc(&roomBook);
  calc.SetIstOfferte(true);
  calc.SetdsObjektDispositionsplan(&contract.Plaene);
  calc.SetdsReinigungsgruppen(&contract.Gruppen);
  calc.SetdsBodenbelag(&contract.Belaege);
  calc.SetdsRaumzusatz(&contract.Zusaetze);
  calc.SetdsRaumzusatzTyp(&contract.ZusatzTypen);
  calc.SetGlobalerStundensatz(Currency::FromScaled(425000));
  calc.SetBetriebswochen(48);
  calc.SetBetriebswochenAktiv(true);

  WarmMemory(AWarmMB);
  QElapsedTimer timer;
  // Phase marks from the progress steps: load, Step1, totals, write-back.
  const int rows = roomBook.RecordCount();
  qint64 marks[4] = {0, 0, 0, 0};
  TUsage usage[5];
  qint64 cpuStart = 0;
  calc.OnProgress = [&](int APosition, int) {
    for (int k = 1; k <= 3; ++k)
      if (APosition / 10 == (k * rows) / 10 && marks[k - 1] == 0) {
        marks[k - 1] = CpuNanoseconds() - cpuStart;
        usage[k] = ThreadUsage();
      }
  };
  timer.start();
  usage[0] = ThreadUsage();
  cpuStart = CpuNanoseconds();
  calc.DoCalc();
  marks[3] = CpuNanoseconds() - cpuStart;
  usage[4] = ThreadUsage();

  TSyntheticRun r;
  r.Seconds = double(timer.nsecsElapsed()) / 1e9;
  r.CpuSeconds = marks[3] / 1e9;
  r.Nodes = roomBook.RecordCount();
  r.PeakMB = PeakMB();
  for (int k = 0; k < 4; ++k) {
    r.Phases[k] = (marks[k] - (k > 0 ? marks[k - 1] : 0)) / 1e9;
    r.Usage[k] = {usage[k + 1].User - usage[k].User, usage[k + 1].Sys - usage[k].Sys, usage[k + 1].Faults - usage[k].Faults};
  }
  if (APrintTotals) {
    const auto &top = calc.CalcDataset().Items(calc.CalcDataset().TopNode());
    std::printf("JahrTotalMinuten=%.17g\nJahrTotalBetrag=%s\nLVNr_last=%d\n", top.JahrTotalMinuten(),
                qPrintable(top.JahrTotalBetrag().ToString()), calc.CalcDataset().LastLVNr());
    // Every written cell of every row, folded into one number.
    quint64 h = 1469598103934665603ull;
    for (TBookmark row : roomBook.VisibleRecords())
      for (int i = 0; i < roomBook.FieldCount(); ++i) {
        const QByteArray cell = roomBook.RecordCell(row, i).toString().toUtf8() + (roomBook.RecordIsNull(row, i) ? "N" : "");
        for (char c : cell) {
          h ^= quint8(c);
          h *= 1099511628211ull;
        }
        h ^= 0xff;
        h *= 1099511628211ull;
      }
    std::printf("rows_hash=%016llx\n", static_cast<unsigned long long>(h));
  }
  return r;
}

void PrintRun(const TSyntheticRun &ARun, bool APhases)
{
  std::printf("nodes=%d seconds=%.4f cpu_seconds=%.4f peak_mb=%.1f\n", ARun.Nodes, ARun.Seconds, ARun.CpuSeconds,
              ARun.PeakMB);
  if (APhases)
    for (int k = 0; k < 4; ++k)
      std::printf("%s=%.4f user=%.3f sys=%.3f faults=%ld\n", KPhaseNames[k], ARun.Phases[k], ARun.Usage[k].User,
                  ARun.Usage[k].Sys, ARun.Usage[k].Faults);
}

// One run of N nodes in a child process, so that every size starts from a
// fresh heap as a separate start of the program would: a run in a heap that
// a previous run left behind would skip the page faults the other pays for.
bool RunInChild(int N, int AWarmMB, TSyntheticRun &ARun)
{
  int fds[2];
  if (pipe(fds) != 0)
    return false;
  const pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0) {
    close(fds[0]);
    const TSyntheticRun r = RunSynthetic(N, false, AWarmMB);
    const bool ok = write(fds[1], &r, sizeof(r)) == ssize_t(sizeof(r));
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  ssize_t got = 0;
  char *buffer = reinterpret_cast<char *>(&ARun);
  while (got < ssize_t(sizeof(ARun))) {
    const ssize_t n = read(fds[0], buffer + got, sizeof(ARun) - size_t(got));
    if (n <= 0)
      break;
    got += n;
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got == ssize_t(sizeof(ARun)) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The quickest of several runs of one size: the whole run by CPU time,
// each phase and the elapsed time on their own (other work on the machine
// slows single runs, never speeds them up).
struct TBestRuns
{
  TSyntheticRun Run;
  double Phases[4] = {0, 0, 0, 0};
  double Seconds = 0;
  int Count = 0;

  void Add(const TSyntheticRun &ARun)
  {
    if (Count == 0 || ARun.CpuSeconds < Run.CpuSeconds)
      Run = ARun;
    for (int k = 0; k < 4; ++k)
      Phases[k] = Count == 0 ? ARun.Phases[k] : std::min(Phases[k], ARun.Phases[k]);
    Seconds = Count == 0 ? ARun.Seconds : std::min(Seconds, ARun.Seconds);
    ++Count;
  }
};

int RunGrowth(int N, int ARepeat, int AWarmMB)
{
  TBestRuns small, large;
  for (int i = 0; i < ARepeat; ++i) {
    TSyntheticRun s, l;
    if (!RunInChild(N, AWarmMB, s) || !RunInChild(10 * N, AWarmMB, l)) {
      std::fprintf(stderr, "roombook-bench: a run failed\n");
      return 1;
    }
    small.Add(s);
    large.Add(l);
  }
  PrintRun(small.Run, true);
  PrintRun(large.Run, true);
  std::printf("runs=%d warm_mb=%d\ngrowth=%.2f\ngrowth_wall=%.2f\n", ARepeat, AWarmMB, large.Run.CpuSeconds / small.Run.CpuSeconds,
              large.Seconds / small.Seconds);
  for (int k = 0; k < 4; ++k)
    std::printf("growth_%s=%.2f\n", KPhaseNames[k], small.Phases[k] > 0 ? large.Phases[k] / small.Phases[k] : 0.0);
  return 0;
}

// The root's columns the database form prints, in this order.
const char *const KRootColumns[] = {
    "JahrTotalMinuten",        "JahrTotalBetrag",        "JahrTotalMinutenWerktag", "JahrTotalMinutenAbend",
    "JahrTotalMinutenNacht",   "JahrTotalMinutenSamstag", "JahrTotalMinutenSonntag", "JahrTotalBetragWerktag",
    "JahrTotalBetragAbend",    "JahrTotalBetragNacht",   "JahrTotalBetragSamstag",  "JahrTotalBetragSonntag"};

// The room-book memory table: the query's fields, the key columns as plain
// integers (the table numbers nothing itself), then the query's rows.
void CopyRoomBook(TDataSet &AQuery, TMemTable &ATable)
{
  for (int i = 0; i < AQuery.FieldCount(); ++i) {
    const TField &f = AQuery.Fields(i);
    ATable.AddField(f.FieldName(), f.DataType() == ftAutoInc ? ftInteger : f.DataType(), f.Size());
  }
  ATable.Open();
  ATable.LoadFromDataSet(AQuery, false);
}

// A value as the lines print it: numbers in their shortest exact form, text
// as stored, Null as nothing.
QString PrintValue(const TField &AField)
{
  if (AField.IsNull())
    return QString();
  if (IsStringType(AField.DataType()) || AField.IsBlob())
    return AField.AsString();
  return QString::number(AField.AsFloat(), 'g', QLocale::FloatingPointShortest);
}

void PrintScheme(TbfwSQLiteDataModule &AData, TObjektProgrammCalculator &ACalc, TDataSet &AContract, TDataSet &ARoomBook,
                 TDataSet &APlans, TDataSet &AAdditions, TDataSet &AAdditionTypes, int AContractID)
{
  // The calculation page works on a synchronised copy of the additions.
  TBCSyncDataset additions;
  additions.LoadFromDataset(AAdditions, QStringLiteral("orzID"));
  TCalcDataModuleAccess access(AData);
  const int top = ACalc.CalcDataset().Items(ACalc.CalcDataset().TopNode()).treeID();
  BerechneStandardschema(access, AContractID, AContract, ARoomBook, &APlans, &additions, &AAdditionTypes, top);
  auto rows = AData.CreateQuery(
      QStringLiteral("SELECT obspPosition, apbFkTyp, apbAufwandStdJahr, apbBetragJahr, apbBeschreibung "
                     "FROM tArbeitspositionBerechnung "
                     "INNER JOIN tObjektVertragBerechnungsschemaPos ON apbFkObjektVertragBerechnungsschemaPos = obspID "
                     "INNER JOIN tArbeitsposition ON apbFkArbeitsposition = ArbeitspositionID "
                     "WHERE FkObjektVertrag = ? ORDER BY obspPosition, apbID"),
      {AContractID});
  for (rows->First(); !rows->Eof(); rows->Next()) {
    QStringList parts;
    for (int i = 0; i < rows->FieldCount(); ++i)
      parts << PrintValue(rows->Fields(i));
    std::printf("scheme=%s\n", parts.join(u';').toUtf8().constData());
  }
}

void PrintGuidelines(TbfwSQLiteDataModule &AData, TDataSet &AContract, TDataSet &APlans, int AContractID)
{
  auto groups = AData.CreateQuery(
      QStringLiteral("SELECT * FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ? ORDER BY orgID"),
      {AContractID});
  auto logic = TBaseRecordBusinessLogic::Create<TBLObjektVertrag>(&AData, &AContract);
  TCalcDataModuleAccess access(AData);
  TRichtleistungBerechnen calc(&access, groups.get(), &APlans);
  calc.SetKontrollreinigungAktiv(logic->GetBearbeitungsoption(QStringLiteral("kontrollreinigung-aktiv")) ==
                                 QLatin1String("1"));
  calc.SetKontrollreinigungsfaktor100(AContract.FieldByName(QStringLiteral("FaktorKR")).AsFloat());
  calc.Calc({}, false);
  for (groups->First(); !groups->Eof(); groups->Next()) {
    QStringList parts{groups->FieldByName(QStringLiteral("orgID")).AsString()};
    for (int b = 1; b <= 5; ++b)
      parts << PrintValue(groups->FieldByName(QStringLiteral("orgRichtleistungBelag%1B").arg(b)));
    std::printf("group=%s\n", parts.join(u';').toUtf8().constData());
  }
}

int RunDatabase(const QString &AFile, int AContract, bool AScheme, bool AGuidelines)
{
  TbfwSQLiteDataModule data;
  data.SetDatabaseStructure(dsTraloCalculation);
  data.SetSilentProgress(true);
  TbfwDBConnectionString connection;
  connection.SetProvider(cspACRFile);
  connection.SetFilename(AFile);
  if (!data.Connect(connection.SaveToString(false))) {
    std::fprintf(stderr, "roombook-bench: %s\n", qPrintable(data.LastErrorMsg()));
    return 1;
  }
  const QVariantList key{AContract};
  auto contract = data.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"), key);
  if (contract->IsEmpty()) {
    std::fprintf(stderr, "roombook-bench: contract %d not found\n", AContract);
    return 1;
  }
  auto plans = data.CreateQuery(QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = ?"), key);
  auto floors = data.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = ?"), key);
  auto groups = data.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ?"), key);
  auto additions = data.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = ?"), key);
  auto additionTypes =
      data.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragRaumZusatzTyp WHERE orztFkObjektVertrag = ?"), key);
  TMemTable roomBook;
  {
    auto query = data.CreateQuery(QStringLiteral("SELECT tArbeitsposition.*, ArbeitspositionID AS treeID, FkOrdner AS treeParent "
                                                 "FROM tArbeitsposition WHERE FkObjektVertrag = ? ORDER BY ArbeitspositionID"),
                                  key);
    CopyRoomBook(*query, roomBook);
  }

  TObjektProgrammCalculator calc(&roomBook);
  calc.SetIstOfferte(true);
  calc.SetdsObjektDispositionsplan(plans.get());
  calc.SetdsObjektVertrag(contract.get());
  calc.SetdsBodenbelag(floors.get());
  calc.SetdsReinigungsgruppen(groups.get());
  calc.SetdsRaumzusatz(additions.get());
  calc.SetdsRaumzusatzTyp(additionTypes.get());
  calc.EinstellungenAusVertrag(*contract);
  calc.DoCalc();

  const int top = calc.CalcDataset().TopNode();
  if (top < 0) {
    std::fprintf(stderr, "roombook-bench: contract %d has no room book\n", AContract);
    return 1;
  }
  if (!roomBook.Locate(QStringLiteral("treeID"), calc.CalcDataset().Items(top).treeID()))
    return 1;
  for (const char *column : KRootColumns)
    std::printf("%s=%s\n", column,
                qPrintable(QString::number(roomBook.FieldByName(QLatin1String(column)).AsFloat(), 'g',
                                           QLocale::FloatingPointShortest)));
  if (AScheme)
    PrintScheme(data, calc, *contract, roomBook, *plans, *additions, *additionTypes, AContract);
  if (AGuidelines)
    PrintGuidelines(data, *contract, *plans, AContract);
  return 0;
}

bool ParseNodes(const char *AText, int AMax, int &ANodes)
{
  char *end = nullptr;
  const long n = std::strtol(AText, &end, 10);
  if (!end || *end || n < 1 || n > AMax)
    return false;
  ANodes = int(n);
  return true;
}

} // namespace

int RunCommand(int ANodes); // command.cpp

int main(int argc, char **argv)
{
  if (argc == 3 && std::strcmp(argv[1], "--command") == 0) {
    int n = 0;
    if (!ParseNodes(argv[2], 5000000, n)) {
      std::fprintf(stderr, "roombook-bench: N must be a number from 1 to 5000000\n");
      return 2;
    }
    return RunCommand(n);
  }
  if (argc >= 2 && std::strcmp(argv[1], "--growth") == 0) {
    int n = 100000, repeat = 3, warm = 0;
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
        if (!ParseNodes(argv[++i], 100, repeat)) {
          std::fprintf(stderr, "roombook-bench: R must be a number from 1 to 100\n");
          return 2;
        }
      } else if (std::strcmp(argv[i], "--warm") == 0 && i + 1 < argc) {
        if (!ParseNodes(argv[++i], 16384, warm)) {
          std::fprintf(stderr, "roombook-bench: MB must be a number from 1 to 16384\n");
          return 2;
        }
      } else if (!ParseNodes(argv[i], 5000000, n)) {
        std::fprintf(stderr, "roombook-bench: N must be a number from 1 to 5000000\n");
        return 2;
      }
    }
    return RunGrowth(n, repeat, warm);
  }
  if (argc == 2) {
    int n = 0;
    if (!ParseNodes(argv[1], 50000000, n)) {
      std::fprintf(stderr, "roombook-bench: N must be a number from 1 to 50000000\n");
      return 2;
    }
    PrintRun(RunSynthetic(n, EnvSet("ROOMBOOK_BENCH_TOTALS")), EnvSet("ROOMBOOK_BENCH_PHASES"));
    return 0;
  }
  if (argc >= 3 && argc <= 5) {
    bool scheme = false, guidelines = false;
    for (int i = 3; i < argc; ++i) {
      if (std::strcmp(argv[i], "--scheme") == 0)
        scheme = true;
      else if (std::strcmp(argv[i], "--guidelines") == 0)
        guidelines = true;
      else {
        std::fprintf(stderr, "roombook-bench: unknown option %s\n", argv[i]);
        return 2;
      }
    }
    char *end = nullptr;
    const long contract = std::strtol(argv[2], &end, 10);
    if (!end || *end || contract < 1 || contract > 2147483647) {
      std::fprintf(stderr, "roombook-bench: CONTRACT must be a contract number\n");
      return 2;
    }
    QCoreApplication app(argc, argv);
    try {
      return RunDatabase(QString::fromLocal8Bit(argv[1]), int(contract), scheme, guidelines);
    } catch (const Exception &e) {
      std::fprintf(stderr, "roombook-bench: %s\n", qPrintable(e.Message()));
      return 1;
    }
  }
  std::fprintf(stderr, "usage: roombook-bench N\n       roombook-bench --growth [N] [--repeat R] [--warm MB]\n"
                       "       roombook-bench FILE CONTRACT [--scheme] [--guidelines]\n");
  return 2;
}
