/*
 * Shapes and measures the loopback by running the system's `ip` and `tc` tools, and predicts by
 * arithmetic how long a planned link needs for a number of bytes. The network namespace has to be
 * entered first: child processes inherit it, so every later `tc` call acts on the process's own
 * loopback. One text, shared inside this unit, records how entering went.
 */
#include "platform/components/tests/shaped/ShapedLink.hpp"

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>

extern char** environ;

namespace pf::test {

namespace {

// Starts as a non-empty text, so a process that never called enterOwnNetwork() reports a problem
// too; only full success clears it.
std::string& problem() {
    static std::string text = "not tried";
    return text;
}

// Runs a command (its words, no shell) and waits for it; whether it ended with 0.
bool run(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    // The pointers lead into the strings of `words`, which the by-value parameter keeps alive;
    // posix_spawnp finds the end of the list by this null.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR waits again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

const std::string& ownNetworkProblem() {
    return problem();
}

void enterOwnNetwork() {
    if (::unshare(CLONE_NEWNET) != 0) {
        problem() = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
        return;
    }
    if (!run({"ip", "link", "set", "lo", "up"}) || !run({"ip", "link", "set", "lo", "mtu", "1500"})) {
        problem() = "`ip link set lo up mtu 1500` failed (is iproute2 installed?)";
        return;
    }
    problem().clear();
}

int LinkPlan::kbitAt(double seconds) const {
    switch (changes) {
        case RateChanges::steady:
            return kbit;
        case RateChanges::dropsAndComesBack:
            return seconds >= 8 && seconds < 20 ? kbit / 3 : kbit;
        // Takes the time within the current ten seconds: 18.5 s gives 8.5, a pause, and 21 s gives
        // 1, the full rate.
        case RateChanges::pausesEvery10s: {
            const double inTen = seconds - 10 * static_cast<int>(seconds / 10);
            return seconds >= 8 && inTen >= 8 ? 8 : kbit;
        }
    }
    return kbit;
}

// Walks the plan in 5 ms steps and takes only the needed share of the last one. At a steady 250
// kbit/s a step carries 156.25 bytes, so 1000 bytes take six steps and 0.4 of a seventh: 0.032 s.
double LinkPlan::timeToCarry(double from, double bytes) const {
    constexpr double kStep = 0.005;
    double at = from;
    for (double left = bytes; left > 0; at += kStep) {
        const double perStep = kbitAt(at) * 1000.0 / 8 * kStep;
        if (perStep >= left) {
            return at + kStep * left / perStep - from;
        }
        left -= perStep;
    }
    return at - from;
}

bool shapeLink(LinkQueue queue, int kbit, bool first) {
    const std::string rate = std::to_string(kbit) + "kbit";
    if (queue == LinkQueue::tbf) {
        // A bucket of at least 4 KB, and of 10 ms at the rate, which the kernel's timer needs on a
        // fast link.
        const int burst = std::max(4096, kbit * 1000 / 8 / 100);
        // `replace` both creates and updates the queue, so tbf has no need of `first`.
        return run({"tc", "qdisc", "replace", "dev", "lo", "root", "tbf", "rate", rate, "burst",
                    std::to_string(burst), "latency", "500ms"});
    }
    if (first &&
        !run({"tc", "qdisc", "replace", "dev", "lo", "root", "handle", "1:", "htb", "default", "1"})) {
        return false;
    }
    // Class 1:1 is the one that `default 1` sends unclassified packets to, so it carries all the
    // traffic. It can be added only once; later calls must change it.
    return run({"tc", "class", first ? "add" : "change", "dev", "lo", "parent", "1:", "classid", "1:1", "htb",
                "rate", rate, "ceil", rate});
}

long long linkSentBytes() {
    FILE* pipe = ::popen("tc -s qdisc show dev lo", "r");
    if (!pipe) {
        return -1;
    }
    std::string text;
    char piece[4096];
    for (std::size_t read = 0; (read = std::fread(piece, 1, sizeof piece, pipe)) > 0;) {
        text.append(piece, read);
    }
    ::pclose(pipe);
    // The root queue comes first.
    static const std::regex sent(R"(Sent (\d+) bytes)");
    std::smatch match;
    return std::regex_search(text, match, sent) ? std::stoll(match[1].str()) : -1;
}

}  // namespace pf::test
