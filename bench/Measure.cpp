// Runs commands several times and reports the median wall time and the peak memory of each, as
// the benchmark needs them: the same start for every run (directories made, files removed and
// everything written back to disk before the clock starts), the child's own getrusage figures
// rather than a guess from outside. Commands given with --then run in turns, one round after
// another, so that they meet the same machine: a drift in the machine's speed touches every
// command of a round alike, and the ratio of two runs of one round is the figure that the load of
// a shared machine disturbs least.
//
// Usage: reelpack_bench_measure [--repeat N] [--warmup] [--fresh-dir DIR]... [--remove PATH]...
//                               [--chdir DIR] [--env NAME=VALUE]... [--output FILE] [--settle-ms N]
//                               [--samples FILE] [--rotate]
//                               -- COMMAND [ARGUMENT]... [--then COMMAND [ARGUMENT]...]
// "{run}" in a fresh directory's path and in a command's words stands for the number of the run,
// so that every run writes into a directory of its own: removing the files of the run before
// would leave the file system busy with freshly freed inodes, which the next run would pay for.
// The fresh directories are removed when all runs are done.
// Prints one line per command: median_ms=... min_ms=... max_ms=... peak_rss_kib=... runs=...
// --samples FILE writes every timed run to FILE, one line each: ROUND COMMAND MS PEAK-KIB, tab
// separated, rounds and commands counted from 1 in the order given.
// --rotate starts each round one command further on (round 2 with the second command, ...), so
// that no command always runs in the same place of its round: a command that always follows the
// same one meets whatever that one leaves the file system doing.
// Exits non-zero when a command cannot be run or ends with a non-zero exit code.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Command = std::vector<std::string>;

struct Options {
    int repeat = 5;
    bool warmup = false;
    std::vector<std::string> freshDirectories;
    std::vector<std::string> removedPaths;
    std::string directory;
    std::vector<std::string> environment;  // set in the child only, so no wrapper's start is timed
    std::string output = "/dev/null";
    long settleMilliseconds = 300;
    bool rotate = false;
    std::string samples;
    std::vector<Command> commands;
};

struct Sample {
    double milliseconds = 0;
    long peakKib = 0;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: reelpack_bench_measure [--repeat N] [--warmup] [--fresh-dir DIR]... [--remove PATH]...\n"
                 "                              [--chdir DIR] [--env NAME=VALUE]... [--output FILE] [--settle-ms N]\n"
                 "                              [--samples FILE] [--rotate]\n"
                 "                              -- COMMAND [ARGUMENT]... [--then COMMAND [ARGUMENT]...]\n");
    return 2;
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "--") {
            options.commands.emplace_back();
            for (int k = i + 1; k < argc; ++k) {
                if (std::string(argv[k]) == "--then") {
                    options.commands.emplace_back();
                } else {
                    options.commands.back().emplace_back(argv[k]);
                }
            }
            break;
        }
        if (word == "--warmup") {
            options.warmup = true;
        } else if (word == "--repeat" && hasValue) {
            options.repeat = std::atoi(argv[++i]);
        } else if (word == "--fresh-dir" && hasValue) {
            options.freshDirectories.emplace_back(argv[++i]);
        } else if (word == "--remove" && hasValue) {
            options.removedPaths.emplace_back(argv[++i]);
        } else if (word == "--env" && hasValue) {
            options.environment.emplace_back(argv[++i]);
        } else if (word == "--chdir" && hasValue) {
            options.directory = argv[++i];
        } else if (word == "--settle-ms" && hasValue) {
            options.settleMilliseconds = std::atol(argv[++i]);
        } else if (word == "--output" && hasValue) {
            options.output = argv[++i];
        } else if (word == "--samples" && hasValue) {
            options.samples = argv[++i];
        } else if (word == "--rotate") {
            options.rotate = true;
        } else {
            return false;
        }
    }
    if (options.repeat < 1) return false;
    if (options.commands.empty()) return false;
    for (const Command& command : options.commands) {
        if (command.empty()) return false;
    }
    return true;
}

std::string ForRun(std::string text, int run)
{
    const std::string placeholder = "{run}";
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), std::to_string(run));
    }
    return text;
}

bool RemoveFreshDirectories(const Options& options, int runs)
{
    std::error_code error;
    for (int run = 0; run < runs; ++run) {
        for (const std::string& path : options.freshDirectories) {
            fs::remove_all(ForRun(path, run), error);
            if (error) return false;
        }
    }
    return true;
}

bool Prepare(const Options& options, int run)
{
    std::error_code error;
    for (const std::string& path : options.removedPaths) {
        fs::remove_all(path, error);
        if (error) {
            std::fprintf(stderr, "reelpack_bench_measure: cannot remove %s: %s\n", path.c_str(),
                         error.message().c_str());
            return false;
        }
    }
    for (const std::string& pattern : options.freshDirectories) {
        const std::string path = ForRun(pattern, run);
        fs::remove_all(path, error);
        if (!error) fs::create_directories(path, error);
        if (error) {
            std::fprintf(stderr, "reelpack_bench_measure: cannot make %s: %s\n", path.c_str(), error.message().c_str());
            return false;
        }
    }
    // Pages a previous run left dirty would otherwise be written back while this run is timed,
    // and the file system finishes its own work on what was removed a moment after the sync.
    sync();
    if (options.settleMilliseconds > 0) {
        const timespec pause{options.settleMilliseconds / 1000, (options.settleMilliseconds % 1000) * 1'000'000L};
        nanosleep(&pause, nullptr);
    }
    return true;
}

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool RunOnce(const Options& options, const Command& command, int run, Sample& sample)
{
    if (!Prepare(options, run)) return false;
    std::vector<std::string> words;
    for (const std::string& word : command) words.push_back(ForRun(word, run));
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);

    const double start = Now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("reelpack_bench_measure: fork");
        return false;
    }
    if (child == 0) {
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
        for (const std::string& setting : options.environment) {
            const std::size_t equals = setting.find('=');
            if (equals == std::string::npos) _exit(126);
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        const int out = open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("reelpack_bench_measure: wait4");
        return false;
    }
    sample.milliseconds = Now() - start;
    sample.peakKib = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "reelpack_bench_measure: %s ended with status %d\n", arguments[0], status);
        return false;
    }
    return true;
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

struct TimedRun {
    int round = 0;
    std::size_t command = 0;
    Sample sample;
};

bool WriteSamples(const std::string& path, const std::vector<TimedRun>& runs)
{
    std::FILE* file = std::fopen(path.c_str(), "we");
    if (file == nullptr) return false;
    for (const TimedRun& run : runs) {
        std::fprintf(file, "%d\t%zu\t%.3f\t%ld\n", run.round, run.command + 1, run.sample.milliseconds,
                     run.sample.peakKib);
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) return Usage();
    const std::size_t commandCount = options.commands.size();
    std::vector<std::vector<double>> times(commandCount);
    std::vector<long> peakKib(commandCount, 0);
    const int rounds = (options.warmup ? 1 : 0) + options.repeat;
    std::vector<TimedRun> timedRuns;
    int run = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < commandCount; ++turn) {
            const std::size_t which = options.rotate ? (turn + static_cast<std::size_t>(round)) % commandCount : turn;
            Sample sample;
            if (!RunOnce(options, options.commands[which], run++, sample)) return 1;
            if (options.warmup && round == 0) continue;
            times[which].push_back(sample.milliseconds);
            peakKib[which] = std::max(peakKib[which], sample.peakKib);
            timedRuns.push_back({static_cast<int>(times[which].size()), which, sample});
        }
    }
    if (!options.samples.empty() && !WriteSamples(options.samples, timedRuns)) {
        std::fprintf(stderr, "reelpack_bench_measure: cannot write %s\n", options.samples.c_str());
        return 1;
    }
    if (!RemoveFreshDirectories(options, run)) {
        std::fprintf(stderr, "reelpack_bench_measure: cannot remove the fresh directories\n");
        return 1;
    }
    for (std::size_t which = 0; which < commandCount; ++which) {
        const auto [fastest, slowest] = std::minmax_element(times[which].begin(), times[which].end());
        std::printf("median_ms=%.3f min_ms=%.3f max_ms=%.3f peak_rss_kib=%ld runs=%d\n", Median(times[which]), *fastest,
                    *slowest, peakKib[which], options.repeat);
    }
    return 0;
}
