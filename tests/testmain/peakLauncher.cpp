// Runs one program and reports its peak resident memory, for
// TraloTest::RunMeasured:
//
//   tralo_peak_launcher ADDRESS_MB CPU_SECONDS PROGRAM [ARGS...]
//
// The program runs as a child of this small process, with its address
// space and processor time limited; its standard streams are ours. Once it
// has ended, "PEAK_KB EXIT_CODE SIGNAL WRITTEN_BYTES" goes to descriptor 3;
// the bytes are what it wrote through write calls (its temporary files
// too, which are gone by then), as the kernel counted them.
//
// The launcher is a program of its own because a child keeps the peak of
// the process it was forked from: forked from the test process, the peak
// would be the test's, however little the program itself took.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
  if (argc < 4)
    return 2;
  const rlim_t address = rlim_t(std::strtoull(argv[1], nullptr, 10)) << 20;
  const rlim_t cpu = rlim_t(std::strtoull(argv[2], nullptr, 10));
  const pid_t pid = fork();
  if (pid < 0)
    return 2;
  if (pid == 0) {
    const rlimit a{address, address}, c{cpu, cpu};
    setrlimit(RLIMIT_AS, &a);
    setrlimit(RLIMIT_CPU, &c);
    close(3);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  // The ended child is read before it is reaped: its counters go with it.
  long long written = -1;
  siginfo_t info{};
  while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0)
    if (errno != EINTR)
      return 2;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/io", int(pid));
  if (FILE *io = std::fopen(path, "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, io))
      if (std::sscanf(line, "wchar: %lld", &written) == 1)
        break;
    std::fclose(io);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR)
      return 2;
  dprintf(3, "%ld %d %d %lld\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          WIFSIGNALED(status) ? WTERMSIG(status) : 0, written);
  return 0;
}
