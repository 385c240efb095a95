// The process's peak resident memory while the image pipeline downloads large pictures at full
// speed through the real HTTP client: 24 pictures of 150 MB each (a valid 1 × 1 PNG followed by
// data after its end, which the decoder never reads), six from each of four servers on
// 127.0.0.1, sent with their length or chunked without one. The pipeline's byte budget (512 MiB)
// bounds the picture bytes counted at once; what the process holds beyond that count (the
// transfers' buffers as they grow, memory freed and not given back to the system, the copies a
// body is handed over in) shows here and nowhere else. Each run reports the peak's rise over the
// resident memory before the downloads began (peak_rise_mib), and fails when it passes the
// budget and 64 MiB, or when a picture does not load.
//
// Beside them, twelve photos of 6000 × 4000 (24 megapixels, JPEGs as a camera writes them), three
// from each of the four servers, under the default budget and under 64 MB: each is counted at
// what its decoding holds for the size it is decoded to (near the screen's size, a quarter of
// each side), not at its whole 96 MB. Each run reports the most the pipeline counted at once
// (most_counted_mib) beside the peak's rise, and fails when a photo does not load, or when the
// process rose by more than that count, the memory cache's limit (decoded photos are kept there
// once their count ends) and 64 MiB: what is counted is what is held.
//
// The peak is the kernel's high-water mark of the process's resident memory (VmHWM, which
// ru_maxrss also reads), reset before each run, so that each run measures its own; the servers,
// the client and the pipeline are made before it is reset. The program runs only these
// benchmarks, so that no other work of the process counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/LinearReporter.hpp"
#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace {

constexpr std::size_t kPictureBytes = 150'000'000;
constexpr int kServers = 4;
constexpr int kPicturesAServer = 6;
// What the process may hold beyond the budget while pictures download.
constexpr std::size_t kAboveBudget = 64u << 20;
// The most bytes a server writes at once.
constexpr std::size_t kWriteBytes = 256u << 10;

enum class Sending { withLength, chunked };

// A field of /proc/self/status, in bytes; none when it cannot be read.
std::optional<std::uint64_t> statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) {
            return std::stoull(line.substr(field.size() + 1)) * 1024;
        }
    }
    return std::nullopt;
}

// Sets the process's high-water mark of resident memory to what it holds now.
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

// Serves /p.png: the picture, then zeros up to kPictureBytes, written as fast as the client takes
// them, from one shared block so that the server itself holds next to nothing.
class LargePictureServer {
public:
    LargePictureServer(const std::string& png, Sending sending) : m_png(png), m_zeros(kWriteBytes, '\0') {
        m_server.server().new_task_queue = [] { return new httplib::ThreadPool(kPicturesAServer + 2); };
        // A download the pipeline holds for room takes nothing for as long as it waits, as a
        // server that waits for its client minutes allows.
        m_server.server().set_write_timeout(600, 0);
        m_server.server().Get("/p.png", [this, sending](const httplib::Request&, httplib::Response& res) {
            if (sending == Sending::withLength) {
                res.set_content_provider(kPictureBytes, "image/png",
                                         [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             return write(offset, sink);
                                         });
            } else {
                res.set_chunked_content_provider("image/png",
                                                 [this](std::size_t offset, httplib::DataSink& sink) {
                                                     if (offset >= kPictureBytes) {
                                                         sink.done();
                                                         return true;
                                                     }
                                                     return write(offset, sink);
                                                 });
            }
        });
        m_server.start();
    }

    std::string url(int picture) const { return m_server.baseUrl() + "/p.png?n=" + std::to_string(picture); }

private:
    bool write(std::size_t offset, httplib::DataSink& sink) const {
        if (offset < m_png.size()) {
            return sink.write(m_png.data() + offset, m_png.size() - offset);
        }
        return sink.write(m_zeros.data(), std::min(kWriteBytes, kPictureBytes - offset));
    }

    const std::string m_png;
    const std::string m_zeros;
    pf::test::LoopbackServer m_server;
};

// What one run of a benchmark saw: every picture loaded at once through a pipeline and a client
// of its own, the clock run until each ended (within 600 s).
struct PictureRun {
    // Whether the process's resident memory could be read.
    bool measured = false;
    bool ended = false;
    std::vector<std::string> failures;
    // The rise of the process's peak resident memory, and the most the pipeline counted at once.
    std::uint64_t rise = 0;
    std::size_t mostCounted = 0;
};

PictureRun loadPictures(pf::VirtualClock& clock, std::size_t budget, const std::vector<std::string>& urls) {
    PictureRun run;
    auto client = std::make_shared<pf::HttpClient>();
    client->setPolicy({.allowInsecureLoopback = true});
    pf::ImagePipeline::Configuration configuration;
    configuration.fetcher = std::make_shared<pf::HttpImageFetcher>(client);
    configuration.byteBudget = budget;
    auto pipeline = std::make_shared<pf::ImagePipeline>(configuration);
    const auto start = statusBytes("VmRSS");
    if (!start || !resetPeak()) {
        return run;
    }
    run.measured = true;
    std::size_t loaded = 0;
    std::vector<pf::TaskHandle> tasks;
    for (const std::string& url : urls) {
        tasks.push_back(pipeline->loadImage(
            pf::ImageRequest::fromUrl(url), nullptr, [&](pf::Result<pf::ImageResponse> response) {
                if (response) {
                    ++loaded;
                } else {
                    run.failures.push_back(response.error().localizedDescription);
                }
            }));
    }
    run.ended = clock.runUntil(
        [&] {
            run.mostCounted = std::max(run.mostCounted, pipeline->bytesHeld());
            return loaded + run.failures.size() == urls.size();
        },
        600);
    const std::uint64_t peak = statusBytes("VmHWM").value_or(0);
    run.rise = peak > *start ? peak - *start : 0;
    tasks.clear();
    pipeline.reset();
    client.reset();
    clock.runUntilIdle();
    return run;
}

// Ends the benchmark with an error when `run` could not be measured, did not end or failed a
// picture; true when it did none of these.
bool ranWhole(benchmark::State& state, const PictureRun& run, const std::string& what) {
    if (!run.measured) {
        state.SkipWithError("the process's resident memory cannot be read");
    } else if (!run.ended) {
        state.SkipWithError(("the " + what + "s did not all end within 600 s").c_str());
    } else if (!run.failures.empty()) {
        state.SkipWithError(("a " + what + " failed: " + run.failures.front()).c_str());
    }
    return run.measured && run.ended && run.failures.empty();
}

void downloadLargePictures(benchmark::State& state, Sending sending) {
    const std::string png = pf::test::solidPng(1, 1);
    const std::size_t budget = pf::ImagePipeline::Configuration{}.byteBudget;
    for (auto _ : state) {
        pf::VirtualClock clock;
        std::vector<std::unique_ptr<LargePictureServer>> servers;
        for (int s = 0; s < kServers; ++s) {
            servers.push_back(std::make_unique<LargePictureServer>(png, sending));
        }
        std::vector<std::string> urls;
        for (int n = 0; n < kPicturesAServer; ++n) {
            for (const auto& server : servers) {
                urls.push_back(server->url(n));
            }
        }
        const PictureRun run = loadPictures(clock, budget, urls);
        state.counters["peak_rise_mib"] = static_cast<double>(run.rise) / (1u << 20);
        servers.clear();
        pf::ServiceContext::current().reset();
        if (!ranWhole(state, run, "picture")) {
            break;
        }
        if (run.rise > budget + kAboveBudget) {
            state.SkipWithError(("the peak resident memory rose by " + std::to_string(run.rise >> 20) +
                                 " MiB, more than the picture budget and 64 MiB")
                                    .c_str());
            break;
        }
    }
}

// Serves /photo.jpg: the photo, with its length.
class PhotoServer {
public:
    explicit PhotoServer(const std::string& photo) : m_photo(photo) {
        m_server.server().new_task_queue = [] { return new httplib::ThreadPool(kPicturesAServer + 2); };
        m_server.server().set_write_timeout(600, 0);
        m_server.server().Get("/photo.jpg", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_photo, "image/jpeg");
        });
        m_server.start();
    }

    std::string url(int photo) const { return m_server.baseUrl() + "/photo.jpg?n=" + std::to_string(photo); }

private:
    const std::string& m_photo;
    pf::test::LoopbackServer m_server;
};

constexpr int kPhotosAServer = 3;

void downloadPhotos(benchmark::State& state, std::size_t budget) {
    const std::string photo = pf::test::baselineJpeg(6000, 4000, 75);
    const std::size_t cacheLimit = pf::ImagePipeline::Configuration{}.memoryCacheCostLimit;
    for (auto _ : state) {
        pf::VirtualClock clock;
        std::vector<std::unique_ptr<PhotoServer>> servers;
        for (int s = 0; s < kServers; ++s) {
            servers.push_back(std::make_unique<PhotoServer>(photo));
        }
        std::vector<std::string> urls;
        for (int n = 0; n < kPhotosAServer; ++n) {
            for (const auto& server : servers) {
                urls.push_back(server->url(n));
            }
        }
        const PictureRun run = loadPictures(clock, budget, urls);
        state.counters["peak_rise_mib"] = static_cast<double>(run.rise) / (1u << 20);
        state.counters["most_counted_mib"] = static_cast<double>(run.mostCounted) / (1u << 20);
        servers.clear();
        pf::ServiceContext::current().reset();
        if (!ranWhole(state, run, "photo")) {
            break;
        }
        if (run.rise > run.mostCounted + cacheLimit + kAboveBudget) {
            state.SkipWithError(("the peak resident memory rose by " + std::to_string(run.rise >> 20) +
                                 " MiB, more than the " + std::to_string(run.mostCounted >> 20) +
                                 " MiB counted, the memory cache and 64 MiB")
                                    .c_str());
            break;
        }
    }
}

void BM_TwelvePhotosOf24Megapixels(benchmark::State& state) {
    downloadPhotos(state, pf::ImagePipeline::Configuration{}.byteBudget);
}
void BM_TwelvePhotosOf24MegapixelsUnder64MB(benchmark::State& state) {
    downloadPhotos(state, 64u << 20);
}
BENCHMARK(BM_TwelvePhotosOf24Megapixels)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TwelvePhotosOf24MegapixelsUnder64MB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TwentyFourPicturesOf150MBWithTheirLength(benchmark::State& state) {
    downloadLargePictures(state, Sending::withLength);
}
void BM_TwentyFourPicturesOf150MBChunked(benchmark::State& state) {
    downloadLargePictures(state, Sending::chunked);
}
BENCHMARK(BM_TwentyFourPicturesOf150MBWithTheirLength)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_TwentyFourPicturesOf150MBChunked)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// Runs on every core the process may use (unlike the timing benchmarks, which keep to one): the
// servers, the transport and the pipeline work side by side, as they do in a host.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::LinearReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judge();
    benchmark::Shutdown();
    return reporter.passed() ? 0 : 1;
}
