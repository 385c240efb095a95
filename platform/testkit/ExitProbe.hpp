// The runner of the exit probes: small programs that end processes while work is in flight, as
// hosts do, and check that every run ends with its own status.
//
// A probe calls runExitProbe() from main() with its scenarios. Run as `<probe> <scenario> [runs]`,
// it runs itself `runs` times (`defaultRuns` without), `atOnce` at a time, each run a variant of
// the scenario (`<probe> run <scenario> <variant>`, whose status is the scenario's return
// value), and fails when a run does not end with `status`. A run that hangs is ended by an alarm
// after `runBoundSeconds` and fails. A run that ends with `skipped` (77) could not do what it
// needs on this system; when every run did, the probe ends with 77 too, which ctest reads as
// skipped (SKIP_RETURN_CODE 77). Header-only: the probes link no test kit.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

extern char** environ;

namespace pf::test {

struct ExitProbeScenario {
    const char* name;
    int (*run)(int variant);
};

struct ExitProbeOptions {
    // The probe's name in its messages.
    const char* tool;
    int defaultRuns = 200;
    int atOnce = 4;
    unsigned runBoundSeconds = 30;
    int status = 7;
    int skipped = 77;
};

inline int runExitProbe(int argc, char** argv, const ExitProbeOptions& options,
                        std::span<const ExitProbeScenario> scenarios) {
    const ExitProbeScenario* scenario = nullptr;
    if (argc > 1) {
        const std::string name = argv[argc == 4 ? 2 : 1];
        for (const ExitProbeScenario& each : scenarios) {
            if (name == each.name) {
                scenario = &each;
            }
        }
    }
    if (argc == 4 && std::string(argv[1]) == "run" && scenario) {
        alarm(options.runBoundSeconds);
        return scenario->run(std::atoi(argv[3]));
    }
    if (!scenario || argc > 3) {
        std::fprintf(stderr, "usage: %s <scenario> [runs]; scenarios:", options.tool);
        for (const ExitProbeScenario& each : scenarios) {
            std::fprintf(stderr, " %s", each.name);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : options.defaultRuns;
    int started = 0;
    int running = 0;
    int failed = 0;
    int skipped = 0;
    while (started < runs || running > 0) {
        if (started < runs && running < options.atOnce) {
            const std::string variant = std::to_string(started);
            std::vector<char*> args{argv[0], const_cast<char*>("run"), const_cast<char*>(scenario->name),
                                    const_cast<char*>(variant.c_str()), nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, argv[0], nullptr, nullptr, args.data(), environ) != 0) {
                std::fprintf(stderr, "%s: cannot start a run\n", options.tool);
                return 2;
            }
            ++started;
            ++running;
            continue;
        }
        int status = 0;
        if (wait(&status) < 0) {
            std::fprintf(stderr, "%s: wait failed\n", options.tool);
            return 2;
        }
        --running;
        if (WIFEXITED(status) && WEXITSTATUS(status) == options.skipped) {
            ++skipped;
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != options.status) {
            ++failed;
            std::fprintf(stderr, "%s: a run of %s ended with %s %d\n", options.tool, scenario->name,
                         WIFSIGNALED(status) ? "signal" : "status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        }
    }
    if (skipped == runs) {
        std::fprintf(stderr, "%s: %s: skipped, the system does not allow what it needs\n", options.tool,
                     scenario->name);
        return options.skipped;
    }
    std::fprintf(stderr, "%s: %s: %d of %d runs failed\n", options.tool, scenario->name, failed + skipped,
                 runs);
    return failed + skipped == 0 ? 0 : 1;
}

}  // namespace pf::test
