// Loads remote images: fetch (through the fetcher seam), decode under pixel limits, resize,
// process, cache in memory, and show the result in an image view.
//
// A load into a view shows, through the view's displayLoadedImage hook and always on the main
// loop: the placeholder at the start (without one the view keeps what it shows), then the
// loaded image or, on failure, the failure image. A memory-cache hit shows the image at once
// and skips the placeholder. One load per view is active: a new load cancels the previous one,
// and a result that still arrives for an older load (by the view's generation) is dropped. A
// view released before its load ends (a closed screen's) cancels it, on the main loop.
// Progress with a total of 0 or less is ignored; otherwise the completed count is clamped to
// [0, total]. The completion gets the image or the error; a cancelled load calls nothing.
//
// Loads of one address while one is in flight share its fetch, however many views show the
// image, and loads of the same request (same cache key) share its decoding too; the fetch is
// cancelled only when every load that shares it is, and not at once (see below). A request that
// ignores the local cache fetches on its own.
//
// Decoding runs on the decode executor, off the main loop, so that screens keep drawing while
// a large picture decodes; the resize and the processing steps then run on the main loop. A
// large image is decoded at a reduced size (ImageDecodeTarget): for the request's resize, and
// otherwise at no more than about the screen's size in pixels, since nothing shows it larger.
//
// A picture is downloaded with a bound of its own, from the decoding's pixel limit (4 bytes a
// pixel and a megabyte more), in place of the HTTP client's general one, so that every picture
// within the pixel limit arrives; a request that sets its own bound keeps it. A load that fails
// writes one warning naming the address and the reason (once for each address and error, however
// often it is loaded again), whether or not the framework's logs are on.
//
// At most `mostDownloads` downloads run at once, and at most kMostDownloadsToAHost to one host
// (scheme, host and port), as many as the HTTP client runs at once to one host, so that a
// download's request goes to its server as soon as it starts; the loads beyond wait their turn,
// in the order they came, with no transfer and no connection of their own, and a load whose host
// has no place left leaves its turn to those behind it whose host has one. A download whose
// request still waits in the HTTP client (other requests to its host run there) holds its place
// but is not judged below until its request is sent. While a load waits for its turn, a download
// that took less than kStalledBytes in the last kStalled seconds from the sending of its request
// gives its place up to it, when the load could take that place (it is for the same host, or
// every place is taken): one held for room by the budget (below) goes back to the end of the
// line, to start afresh, and one whose server sent so little fails, so that servers that never
// answer or hold their answers delay the others by a few seconds at most.
//
// A picture is asked for as the server keeps it, with no content encoding (pictures are
// compressed already): a held transfer keeps no more than the piece it was offered, and what
// arrives is what is counted.
//
// The picture bytes the pipeline holds at once stay within `byteBudget` (ImageByteBudget). A
// download counts nothing until its answer comes. It then counts the bytes that arrived, or the
// length its answer announced when larger (within its bound), and, once its first bytes give the
// picture's size, the pixels its decoding will hold, so that a download whose bytes are in can
// always be decoded. Once its bytes are in, they count with the pixels their decoding makes, until
// the decoding ends; the sizes one picture is asked for decode one after another, so that its
// pixels count once. A download whose next bytes would pass the budget is held (its transfer
// paused, its timeout standing still) until room is made; the held ones go on as soon as their
// shares fit, the smallest first (those of one size in the order they came). The room a download
// was granted for bytes and pixels that have not arrived is its for a turn of kTurn seconds while
// others are held: when its turn ends before its bytes are in, that room is taken back (it counts
// the bytes it took) and it is held at its next piece, so that a server that announces much and
// sends little delays the others by a few seconds at most. The bytes counted never pass the budget:
// a download whose share is larger than the whole budget fails, and when every download that holds
// bytes is held, each waiting for room the others hold, the one holding the fewest fails (each with
// a message that says so, at the next look at the downloads), so that the others go on.
//
// A load nobody waits for any more (its last view cancelled or released, a row scrolled away) is
// kept for `kKeptWithoutViews` seconds of main-loop time, counted as before, so that a view that
// asks for the same picture meanwhile (a picture moving from one bubble to the next) joins its
// download and its decoding; a decoding that ends meanwhile goes into the memory cache. When that
// time ends with nobody asking, or at once when a load that comes could take its place (or at the
// next look at the downloads, for a load in line), it gives its share back: its download is
// cancelled and its decoding stops at its next row, so that neither an exit nor the pipeline's
// release waits for it. A load that has not started yet is given up at once.
//
// Decoded GIFs carry their bytes as animated data only while the process switch
// `setKeepsAnimatedData(true)` is on.
//
// `shared()` lives in the ServiceContext, with the real fetcher over HttpClient::shared().
// Main thread; fetcher callbacks from other threads are brought to the main loop.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/components/ImageByteBudget.hpp"
#include "platform/components/ImageCache.hpp"
#include "platform/components/ImageFetcher.hpp"
#include "platform/components/ImageLoadingOptions.hpp"
#include "platform/components/ImageRequest.hpp"
#include "platform/components/ImageTask.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/QueueExecutor.hpp"
#include "platform/ui/controls/UIImageView.hpp"

namespace pf {

struct ImageResponse {
    UIImage image;
    bool fromMemoryCache = false;
};

class ImagePipeline {
public:
    using ProgressHandler = std::function<void(std::int64_t completed, std::int64_t total)>;
    using Completion = std::function<void(Result<ImageResponse>)>;

    struct Configuration {
        // None: the real fetcher over HttpClient::shared().
        std::shared_ptr<ImageFetcher> fetcher;
        ImageDecodeLimits decodeLimits;
        std::size_t memoryCacheCostLimit = 64u << 20;
        // Runs the decoding. None: a worker thread of the pipeline's own; when dispatch queues
        // are manual (tests, the virtual-time host) a main-loop turn of its own instead.
        std::shared_ptr<QueueExecutor> decodeExecutor;
        // The most picture bytes held at once, as described above.
        std::size_t byteBudget = 512u << 20;
        // The most downloads at once (at least one), as described above.
        std::size_t mostDownloads = 24;
    };

    // How long a load nobody waits for any more is kept for a view that asks for it again.
    static constexpr double kKeptWithoutViews = 0.75;
    // How long, while other downloads are held for room, a download keeps room it has not filled.
    static constexpr double kTurn = 3;
    // The most downloads at once to one host.
    static constexpr std::size_t kMostDownloadsToAHost = HttpClient::kMostTransfersToAHost;
    // A download that takes less than kStalledBytes in kStalled seconds gives its place up to a
    // load waiting for one.
    static constexpr double kStalled = 5;
    static constexpr std::size_t kStalledBytes = 16u << 10;
    // How often, while loads wait for room or for their turn, the downloads are looked at.
    static constexpr double kWatchEvery = 1;

    static std::shared_ptr<ImagePipeline> shared();
    // The process switch: keep the raw GIF bytes on loaded images (off by default).
    static void setKeepsAnimatedData(bool keep);
    static bool keepsAnimatedData();

    ImagePipeline();
    explicit ImagePipeline(Configuration configuration);
    ~ImagePipeline();

    // The options a load uses when the caller has none of its own.
    ImageLoadingOptions& defaultOptions() { return m_defaultOptions; }
    ImageCache& cache() { return m_cache; }
    const std::shared_ptr<ImageFetcher>& fetcher() const { return m_fetcher; }

    // Loads without a view.
    TaskHandle loadImage(const ImageRequest& request, ProgressHandler progress, Completion completion);
    // Loads into `view` as described above.
    TaskHandle load(const ImageRequest& request, const ImageLoadingOptions& options,
                    const std::shared_ptr<UIImageView>& view, ProgressHandler progress = nullptr,
                    Completion completion = nullptr);
    // The plain URL, with no request settings of its own.
    TaskHandle load(const std::string& url, const ImageLoadingOptions& options,
                    const std::shared_ptr<UIImageView>& view, ProgressHandler progress = nullptr,
                    Completion completion = nullptr);
    // Cancels the view's active load, if any.
    void cancelRequest(const UIImageView& view);

    // The picture bytes counted against the budget now, and the downloads held for room.
    std::size_t bytesHeld() const;
    std::size_t loadsWaiting() const;
    // The downloads under way (held ones included), and the loads waiting for their turn.
    std::size_t downloadsUnderWay() const { return m_downloads; }
    std::size_t loadsQueued() const { return m_queued.size(); }

private:
    struct Target {
        std::weak_ptr<UIImageView> view;
        std::uint64_t generation = 0;
        TaskHandle task;
    };
    struct Load;
    class Waiting;

    // Starts the download of `load`, or puts it in line while there is no place for it.
    void admit(const std::shared_ptr<Load>& load);
    void start(const std::shared_ptr<Load>& load);
    // Its download ended (or was cancelled): the place goes to the next in line.
    void stopFetching(const std::shared_ptr<Load>& load);
    // Starts the loads in line that have a place, in order; with `takeKeptPlaces` (a load that
    // comes, a look at the downloads), also in the places of downloads kept for nobody. Not
    // otherwise, so that the loads of a screen whose views go one after the other do not start
    // in the places of those that went before them.
    void startQueued(bool takeKeptPlaces = false);
    // Whether fewer than kMostDownloadsToAHost downloads run to `origin`.
    bool hostHasPlace(const std::string& origin) const;
    // Whether a download of `load` may start now.
    bool hasPlace(const Load& load) const;
    // Whether `waiting` could start in the place of `running`'s download.
    bool couldTakePlaceOf(const Load& waiting, const Load& running) const;
    // Fails the downloads the budget names as unable to go on (see ImageByteBudget::giveUp).
    // False when the pipeline was released meanwhile.
    bool giveUpForRoom();
    // Looks at the downloads every kWatchEvery seconds while loads wait for room or their turn.
    void watchContention();
    void watch();
    // A download that took too little in kStalled seconds gives its place to a load in line.
    void givePlaceUp(const std::shared_ptr<Load>& load);
    void fail(const std::shared_ptr<Load>& load, const Error& error);
    // Counts what `load` holds now against the budget, in place of what it held before, once
    // its bytes are in (until then, its download counts them as they arrive).
    void recount(const std::shared_ptr<Load>& load);
    // Decodes `request` from the load's bytes, after the decoding running now, if any.
    void decode(const std::shared_ptr<Load>& load, const ImageRequest& request);
    // Starts the next decoding the load waits for.
    void decodeNext(const std::shared_ptr<Load>& load);
    void complete(const std::shared_ptr<Load>& load, const std::string& key, const Result<UIImage>& decoded);
    void leave(const std::shared_ptr<Load>& load, const ImageTask* task);
    // `load` has nobody waiting for it: it is kept for a while, or given up when nothing of it
    // would be of use to a view that asks again.
    void keepOrForget(const std::shared_ptr<Load>& load);
    void forget(const std::shared_ptr<Load>& load);
    Result<UIImage> process(const ImageRequest& request, UIImage decoded) const;
    void finish(const TaskHandle& task, Result<ImageResponse> result, const Completion& completion);
    Target& target(const std::shared_ptr<UIImageView>& view);
    // Writes the warning for a load of `url` that failed, once for each address and error.
    void reportFailure(const std::string& url, const Error& error);

    std::shared_ptr<ImageFetcher> m_fetcher;
    ImageDecodeLimits m_decodeLimits;
    std::shared_ptr<QueueExecutor> m_decodeExecutor;
    ImageCache m_cache;
    ImageLoadingOptions m_defaultOptions;
    std::unordered_map<const UIImageView*, Target> m_targets;
    // The loads in flight, by address (or a key of their own).
    std::unordered_map<std::string, std::shared_ptr<Load>> m_loads;
    std::uint64_t m_unsharedLoads = 0;
    // Shared with the downloads, which ask it from the transport's thread.
    std::shared_ptr<ImageByteBudget> m_budget;
    // The downloads under way, and the loads waiting for their turn, in order.
    std::size_t m_mostDownloads;
    std::size_t m_downloads = 0;
    std::unordered_map<std::string, std::size_t> m_downloadsTo;
    std::deque<std::shared_ptr<Load>> m_queued;
    bool m_startingQueued = false;
    Cancellable m_watch;
    std::unordered_set<std::string> m_reportedFailures;
    // Handed weakly to callbacks so that they do nothing once the pipeline is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace pf
