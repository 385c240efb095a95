// Ends the process while HTTP requests are in flight, as a host does once its work is done (an
// analytics event sent to a server that is not there, then the exit): the transport's thread must
// not deliver the answers into a main loop that is being taken down.
//
// Run as `pf_net_exit_probe [runs]`, it runs itself `runs` times (200 by default), four at a time,
// half of the runs ending with exit() and half returning from main(), each after a different
// short spin, and fails when a run does not end with status 0.
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/runtime/MainLoop.hpp"

extern char** environ;

namespace {

// A port on 127.0.0.1 that nothing listens on: bound, then closed.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("pf_net_exit_probe: no port on 127.0.0.1");
        std::exit(2);
    }
    close(fd);
    return ntohs(address.sin_port);
}

// Sends a request, and the next one each time an answer is handed on, so that answers are being
// delivered to the main loop all through the exit.
void sendOneAfterAnother(const std::weak_ptr<pf::HttpClient>& weakClient, const std::string& url) {
    auto client = weakClient.lock();
    if (!client) {
        return;
    }
    auto deliverThenSendAgain = [weakClient, url](std::function<void()> work) {
        pf::MainLoop::shared().post(std::move(work));
        sendOneAfterAnother(weakClient, url);
    };
    client->send({.method = pf::HttpMethod::Post, .url = url, .body = "{}"}, deliverThenSendAgain,
                 [](pf::HttpOutcome) {});
}

int sendAndEnd(const std::string& mode, const std::string& port, long spin) {
    pf::MainLoop::shared().claimMainThread();
    const std::string origin = "http://127.0.0.1:" + port;
    auto client = pf::HttpClient::shared();
    client->setPolicy({.insecureLoopbackOrigins = {origin}});
    for (int i = 0; i < 4; ++i) {
        sendOneAfterAnother(client, origin + "/event");
    }
    // Varies the moment of the exit against the answers' arrival.
    volatile long sink = 0;
    for (long i = 0; i < spin; ++i) {
        sink = i;
    }
    (void)sink;
    if (mode == "exit") {
        std::exit(0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "run") {
        return sendAndEnd(argv[2], argv[3], std::atol(argv[4]));
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string port = std::to_string(closedPort());
    int started = 0;
    int running = 0;
    int failed = 0;
    while (started < runs || running > 0) {
        if (started < runs && running < 4) {
            const std::string mode = started % 2 ? "exit" : "return";
            const std::string spin = std::to_string((started * 7919L) % 50000);
            std::vector<char*> args{argv[0],
                                    const_cast<char*>("run"),
                                    const_cast<char*>(mode.c_str()),
                                    const_cast<char*>(port.c_str()),
                                    const_cast<char*>(spin.c_str()),
                                    nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, argv[0], nullptr, nullptr, args.data(), environ) != 0) {
                std::perror("pf_net_exit_probe: cannot start a run");
                return 2;
            }
            ++started;
            ++running;
            continue;
        }
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid < 0) {
            std::perror("pf_net_exit_probe: wait");
            return 2;
        }
        --running;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failed;
            std::fprintf(stderr, "pf_net_exit_probe: a run ended with %s %d\n",
                         WIFSIGNALED(status) ? "signal" : "status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        }
    }
    std::fprintf(stderr, "pf_net_exit_probe: %d of %d runs failed\n", failed, runs);
    return failed == 0 ? 0 : 1;
}
