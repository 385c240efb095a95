// Ends processes while HTTP clients are busy, as hosts do, and checks that every one ends with
// its own status (7): no abort, no hang, and no answer delivered once the exit has stopped the
// transports.
//
// Run as `pf_net_exit_probe <scenario> [runs]`, it runs itself `runs` times (200 by default),
// four at a time, each run a variant of the scenario (see `kScenarios`), and fails when a run
// does not end with status 7. A run that hangs is ended by an alarm after 30 seconds and fails.
// A scenario that needs what the system does not allow (a network namespace) ends its runs with
// status 77; when every run did, the probe ends with 77 too, which the test reads as skipped.
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/ExitProbe.hpp"

namespace {

constexpr int kStatus = 7;
constexpr int kSkipped = 77;
constexpr unsigned kRunBoundSeconds = 30;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "pf_net_exit_probe: %s\n", what);
    std::fflush(stderr);
    _exit(1);
}

// A socket listening on 127.0.0.1; `port` is the port it got.
int listenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(fd, 16) != 0) {
        fail("no port on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A port on 127.0.0.1 that nothing listens on: bound, then closed.
int closedPort() {
    int port = 0;
    close(listenOnLoopback(port));
    return port;
}

std::string origin(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

std::shared_ptr<pf::HttpClient> clientFor(std::shared_ptr<pf::HttpClient> client) {
    client->setPolicy({.allowInsecureLoopback = true});
    return client;
}

// Blocks until `fd` is readable (the run's alarm bounds the wait).
void waitReadable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    while (poll(&entry, 1, -1) < 0) {
    }
}

// Accepts one connection on `listener` and reads the request's head from it.
int acceptRequest(int listener) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) {
        fail("accept failed");
    }
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            fail("the request was not read");
        }
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return fd;
}

void answer(int fd) {
    static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    (void)send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
}

// A flag another thread can wait for with waitReadable().
struct Signal {
    int fds[2] = {-1, -1};
    Signal() {
        if (pipe(fds) != 0) {
            fail("no pipe");
        }
    }
    void raise() const { (void)write(fds[1], "x", 1); }
    void wait() const { waitReadable(fds[0]); }
};

// --- requests in flight at the exit --------------------------------------------------------------

// Set once the transports have been stopped by the exit; an answer delivered later is a fault.
std::atomic<bool> g_transportsStopped{false};
Signal* g_lateDelivery = nullptr;
int g_heldConnection = -1;

void deliverToMainLoop(std::function<void()> work) {
    if (g_transportsStopped) {
        g_lateDelivery->raise();
    }
    pf::MainLoop::shared().post(std::move(work));
}

// Sends a request, and the next one each time an answer is handed on, so that answers are being
// delivered to the main loop all through the exit.
void sendOneAfterAnother(const std::weak_ptr<pf::HttpClient>& weakClient, const std::string& url) {
    auto client = weakClient.lock();
    if (!client) {
        return;
    }
    auto deliverThenSendAgain = [weakClient, url](std::function<void()> work) {
        deliverToMainLoop(std::move(work));
        sendOneAfterAnother(weakClient, url);
    };
    client->send({.method = pf::HttpMethod::Post, .url = url, .body = "{}"}, deliverThenSendAgain,
                 [](pf::HttpOutcome) {});
}

// Runs after the transports' exit hook, before the main loop is closed: the server answers the
// request it held, which only a transport still running after the exit could deliver. Its
// connection must be closed instead.
void answerTheHeldRequestAfterTheTransportsStopped() {
    g_transportsStopped = true;
    answer(g_heldConnection);
    pollfd entries[] = {{g_heldConnection, POLLIN, 0}, {g_lateDelivery->fds[0], POLLIN, 0}};
    while (poll(entries, 2, -1) < 0) {
    }
    char byte = 0;
    if (entries[1].revents != 0) {
        fail("an answer was delivered after the exit had stopped the transports");
    }
    if (recv(g_heldConnection, &byte, 1, MSG_DONTWAIT) > 0) {
        fail("the client kept talking after the exit had stopped the transports");
    }
}

// Requests to a closed port, answered at once with an error, one after another, and one held by
// a server, when the process ends by exit() or a return from main(), after a short spin that
// varies the moment against the answers' arrival.
int requestsInFlight(int variant) {
    pf::MainLoop::shared().claimMainThread();
    g_lateDelivery = new Signal;
    int serverPort = 0;
    const int listener = listenOnLoopback(serverPort);
    // The shared client's holder is made first, so that it outlives the check, which is
    // registered before the transports' hook, so that it runs after it.
    auto client = clientFor(pf::HttpClient::shared());
    std::atexit(&answerTheHeldRequestAfterTheTransportsStopped);
    client->send({.url = origin(serverPort) + "/held"}, &deliverToMainLoop, [](pf::HttpOutcome) {});
    g_heldConnection = acceptRequest(listener);
    const std::string refused = origin(closedPort()) + "/event";
    for (int i = 0; i < 4; ++i) {
        sendOneAfterAnother(client, refused);
    }
    volatile long sink = 0;
    for (long i = 0; i < (variant * 7919L) % 50000; ++i) {
        sink = i;
    }
    (void)sink;
    if (variant % 2) {
        std::exit(kStatus);
    }
    return kStatus;
}

// --- a client released by its own completion -------------------------------------------------------

std::atomic<bool> g_released{false};
std::atomic<bool> g_cancelled{false};

// Raised once the client it is declared before has been released.
struct ReleaseSignal {
    ~ReleaseSignal() {
        g_released = true;
        pf::MainLoop::shared().post([] {});  // wakes the main thread
    }
};
struct ClientHolder {
    ReleaseSignal signal;
    std::shared_ptr<pf::HttpClient> client;
};

// A host's own client, held only by the completion of its request to a closed port, with a
// second request held by a server that never answers: the completion, run inline on the
// transport's thread or on the main loop, releases the client last on either thread. The held
// request is then cancelled, and the process ends with its status.
int clientReleasedByItsCompletion(int variant) {
    pf::VirtualClock clock;
    int serverPort = 0;
    const int listener = listenOnLoopback(serverPort);
    const pf::Executor executor = variant % 2 ? pf::mainExecutor() : pf::immediateExecutor();
    auto holder = std::make_shared<ClientHolder>();
    holder->client = clientFor(std::make_shared<pf::HttpClient>());
    holder->client->send({.url = origin(serverPort) + "/never"}, executor, [](pf::HttpOutcome outcome) {
        if (!outcome && outcome.error().localizedDescription == "The request was cancelled.") {
            g_cancelled = true;
            pf::MainLoop::shared().post([] {});
        }
    });
    holder->client->send({.url = origin(closedPort()) + "/refused"}, executor, [holder](pf::HttpOutcome) {});
    holder.reset();
    if (!clock.runUntil([] { return g_released && g_cancelled; }, kRunBoundSeconds)) {
        fail("the client was not released, or its held request not cancelled");
    }
    close(listener);
    return kStatus;
}

// --- exit() called from a completion ----------------------------------------------------------------

// A completion run inline on the transport's thread calls exit() while other requests are in
// flight, on the same client (odd variants) or on another; the main thread waits meanwhile.
int exitFromCompletion(int variant) {
    pf::MainLoop::shared().claimMainThread();
    const std::string refused = origin(closedPort()) + "/event";
    auto shared = clientFor(pf::HttpClient::shared());
    for (int i = 0; i < 4; ++i) {
        sendOneAfterAnother(shared, refused);
    }
    auto own = variant % 2 ? shared : clientFor(std::make_shared<pf::HttpClient>());
    own->send({.url = refused}, pf::immediateExecutor(), [](pf::HttpOutcome) { std::exit(kStatus); });
    const Signal never;
    never.wait();
    fail("the main thread was woken");
}

// --- exit while a completion makes or releases a client --------------------------------------------

Signal* g_completionStarted = nullptr;
std::atomic<bool> g_exitHandlerDone{false};
int g_answeredConnection = -1;
// Held past a return from main(), which would otherwise release it (and cancel its request).
std::shared_ptr<pf::HttpClient> g_answeredClient;
std::shared_ptr<pf::HttpClient> g_otherClient;
std::string g_serverOrigin;

// The main thread's state letter from /proc ('S' while it waits).
char mainThreadState() {
    std::ifstream stat("/proc/self/task/" + std::to_string(getpid()) + "/stat");
    std::stringstream text;
    text << stat.rdbuf();
    const std::string line = text.str();
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Runs just before the transports' exit hook: the held request is answered, and the hook starts
// once its completion is running.
void answerBeforeTheTransportsStop() {
    answer(g_answeredConnection);
    g_completionStarted->wait();
    g_exitHandlerDone = true;
}

// Runs on the transport's thread while the process exits: waits until the main thread waits (for
// this very thread, in the transports' exit hook), then makes a client and sends, or releases the
// last hold on another client.
void duringTheExit(bool makesClient) {
    g_completionStarted->raise();
    while (!g_exitHandlerDone || mainThreadState() != 'S') {
        sched_yield();
    }
    if (makesClient) {
        auto client = clientFor(std::make_shared<pf::HttpClient>());
        client->send({.url = g_serverOrigin + "/late"}, pf::immediateExecutor(), [](pf::HttpOutcome) {});
    } else {
        g_otherClient.reset();
    }
}

// A request held by a server is answered while the process exits (by exit() or a return from
// main()); its completion makes a client and sends, or releases another client that has a
// request in flight, while the exit stops the transports.
int exitWhileACompletionRuns(int variant, bool makesClient) {
    pf::MainLoop::shared().claimMainThread();
    g_completionStarted = new Signal;
    int serverPort = 0;
    const int listener = listenOnLoopback(serverPort);
    g_serverOrigin = origin(serverPort);
    g_answeredClient = clientFor(std::make_shared<pf::HttpClient>());
    g_answeredClient->send({.url = g_serverOrigin + "/answered"}, pf::immediateExecutor(),
                           [makesClient](pf::HttpOutcome) { duringTheExit(makesClient); });
    g_answeredConnection = acceptRequest(listener);
    g_otherClient = clientFor(std::make_shared<pf::HttpClient>());
    g_otherClient->send({.url = g_serverOrigin + "/held"}, pf::immediateExecutor(), [](pf::HttpOutcome) {});
    // Registered after the transports' hook, so it runs before it.
    std::atexit(&answerBeforeTheTransportsStop);
    if (variant % 2) {
        std::exit(kStatus);
    }
    return kStatus;
}

// --- a name look-up that gets no answer ---------------------------------------------------------

// Writes `text` to the file at `path`; false when it cannot.
bool writeFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// Moves this process (still single-threaded) into user, mount and network namespaces of its own:
// its loopback interface is up, nothing else reaches out, and /etc/resolv.conf names one server,
// on 127.0.0.1, to be waited for 30 s five times over. False when the system does not allow it.
bool enterOwnNetwork() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0 ||
        !writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    char path[] = "/tmp/pf_net_exit_probe_resolv_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return false;
    }
    static const std::string kResolvConf = "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";
    const bool written =
        write(fd, kResolvConf.data(), kResolvConf.size()) == static_cast<ssize_t>(kResolvConf.size());
    close(fd);
    const bool mounted = written && mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    unlink(path);
    if (!mounted) {
        return false;
    }
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = control >= 0 && ioctl(control, SIOCGIFFLAGS, &loopback) == 0 &&
                    (loopback.ifr_flags |= IFF_UP, ioctl(control, SIOCSIFFLAGS, &loopback) == 0);
    if (control >= 0) {
        close(control);
    }
    return up;
}

// A name server on 127.0.0.1:53 that reads queries and never answers.
int silentNameServer() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fail("no name server on 127.0.0.1:53");
    }
    return fd;
}

// The threads of this process.
int threadCount() {
    DIR* tasks = opendir("/proc/self/task");
    int count = 0;
    while (tasks && readdir(tasks)) {
        ++count;
    }
    if (tasks) {
        closedir(tasks);
    }
    return count - 2;  // "." and ".."
}

// Held past a return from main() or exit(), so that the exit hook ends its transport.
std::shared_ptr<pf::HttpClient> g_lookingUpClient;

// A request whose host name's look-up gets no answer, once the name server has its query: the
// client is released on the main thread (and the release must return with the look-up still
// unanswered, its resolver thread still waiting), or the process ends by exit() or a return from
// main() with the client alive. The resolver would wait for minutes; the run's alarm is 30 s.
int nameNeverAnswered(int variant) {
    if (!enterOwnNetwork()) {
        return kSkipped;
    }
    const int nameServer = silentNameServer();
    pf::MainLoop::shared().claimMainThread();
    auto client = clientFor(std::make_shared<pf::HttpClient>());
    client->send({.url = "https://bots.silent.test/bot.json"}, pf::immediateExecutor(),
                 [](pf::HttpOutcome) {});
    waitReadable(nameServer);
    switch (variant % 3) {
        case 0: {
            client.reset();
            // The transport's worker is gone; the resolver's thread still waits for its answer.
            if (threadCount() < 2) {
                fail("the look-up ended before the release returned");
            }
            return kStatus;
        }
        case 1:
            g_lookingUpClient = client;
            std::exit(kStatus);
        default:
            g_lookingUpClient = client;
            return kStatus;
    }
}

// --- long work in a completion that asks not to be waited for -------------------------------------

Signal* g_longWorkStarted = nullptr;
Signal* g_longWorkEnds = nullptr;
std::atomic<bool> g_longWorkReturned{false};
std::shared_ptr<pf::HttpClient> g_checkingClient;

// Runs after the transports' exit hook: the long work ends, and its completion returns, while
// the process goes on ending.
void endTheLongWork() {
    g_longWorkEnds->raise();
    while (!g_longWorkReturned) {
        sched_yield();
    }
}

// An answer's completion, run on the transport's thread, does long work on what it holds (it
// waits, as the check of a large download seems to), and its request says the exit need not
// wait for it. Meanwhile the client is released on the main thread and main() returns, or the
// process ends by exit() or a return from main() with the client alive; or by exit(), with the
// work ending after the transports were stopped.
int exitWhileACompletionWorks(int variant) {
    pf::MainLoop::shared().claimMainThread();
    g_longWorkStarted = new Signal;
    g_longWorkEnds = new Signal;
    if (variant % 4 == 3) {
        // Registered before the first transport is made, so that it runs after its hook.
        std::atexit(&endTheLongWork);
    }
    int serverPort = 0;
    const int listener = listenOnLoopback(serverPort);
    g_checkingClient = clientFor(std::make_shared<pf::HttpClient>());
    pf::HttpRequest request{.url = origin(serverPort) + "/bot.json"};
    request.exitDoesNotWaitForCompletion = true;
    g_checkingClient->send(request, pf::immediateExecutor(), [](pf::HttpOutcome) {
        g_longWorkStarted->raise();
        g_longWorkEnds->wait();
        g_longWorkReturned = true;
    });
    answer(acceptRequest(listener));
    g_longWorkStarted->wait();
    switch (variant % 4) {
        case 0:
            g_checkingClient.reset();
            return kStatus;
        case 2:
            return kStatus;
        default:
            std::exit(kStatus);
    }
}

constexpr pf::test::ExitProbeScenario kScenarios[] = {
    {"requests-in-flight", &requestsInFlight},
    {"client-released-by-its-completion", &clientReleasedByItsCompletion},
    {"exit-from-completion", &exitFromCompletion},
    {"exit-while-completion-makes-client",
     [](int variant) { return exitWhileACompletionRuns(variant, true); }},
    {"exit-while-completion-releases-client",
     [](int variant) { return exitWhileACompletionRuns(variant, false); }},
    {"name-never-answered", &nameNeverAnswered},
    {"exit-while-completion-works", &exitWhileACompletionWorks},
};

}  // namespace

int main(int argc, char** argv) {
    return pf::test::runExitProbe(argc, argv,
                                  {.tool = "pf_net_exit_probe",
                                   .runBoundSeconds = kRunBoundSeconds,
                                   .status = kStatus,
                                   .skipped = kSkipped},
                                  kScenarios);
}
