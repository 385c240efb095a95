// New TLS connections to an https server on 127.0.0.1, over growing N connections in a row, each
// made afresh (no connection kept), its peer verified against the system's trusted certificates
// with the server's own authority added (its certificates are made at run time):
// - LibcurlOwnCache: libcurl alone, with its own cache of the certificates in effect (a bundle
//   and no folder, as that cache needs): what a handshake costs;
// - SharedTrustStore: its peer verified against the store read once (TrustStore, with the
//   system's folder too), as the framework's transport verifies it, each connection checking the
//   files for a change (two stat() calls and a read of the inotify queue that watches them) and
//   finding none, so that they are read once in all: held to at most 1.5 times the CPU time of
//   libcurl alone;
// - LibcurlReadsFiles: the bundle and the system's folder given to libcurl, as the transport gave
//   them before, so that libcurl reads and parses the whole bundle for each connection: for
//   comparison.
// Each connection is made by a new easy handle through one multi handle, as the transport makes
// them.
// The times are the CPU times of the thread making the connections.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "bench/common/LinearReporter.hpp"
#include "platform/net/TrustStore.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace {

std::size_t ignoreAnswer(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The server, and the system's bundle with the server's own authority added, in a file of its
// own; the system's folder.
struct Setting {
    pf::test::LoopbackTlsServer server;
    std::string bundle;
    std::string folder;

    Setting() {
        std::string systemBundle;
        if (CURL* easy = curl_easy_init()) {
            char* path = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &path) == CURLE_OK && path) {
                systemBundle = path;
            }
            path = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &path) == CURLE_OK && path) {
                folder = path;
            }
            curl_easy_cleanup(easy);
        }
        std::ostringstream certificates;
        certificates << std::ifstream(systemBundle).rdbuf();
        bundle = (std::filesystem::temp_directory_path() /
                  ("merrow-tls-bench-" + std::to_string(::getpid()) + ".pem"))
                     .string();
        pf::test::writeTextFile(bundle, certificates.str() + server.rootPem());
    }
    ~Setting() { std::filesystem::remove(bundle); }
};

Setting& setting() {
    static Setting made;
    return made;
}

// One request on a new connection, through `multi` as the transport sends its requests; false
// when it failed.
bool request(CURLM* multi, CURL* easy, const std::string& url) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ignoreAnswer);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_multi_add_handle(multi, easy);
    int running = 1;
    while (running > 0) {
        curl_multi_perform(multi, &running);
        if (running > 0) {
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
    CURLcode code = CURLE_RECV_ERROR;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            code = message->data.result;
        }
    }
    curl_multi_remove_handle(multi, easy);
    return code == CURLE_OK;
}

// N new connections, each by a new easy handle that `configure` sets up, through one multi
// handle (which keeps libcurl's own cache of certificates, when it has one).
void connections(benchmark::State& state, const std::function<bool(CURL*)>& configure) {
    const auto count = state.range(0);
    const std::string url = setting().server.url("/");
    CURLM* multi = curl_multi_init();
    const auto connect = [&] {
        CURL* easy = curl_easy_init();
        const bool made = configure(easy) && request(multi, easy, url);
        curl_easy_cleanup(easy);
        return made;
    };
    if (!connect()) {  // the first connection reads what is read once
        state.SkipWithError("the connection failed");
    }
    for (auto _ : state) {
        for (std::int64_t i = 0; i < count; ++i) {
            if (!connect()) {
                state.SkipWithError("the connection failed");
                break;
            }
        }
    }
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}

void BM_NewTlsConnections_LibcurlOwnCache(benchmark::State& state) {
    connections(state, [](CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, setting().bundle.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        return true;
    });
}

void BM_NewTlsConnections_SharedTrustStore(benchmark::State& state) {
    pf::TrustStore store(setting().bundle, setting().folder);
    connections(state, [&store](CURL* easy) { return store.useFor(easy); });
    if (store.reads() != 1) {
        state.SkipWithError("the certificates were read more than once");
    }
}

void BM_NewTlsConnections_LibcurlReadsFiles(benchmark::State& state) {
    connections(state, [](CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, setting().bundle.c_str());
        if (!setting().folder.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAPATH, setting().folder.c_str());
        }
        return true;
    });
}

void overGrowingConnections(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(4)
        ->Arg(8)
        ->Arg(16)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->Complexity(benchmark::oN);
}

BENCHMARK(BM_NewTlsConnections_LibcurlOwnCache)->Apply(overGrowingConnections);
BENCHMARK(BM_NewTlsConnections_SharedTrustStore)->Apply(overGrowingConnections);
// Slow (the whole bundle read for each connection): fewer and shorter runs.
BENCHMARK(BM_NewTlsConnections_LibcurlReadsFiles)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::LinearReporter reporter;
    reporter.boundAgainst("BM_NewTlsConnections_SharedTrustStore", "BM_NewTlsConnections_LibcurlOwnCache",
                          1.5);
    return bench::runJudged(reporter);
}
