// Loads remote images: fetch (through the fetcher seam), decode under pixel limits, resize,
// process, cache in memory, and show the result in an image view.
//
// A load into a view shows, through the view's displayLoadedImage hook and always on the main
// loop: the placeholder at the start (without one the view keeps what it shows), then the
// loaded image or, on failure, the failure image. A memory-cache hit shows the image at once
// and skips the placeholder. One load per view is active: a new load cancels the previous one,
// and a result that still arrives for an older load (by the view's generation) is dropped. A
// picture given to the view (UIImageView::setImage) cancels its load at once, so that nothing of
// it is shown afterwards. A view released before its load ends (a closed screen's) cancels it,
// on the main loop.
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
// The downloads are scheduled by ImageDownloadScheduler (read its header first): at most
// `mostDownloads` at once and HttpClient::kMostTransfersToAHost to one host, in the order they
// came; a download whose server sends too little while others wait fails (when the fetcher
// reports what arrives: ImageFetcher::reportsArrivals); the bytes held stay within `byteBudget`
// (ImageByteBudget), a download that cannot go on for room, or keeps a place others wait for while
// it is held, goes back to wait for it, and a picture fails for the budget only when it alone
// needs more than the budget. Through a fetcher that does not report what arrives, a download is
// counted only once its bytes are in: what its transport holds meanwhile counts against nothing.
//
// What a load counts: nothing until its answer comes; then the bytes its transfer holds (what
// arrived, or the length its answer announced when larger, within its bound), and, once its first
// bytes give the picture's size and layout, what its decoding will hold for the size it is asked
// at (planImageDecode: the pixels it is decoded to, the whole picture only where it is read
// whole, the rows and coefficients its decoder keeps), so that a download whose bytes are in can
// always be decoded. Once its bytes are in, they count with what their decoding holds, until the
// decoding ends; the sizes one picture is asked for decode one after another, counted at the
// largest still to decode. Every one of these changes is asked of the budget: a download
// whose next bytes would pass it is held (its transfer paused, its timeout and its stall clock
// standing still), and a download whose bytes are in waits for the room of its pixels before it
// decodes.
//
// A picture is asked for as the server keeps it, with no content encoding (pictures are
// compressed already): a held transfer keeps no more than the piece it was offered, and what
// arrives is what is counted.
//
// A download the scheduler sends back keeping its bytes (ImageDownloadScheduler::Step::keep) is
// ended keeping what arrived (ImageFetchOperation::cancelKeeping), and its next download goes on
// from there, when the answer said its server takes byte ranges ("Accept-Ranges: bytes") and gave
// a strong validator (an ETag, or a Last-Modified when it gave no ETag) and the bytes kept hold
// the picture's size: it asks for "Range: bytes=N-" with "If-Range: <validator>". A 206 whose
// Content-Range begins at N is joined to what was kept; a 200 (the server does not resume, or
// the picture changed) is the whole picture, and what was kept is dropped, so that a picture is
// never made of two; a 206 of another part fails the picture. Until then what was kept is held,
// and counted on the load's account, in a buffer the whole picture fits in when its answer told
// its length (so that the rest joins it there), else in one of its length; while a download goes
// on from it, it counts beside the download's own bytes, with the buffer the two are joined in
// when the kept bytes' own cannot take the rest. A send-back that does not keep drops the bytes,
// what was kept before included.
//
// A load nobody waits for any more (its last view cancelled or released, a row scrolled away) is
// kept for `kKeptWithoutViews` seconds of main-loop time, counted as before, so that a view that
// asks for the same picture meanwhile (a picture moving from one bubble to the next) joins its
// download and its decoding; a decoding that ends meanwhile goes into the memory cache. When that
// time ends with nobody asking, or sooner when the scheduler wants its place or its room, it gives
// its share back: its download is cancelled and its decoding stops at its next row, so that
// neither an exit nor the pipeline's release waits for it. A load that has not started yet is
// given up at once.
//
// Decoded GIFs carry their bytes as animated data only while the process switch
// `setKeepsAnimatedData(true)` is on.
//
// `shared()` lives in the ServiceContext, with the real fetcher over HttpClient::shared().
// Main thread; fetcher callbacks from other threads are brought to the main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/components/ImageCache.hpp"
#include "platform/components/ImageDownloadScheduler.hpp"
#include "platform/components/ImageFetcher.hpp"
#include "platform/components/ImageLoadingOptions.hpp"
#include "platform/components/ImageRequest.hpp"
#include "platform/components/ImageTask.hpp"
#include "platform/gfx/UIImage.hpp"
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
    // The scheduler's times, as the pipeline's.
    static constexpr double kTurn = ImageDownloadScheduler::kTurn;
    static constexpr double kStalled = ImageDownloadScheduler::kStalled;
    static constexpr std::size_t kStalledBytes = ImageDownloadScheduler::kStalledBytes;
    static constexpr double kWatchEvery = ImageDownloadScheduler::kWatchEvery;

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

    // The picture bytes counted against the budget now, and the loads held for room (downloads,
    // and pictures in waiting for the room to decode).
    std::size_t bytesHeld() const;
    std::size_t loadsWaiting() const;
    // The downloads under way (held ones included), and the loads waiting for their turn (those
    // sent back for room among them).
    std::size_t downloadsUnderWay() const { return m_scheduler.downloads(); }
    std::size_t loadsQueued() const { return m_scheduler.waitingForTurn(); }

private:
    struct Target {
        std::weak_ptr<UIImageView> view;
        std::uint64_t generation = 0;
        TaskHandle task;
    };
    struct Load;
    class Waiting;

    // Carries out the scheduler's steps, in order, until the pipeline is released.
    void carryOut(const ImageDownloadScheduler::Steps& steps);
    // Starts the download of `load` on its account.
    void start(const std::shared_ptr<Load>& load);
    // Ends its download: it waits for room to start again. With `keep`, what its download took
    // is kept (its answer tells it a moment after, keepWhatArrived) for the next download to go on
    // from; otherwise what it holds is dropped, what was kept before too.
    void sendBack(const std::shared_ptr<Load>& load, bool keep);
    // Takes what a download given up keeping its bytes kept (the answer cut short), and starts the
    // next download if it waited for it.
    void keepWhatArrived(const std::shared_ptr<Load>& load, Result<HttpResponse> answer);
    // Looks at the downloads every kWatchEvery seconds while the scheduler wants it.
    void watchWhileWanted();
    void fail(const std::shared_ptr<Load>& load, const Error& error);
    // Asks the budget for what `load` holds once its bytes are in, with the pixels of the
    // decoding it waits for (until then, its download counts its bytes as they arrive); a load
    // held for that room decodes once it is granted.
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
    // The loads the scheduler knows, by its ids.
    ImageDownloadScheduler m_scheduler;
    std::unordered_map<ImageDownloadScheduler::Id, std::shared_ptr<Load>> m_byId;
    ImageDownloadScheduler::Id m_lastId = 0;
    Cancellable m_watch;
    // The views' entries are looked through for those gone once they double.
    std::size_t m_targetsSwept = 0;
    std::unordered_set<std::string> m_reportedFailures;
    // Handed weakly to callbacks so that they do nothing once the pipeline is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace pf
