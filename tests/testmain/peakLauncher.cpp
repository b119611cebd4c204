// Runs one program and reports its peak resident memory, for
// TraloTest::RunMeasured:
//
//   tralo_peak_launcher ADDRESS_MB CPU_SECONDS PROGRAM [ARGS...]
//
// The program runs as a child of this small process, with its address
// space and processor time limited; its standard streams are ours. Once it
// has ended, "PEAK_KB EXIT_CODE SIGNAL" goes to descriptor 3.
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
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR)
      return 2;
  dprintf(3, "%ld %d %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return 0;
}
