// Runs one program and writes "SECONDS KIB CPU_SECONDS" to FIGURES_FILE: its wall time from just before the fork until
// it has ended, to the microsecond, and its peak resident memory and processor time (user and system, all its
// threads) as wait4 reports them for that process alone.
//   measured_run FIGURES_FILE PROGRAM [ARGUMENTS...]
// The program keeps this one's standard streams. Exits 1 when it cannot run or ends with any other status than 0.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: measured_run FIGURES_FILE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const double start = monotonicSeconds();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("measured_run: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("measured_run: exec");
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) {
            std::perror("measured_run: wait4");
            return 1;
        }
    const double seconds = monotonicSeconds() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "measured_run: %s ended with status %d\n", argv[2], status);
        return 1;
    }
    FILE* figures = std::fopen(argv[1], "w");
    const auto cpu = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    const double cpuSeconds = cpu(usage.ru_utime) + cpu(usage.ru_stime);
    if (!figures || std::fprintf(figures, "%.6f %ld %.6f\n", seconds, usage.ru_maxrss, cpuSeconds) < 0 ||
        std::fclose(figures) != 0) {
        std::perror("measured_run: figures file");
        return 1;
    }
    return 0;
}
