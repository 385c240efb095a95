#include "platform/components/ImagePipeline.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <source_location>
#include <unordered_set>

#include "platform/components/DecodeWorker.hpp"
#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImageProcessor.hpp"
#include "platform/gfx/ImageDecodePlan.hpp"
#include "platform/gfx/ImageSizeReader.hpp"
#include "platform/net/CertificateProblem.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/values/Url.hpp"

namespace pf {

namespace {

struct ImagePipelineSwitches {
    bool keepAnimatedData = false;
};

// How much of a download arrived, written by the transport's thread and reported on the main
// loop; `posted` while a report is on its way.
struct ArrivedSoFar {
    std::atomic<std::int64_t> completed{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> posted{false};
};

}  // namespace

std::shared_ptr<ImagePipeline> ImagePipeline::shared() {
    return ServiceContext::current().get<ImagePipeline>();
}

void ImagePipeline::setKeepsAnimatedData(bool keep) {
    ServiceContext::current().get<ImagePipelineSwitches>()->keepAnimatedData = keep;
}

bool ImagePipeline::keepsAnimatedData() {
    return ServiceContext::current().get<ImagePipelineSwitches>()->keepAnimatedData;
}

// One fetch, shared by the tasks that wait for its address, and the decodings of its bytes:
// one per cache key asked for (the same address may be wanted at several sizes).
struct ImagePipeline::Load {
    struct Waiter {
        TaskHandle task;
        ProgressHandler progress;
        Completion completion;
    };
    std::string key;
    HttpRequest urlRequest;
    std::vector<Waiter> waiters;
    std::shared_ptr<ImageFetchOperation> fetch;
    // Once fetched.
    std::shared_ptr<const std::string> bytes;
    // The decodings asked for and not ended, by cache key, with the request each was asked for.
    // They run one after another (the one running is `decodingNow`), so that the picture's
    // pixels are held, and counted, once however many sizes it is shown at.
    std::map<std::string, ImageRequest> decoding;
    std::optional<std::string> decodingNow;
    // Read by the decoding jobs: a load nobody waits for any more is not decoded, and its
    // decoding under way stops at its next row.
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
    // Its id with the scheduler.
    ImageDownloadScheduler::Id id = 0;
    // While its download is in flight; its downloads started, so that the answer of one given
    // up is told from the next one's.
    bool fetching = false;
    std::uint64_t fetches = 0;
    // Once its bytes are in: whether the budget counts the pixels of the decoding it waits for.
    bool room = false;
    // The arrival of its download now, which its account resumes when room is granted.
    std::shared_ptr<std::weak_ptr<HttpArrival>> arrival = std::make_shared<std::weak_ptr<HttpArrival>>();
    // What its downloads sent back keeping their bytes took of the picture, to go on from: the
    // bytes, and the validator of the answer they came in, which the next request resumes with
    // (If-Range). Held, and counted on its account, until a download resumes or drops them.
    struct Kept {
        std::string bytes;
        std::string validator;
    };
    std::optional<Kept> partial;
    // While the answer of a download given up keeping its bytes is on its way: that download's
    // number; and whether the next download waits for it to start.
    std::optional<std::uint64_t> keptFrom;
    bool startsWhenKept = false;
    // While nobody waits for it: the end of the time it is kept for a view that asks again.
    Cancellable kept;
};

// A task's hold on a shared load: cancelling the task leaves the load, and the last task to
// leave cancels the fetch.
class ImagePipeline::Waiting : public ImageFetchOperation {
public:
    Waiting(ImagePipeline* pipeline, std::weak_ptr<bool> alive, std::weak_ptr<Load> load,
            const ImageTask* task)
        : m_pipeline(pipeline), m_alive(std::move(alive)), m_load(std::move(load)), m_task(task) {}

    void cancel() override {
        auto load = m_load.lock();
        if (load && m_alive.lock()) {
            m_pipeline->leave(load, m_task);
        }
    }

private:
    ImagePipeline* m_pipeline;
    std::weak_ptr<bool> m_alive;
    std::weak_ptr<Load> m_load;
    const ImageTask* m_task;
};

namespace {

// The size a load decodes for: the request's resize, else about the screen (in any rotation),
// so that a picture larger than anything that can show it is not held at full size.
ImageDecodeTarget decodeTarget(const ImageRequest& request) {
    if (const auto& resize = request.resize()) {
        return {resize->pixelSize, resize->contentMode == UIViewContentMode::scaleAspectFill};
    }
    const Size screen = UIScreen::main().bounds().size;
    const double side = std::max(screen.width, screen.height) * UIScreen::main().scale();
    return {{side, side}, false};
}

// The most bytes a picture is downloaded with: what the largest picture the decoding takes
// holds once decoded (4 bytes a pixel), and a megabyte more for what a file carries besides its
// pixels, so that every picture within the pixel limit can arrive.
std::size_t downloadLimit(const ImageDecodeLimits& limits) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::size_t>::max() / 2;
    const std::uint64_t bytes = std::min(limits.maxPixels, kMost / 8) * 4 + (1u << 20);
    return static_cast<std::size_t>(bytes);
}

// The bytes `pixels` hold decoded, 4 a pixel, within the pixel limit.
std::size_t pixelBytes(std::uint64_t pixels, const ImageDecodeLimits& limits) {
    return static_cast<std::size_t>(
        std::min({pixels, limits.maxPixels, std::uint64_t{std::numeric_limits<std::size_t>::max() / 8}}) * 4);
}

// What decoding a picture whose header reads `size` and `layout` holds besides its bytes, for
// the largest of the sizes it is decoded for one after another (ImageDecodePlan: the pixels it
// is decoded to, the whole picture where it is read whole, the rows and coefficients its decoder
// keeps). Nothing for what no decoder takes; the limit's worth for a header the size reader
// finds broken, which a decoder may still read; the whole picture's pixels, as far as the limit
// goes, for one above the limits (its decoder refuses it unread) or whose layout is not found.
std::size_t decodedBytesFor(const ImageHeaderSize& size, const ImageHeaderLayout& layout,
                            const std::vector<ImageDecodeTarget>& targets, const ImageDecodeLimits& limits,
                            std::uint64_t fileBytes) {
    switch (size.status) {
        case ImageHeaderSize::Status::found:
            break;
        case ImageHeaderSize::Status::broken:
            return pixelBytes(limits.maxPixels, limits);
        case ImageHeaderSize::Status::incomplete:
        case ImageHeaderSize::Status::notAPicture:
            return 0;
    }
    const bool withinLimits = size.width <= static_cast<std::uint64_t>(std::max(limits.maxDimension, 0)) &&
                              size.height <= static_cast<std::uint64_t>(std::max(limits.maxDimension, 0)) &&
                              size.pixels() <= limits.maxPixels;
    if (!layout.found() || !withinLimits) {
        return pixelBytes(size.pixels(), limits);
    }
    std::uint64_t most =
        targets.empty() ? planImageDecode(layout.layout, std::nullopt, fileBytes).heldBytes : 0;
    for (const auto& target : targets) {
        most = std::max(most, planImageDecode(layout.layout, target, fileBytes).heldBytes);
    }
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(most, std::numeric_limits<std::size_t>::max() / 2));
}

// The same, of a picture whose bytes are all in (a GIF's image carries a copy of them).
std::size_t decodedBytesFor(std::string_view bytes, const std::vector<ImageDecodeTarget>& targets,
                            const ImageDecodeLimits& limits) {
    return decodedBytesFor(readImageHeaderSize(bytes), readImageHeaderLayout(bytes), targets, limits,
                           bytes.size());
}

// The sizes the requests decode for.
template <typename Requests, typename RequestOf>
std::vector<ImageDecodeTarget> decodeTargets(const Requests& requests, RequestOf requestOf) {
    std::vector<ImageDecodeTarget> targets;
    for (const auto& entry : requests) {
        targets.push_back(decodeTarget(requestOf(entry)));
    }
    return targets;
}

// The most of a download's first bytes kept to read its picture's size from: a JPEG may carry
// camera data, a colour profile and more before its frame header. A picture whose size is not
// found within them counts the limit's pixels, and so does one whose layout is not found within
// them (a JPEG whose first scan is that far from its frame header).
constexpr std::size_t kMostHeaderBytes = 1u << 20;

// What a download counts as its bytes arrive: the bytes its transfer holds (those taken, with the
// room of its buffer), or the length announced when larger (within the download's bound), and
// once its header gives its size, the pixels its decoding will hold, so that a download whose
// bytes are in can always be decoded. The header is read piece by piece as it comes, each piece
// once, at a cost in proportion to its length. The buffer the transfer grows ahead of its bytes
// is kept to what the budget holds beside those pixels (mostHolding), so that a picture whose
// bytes and pixels fit the budget is never judged too large for its buffer. The reading is the
// transport thread's alone.
class ArrivingPicture {
public:
    ArrivingPicture(ImageDecodeLimits limits, std::vector<ImageDecodeTarget> targets, std::size_t bound,
                    std::size_t budget)
        : m_limits(std::move(limits)), m_targets(std::move(targets)), m_bound(bound), m_budget(budget) {}

    // `alongside`: the bytes held beside the transfer's own for the picture (what an earlier
    // download kept, which this one goes on from).
    std::size_t share(std::uint64_t taken, std::string_view piece, std::optional<std::uint64_t> length,
                      std::uint64_t holding, std::uint64_t alongside = 0) {
        if (!m_pixelBytes) {
            readSize(taken, piece);
        }
        const std::uint64_t bytes = std::max<std::uint64_t>(
            {taken + piece.size(), holding, std::min<std::uint64_t>(length.value_or(0), m_bound)});
        return static_cast<std::size_t>(std::min<std::uint64_t>(bytes, m_bound) + alongside) +
               m_pixelBytes.value_or(0);
    }

    // Reads the picture's size from the first bytes an earlier download kept, before a download
    // that goes on from them: whether it was found, so that what comes next is never read as the
    // picture's beginning.
    bool readKept(std::string_view kept) {
        if (!m_pixelBytes) {
            readSize(0, kept);
        }
        return knowsSize();
    }

    // What a download without a length asks to start again with, were it sent back holding
    // `bytes`: room for twice those bytes (within its bound and beside its pixels) and its pixels,
    // so that each time it is sent back it has at least twice the bytes of the time before, and
    // its transfers take less than three times the picture's bytes in all.
    std::size_t shareAgain(std::uint64_t bytes) const {
        const std::uint64_t more = std::min<std::uint64_t>({2 * bytes, m_bound, mostHolding()});
        return static_cast<std::size_t>(more) + m_pixelBytes.value_or(0);
    }

    std::uint64_t mostHolding() const {
        const std::size_t pixels = m_pixelBytes.value_or(0);
        return pixels < m_budget ? m_budget - pixels : 0;
    }

    // Whether the picture's size was read (or its pixels are counted at the limit's worth).
    bool knowsSize() const { return m_pixelBytes.has_value(); }

private:
    // The same bytes may be offered again after a hold: only those not read yet are read.
    void readSize(std::uint64_t taken, std::string_view piece) {
        const std::uint64_t read = m_reader.bytesRead();
        if (taken <= read && taken + piece.size() > read) {
            const auto fresh = static_cast<std::size_t>(read - taken);
            m_reader.read(piece.substr(fresh, kMostHeaderBytes - static_cast<std::size_t>(read)));
        }
        const ImageHeaderSize& size = m_reader.size();
        const ImageHeaderLayout& layout = m_reader.layout();
        if (size.status != ImageHeaderSize::Status::incomplete &&
            (!size.found() || layout.status != ImageHeaderSize::Status::incomplete)) {
            // A GIF's copy of its bytes is counted once they are in.
            m_pixelBytes = decodedBytesFor(size, layout, m_targets, m_limits, 0);
        } else if (m_reader.bytesRead() >= kMostHeaderBytes) {
            m_pixelBytes = pixelBytes(m_limits.maxPixels, m_limits);
        }
    }

    const ImageDecodeLimits m_limits;
    // The sizes the picture is decoded for when its bytes are in.
    const std::vector<ImageDecodeTarget> m_targets;
    const std::size_t m_bound;
    const std::size_t m_budget;
    ImageHeaderSizeReader m_reader;
    std::optional<std::size_t> m_pixelBytes;
};

// Whether a header's comma-separated value lists `token`, in any case.
bool listsToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const auto comma = value.find(',');
        const std::string_view item = trimmedHeaderValue(value.substr(0, comma));
        if (item.size() == token.size() &&
            std::equal(item.begin(), item.end(), token.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return true;
        }
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    return false;
}

// The validator that a download cut short may be resumed with (If-Range): its answer's ETag
// when strong, or its Last-Modified when it gives no ETag. None unless the answer said that its
// server takes byte ranges ("Accept-Ranges: bytes"), or when its ETag is weak: a weak one may
// stand for another picture's bytes, which would be joined to these.
std::optional<std::string> resumeValidator(const HttpResponse& answer) {
    const auto ranges = answer.header("Accept-Ranges");
    if (!ranges || !listsToken(*ranges, "bytes")) {
        return std::nullopt;
    }
    if (const auto etag = answer.header("ETag")) {
        const std::string_view tag = trimmedHeaderValue(*etag);
        if (tag.size() < 2 || tag.front() != '"' || tag.back() != '"') {
            return std::nullopt;
        }
        return std::string(tag);
    }
    if (const auto modified = answer.header("Last-Modified");
        modified && !trimmedHeaderValue(*modified).empty()) {
        return std::string(trimmedHeaderValue(*modified));
    }
    return std::nullopt;
}

// Where the part a 206 answer carries begins ("Content-Range: bytes first-last/length"); none
// when its Content-Range does not read so.
std::optional<std::uint64_t> rangeStart(const HttpResponse& answer) {
    const auto range = answer.header("Content-Range");
    if (!range) {
        return std::nullopt;
    }
    std::string_view value = trimmedHeaderValue(*range);
    if (!value.starts_with("bytes ")) {
        return std::nullopt;
    }
    value = trimmedHeaderValue(value.substr(6));
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    const char* end = value.data() + value.size();
    const auto readFirst = std::from_chars(value.data(), end, first);
    if (readFirst.ec != std::errc() || readFirst.ptr == end || *readFirst.ptr != '-') {
        return std::nullopt;
    }
    const auto readLast = std::from_chars(readFirst.ptr + 1, end, last);
    if (readLast.ec != std::errc() || readLast.ptr == end || *readLast.ptr != '/' || last < first) {
        return std::nullopt;
    }
    return first;
}

// The picture's whole length as an answer tells it: a 206's Content-Range total, another's
// Content-Length; none when it does not.
std::optional<std::uint64_t> wholeLength(const HttpResponse& answer) {
    std::string_view value;
    const auto range = answer.header("Content-Range");
    const auto length = answer.header("Content-Length");
    if (answer.status == 206 && range) {
        value = trimmedHeaderValue(*range);
        const auto slash = value.rfind('/');
        value = slash == std::string_view::npos ? std::string_view() : value.substr(slash + 1);
    } else if (answer.status != 206 && length) {
        value = trimmedHeaderValue(*length);
    }
    std::uint64_t whole = 0;
    const auto read = std::from_chars(value.data(), value.data() + value.size(), whole);
    if (value.empty() || read.ec != std::errc() || read.ptr != value.data() + value.size()) {
        return std::nullopt;
    }
    return whole;
}

// Holds kept bytes in a buffer the rest of the picture fits in when its whole length is known
// (within `bound`), so that the rest is joined to them where they are, with no buffer of the two
// made then; otherwise in a buffer of their length, and the rest is joined to them in a new one.
void holdForTheRest(std::string& kept, std::optional<std::uint64_t> whole, std::size_t bound) {
    if (whole && *whole > kept.size() && *whole <= bound) {
        if (kept.capacity() != *whole) {
            // A new string grows from its inline buffer to the size asked.
            std::string room;
            room.reserve(static_cast<std::size_t>(*whole));
            room.append(kept);
            kept.swap(room);
        }
    } else if (kept.capacity() > kept.size()) {
        kept.shrink_to_fit();
    }
}

// `kept` followed by `rest`, in a buffer of their length unless `kept`'s holds them already, so
// that the join holds no more than the one it is counted for.
std::string joined(std::string kept, std::string rest) {
    if (kept.capacity() >= kept.size() + rest.size()) {
        kept.append(rest);
        return kept;
    }
    // A new string grows from its inline buffer to the size asked (reserve() on one that has a
    // buffer of its own may round the growth up to twice that buffer).
    std::string whole;
    whole.reserve(kept.size() + rest.size());
    whole.append(kept);
    kept = std::string();
    whole.append(rest);
    return whole;
}

// Kept by the view a load shows in: released with the view (a closed screen's views are released
// without a cancel), it cancels the load on the main loop, so that nothing is downloaded or
// decoded for a view that is gone. Ended when the view is given a picture, it cancels the load at
// once, so that an answer already on its way to the main loop is not shown either.
class ViewLease : public UIImageView::LoadLease {
public:
    explicit ViewLease(std::weak_ptr<ImageTask> task) : m_task(std::move(task)) {}
    ViewLease(const ViewLease&) = delete;
    ViewLease& operator=(const ViewLease&) = delete;
    ~ViewLease() override {
        auto task = m_task.lock();
        if (task && !task->isCancelled() && !task->isCompleted()) {
            post([task] { task->cancel(); });
        }
    }
    void end() override {
        if (auto task = m_task.lock()) {
            task->cancel();
        }
    }

private:
    std::weak_ptr<ImageTask> m_task;
};

// The most characters of an address a failure's entry shows.
constexpr std::size_t kAddressShown = 2000;

// The failures already written, so that a picture loaded again and again (a list's rows are
// set up anew at every change) is named once. Bounded: when full it starts afresh.
constexpr std::size_t kMostFailuresRemembered = 256;

}  // namespace

ImagePipeline::ImagePipeline() : ImagePipeline(Configuration{}) {}

ImagePipeline::ImagePipeline(Configuration configuration)
    : m_fetcher(configuration.fetcher ? std::move(configuration.fetcher)
                                      : std::make_shared<HttpImageFetcher>()),
      m_decodeLimits(configuration.decodeLimits),
      m_decodeExecutor(configuration.decodeExecutor ? std::move(configuration.decodeExecutor)
                                                    : decodeWorker("image decoding")),
      m_cache(configuration.memoryCacheCostLimit),
      m_scheduler(ImageDownloadScheduler::Limits{configuration.mostDownloads,
                                                 HttpClient::kMostTransfersToAHost, configuration.byteBudget,
                                                 m_fetcher->sharesALink()}) {}

ImagePipeline::~ImagePipeline() {
    for (auto& [view, target] : m_targets) {
        if (target.task) {
            target.task->cancel();
        }
    }
    for (auto& [key, load] : m_loads) {
        load->abandoned->store(true);
        if (load->fetch) {
            load->fetch->cancel();
        }
    }
}

Result<UIImage> ImagePipeline::process(const ImageRequest& request, UIImage image) const {
    if (image.animatedData() && !keepsAnimatedData()) {
        image = UIImage(image.pixels(), image.scale(), image.imageOrientation());
    }
    const auto animated = image.animatedData();
    std::optional<UIImage> current = image;
    if (request.resize()) {
        current = ImageProcessor(current).resize(*request.resize()).image();
    }
    for (const auto& step : request.processors()) {
        if (!current) {
            break;
        }
        current = step.process ? step.process(*current) : current;
    }
    if (!current) {
        return Error{kImagePipelineErrorDomain, 2, "The image could not be processed"};
    }
    if (animated && !current->animatedData()) {
        current = current->withAnimatedData(*animated);
    }
    return *current;
}

void ImagePipeline::reportFailure(const std::string& url, const Error& error) {
    const std::string key = url + '\n' + error.domain + ' ' + std::to_string(error.code);
    if (m_reportedFailures.contains(key)) {
        return;
    }
    if (m_reportedFailures.size() >= kMostFailuresRemembered) {
        m_reportedFailures.clear();
    }
    m_reportedFailures.insert(key);
    // Written whether or not the framework's logs are on, as a picture that fails shows no
    // picture (or only the failure image) and nothing else says why. A certificate that was not
    // accepted is told with its cause and the remedy for it.
    std::string message = "The image at " + addressExcerpt(url, kAddressShown) + " did not load";
    if (error.domain == kNetErrorDomain && error.code == kHttpErrorCertificateNotAccepted) {
        message += ". " + certificateAdvice(error);
    }
    Logger::shared().logUngated(
        LogEntry{LogLevel::Warning, std::move(message), error, {}, std::source_location::current()});
}

void ImagePipeline::finish(const TaskHandle& task, Result<ImageResponse> result,
                           const Completion& completion) {
    if (task->m_cancelled || task->m_completed) {
        return;
    }
    task->m_completed = true;
    task->m_operation.reset();
    if (completion) {
        completion(std::move(result));
    }
}

TaskHandle ImagePipeline::loadImage(const ImageRequest& request, ProgressHandler progress,
                                    Completion completion) {
    auto task = std::make_shared<ImageTask>(request);
    const std::string key = request.cacheKey();
    const bool useCache = request.urlRequest().cachePolicy != CachePolicy::reloadIgnoringLocalCacheData;
    if (useCache) {
        if (auto cached = m_cache.image(key)) {
            std::weak_ptr<bool> alive = m_alive;
            post([this, alive, task, image = *cached, completion] {
                if (alive.lock()) {
                    finish(task, ImageResponse{image, true}, completion);
                }
            });
            return task;
        }
    }
    const std::string loadKey =
        useCache ? request.urlRequest().fullUrl() : "\x01" + std::to_string(++m_unsharedLoads);
    auto& load = m_loads[loadKey];
    const bool joining = load != nullptr;
    if (!joining) {
        load = std::make_shared<Load>();
        load->key = loadKey;
        load->id = ++m_lastId;
        load->urlRequest = request.urlRequest();
        if (!load->urlRequest.bodyLimit) {
            load->urlRequest.bodyLimit = downloadLimit(m_decodeLimits);
        }
        m_byId[load->id] = load;
    }
    load->kept.cancel();
    m_scheduler.setWanted(load->id, true);
    load->waiters.push_back({task, std::move(progress), std::move(completion)});
    task->m_operation = std::make_shared<Waiting>(this, m_alive, load, task.get());
    if (!joining) {
        // Room granted to its account resumes its transfer at once, from the thread that made
        // room, and is told to the scheduler on the main loop.
        std::weak_ptr<bool> alive = m_alive;
        std::weak_ptr<Load> weakLoad = load;
        auto onRoom = [this, alive, weakLoad, arrival = load->arrival] {
            if (auto held = arrival->lock()) {
                held->resume();
            }
            post([this, alive, weakLoad] {
                auto load = weakLoad.lock();
                if (!alive.lock() || !load) {
                    return;
                }
                const auto steps = m_scheduler.granted(load->id);
                if (load->bytes && !load->room) {
                    recount(load);
                }
                if (alive.lock()) {
                    carryOut(steps);
                }
            });
        };
        // Its download goes to its address's origin (its key when the address has none).
        const std::string origin = httpOrigin(load->urlRequest.url).value_or(loadKey);
        carryOut(m_scheduler.add(load->id, origin, std::move(onRoom), load->urlRequest.timeout));
    } else if (load->bytes && !load->decoding.contains(key)) {
        decode(load, request);
    }
    return task;
}

std::size_t ImagePipeline::bytesHeld() const {
    return m_scheduler.budget()->held();
}

std::size_t ImagePipeline::loadsWaiting() const {
    return m_scheduler.budget()->waiting();
}

void ImagePipeline::carryOut(const ImageDownloadScheduler::Steps& steps) {
    const std::weak_ptr<bool> alive = m_alive;
    for (const auto& step : steps) {
        const auto it = m_byId.find(step.id);
        if (it == m_byId.end()) {
            continue;
        }
        const auto load = it->second;
        switch (step.kind) {
            case ImageDownloadScheduler::Step::Kind::start:
                start(load);
                break;
            case ImageDownloadScheduler::Step::Kind::sendBack:
                sendBack(load, step.keep);
                break;
            case ImageDownloadScheduler::Step::Kind::fail:
                fail(load, Error{kImagePipelineErrorDomain, step.code, step.why});
                break;
            case ImageDownloadScheduler::Step::Kind::forget:
                forget(load);
                break;
        }
        // A failure tells the completions, which may release the pipeline.
        if (!alive.lock()) {
            return;
        }
    }
    watchWhileWanted();
}

void ImagePipeline::watchWhileWanted() {
    if (m_watch.isPending() || !m_scheduler.wantsWatch()) {
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_watch = postAfter(kWatchEvery, [this, alive] {
        if (alive.lock()) {
            carryOut(m_scheduler.watch());
        }
    });
}

void ImagePipeline::recount(const std::shared_ptr<Load>& load) {
    const auto account = m_scheduler.account(load->id);
    if (!account || !load->bytes || load->abandoned->load()) {
        return;
    }
    const auto& budget = m_scheduler.budget();
    // The sizes not decoded yet decode one after another: the largest of them is counted.
    const std::size_t pixels =
        load->decoding.empty()
            ? 0
            : decodedBytesFor(*load->bytes,
                              decodeTargets(load->decoding, [](const auto& entry) { return entry.second; }),
                              m_decodeLimits);
    // The bytes as they are held, with whatever room their string keeps.
    const std::size_t wanted = load->bytes->capacity() + pixels;
    if (wanted <= budget->share(account)) {
        budget->lower(account, wanted);
        load->room = true;
    } else {
        load->room = budget->ask(account, wanted);
        if (!load->room) {
            carryOut(m_scheduler.held(load->id));
            return;
        }
    }
    decodeNext(load);
}

void ImagePipeline::sendBack(const std::shared_ptr<Load>& load, bool keep) {
    load->fetching = false;
    load->startsWhenKept = false;
    load->bytes.reset();
    load->room = false;
    if (!keep) {
        load->partial.reset();
        load->keptFrom.reset();
    }
    if (auto fetch = std::move(load->fetch)) {
        if (keep && fetch->cancelKeeping()) {
            load->keptFrom = load->fetches;
        } else {
            fetch->cancel();
        }
    }
}

void ImagePipeline::keepWhatArrived(const std::shared_ptr<Load>& load, Result<HttpResponse> answer) {
    load->keptFrom.reset();
    // Only an answer cut short is kept: an error keeps what was kept before, and an answer that
    // came whole after its download was given up is not this download's any more.
    if (answer && answer->cutShort && !load->abandoned->load()) {
        if (answer->status == 206) {
            // The rest of what was kept: the two go on together. Anything else is dropped.
            if (load->partial && rangeStart(*answer) == load->partial->bytes.size()) {
                load->partial->bytes = joined(std::move(load->partial->bytes), std::move(answer->body));
            } else {
                load->partial.reset();
            }
        } else if (auto validator = resumeValidator(*answer); validator && !answer->body.empty()) {
            load->partial = Load::Kept{std::move(answer->body), std::move(*validator)};
        } else {
            load->partial.reset();
        }
        if (load->partial) {
            holdForTheRest(load->partial->bytes, wholeLength(*answer), *load->urlRequest.bodyLimit);
        }
    }
    if (std::exchange(load->startsWhenKept, false)) {
        start(load);
    }
}

void ImagePipeline::start(const std::shared_ptr<Load>& load) {
    const auto account = m_scheduler.account(load->id);
    load->fetching = true;
    load->bytes.reset();
    load->room = false;
    // A download given up keeping its bytes tells what it kept a moment after: the next one
    // starts from there once it has.
    if (load->keptFrom) {
        load->startsWhenKept = true;
        return;
    }
    const std::uint64_t fetchNumber = ++load->fetches;
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<Load> weakLoad = load;
    const auto current = [alive, weakLoad, fetchNumber]() -> std::shared_ptr<Load> {
        auto load = weakLoad.lock();
        if (!alive.lock() || !load || !load->fetching || load->fetches != fetchNumber) {
            return nullptr;
        }
        return load;
    };
    // Tells the tasks how much of the picture arrived, and the scheduler what it took (on the
    // main loop).
    auto report = [this, current](std::int64_t completed, std::int64_t total) {
        auto load = current();
        if (!load) {
            return;
        }
        m_scheduler.took(load->id, completed, total);
        if (total <= 0) {
            return;
        }
        const auto waiters = load->waiters;
        for (const auto& waiter : waiters) {
            const auto& task = waiter.task;
            if (task->m_cancelled || task->m_completed) {
                continue;
            }
            task->m_totalUnits = total;
            task->m_completedUnits = std::clamp<std::int64_t>(completed, 0, total);
            if (waiter.progress) {
                waiter.progress(task->m_completedUnits, total);
            }
        }
    };
    // The sizes the views waiting for the picture decode it for, as they stand when asked.
    const auto targetsOfWaiters = [](const Load& waiting) {
        return decodeTargets(waiting.waiters,
                             [](const Load::Waiter& waiter) { return waiter.task->request(); });
    };
    auto picture = std::make_shared<ArrivingPicture>(
        m_decodeLimits, targetsOfWaiters(*load), *load->urlRequest.bodyLimit, m_scheduler.budget()->budget());
    // What an earlier download kept is worth going on from only once it holds the picture's size:
    // otherwise it is dropped, and the picture is asked for from its beginning.
    if (load->partial && !picture->readKept(load->partial->bytes)) {
        load->partial.reset();
        picture =
            std::make_shared<ArrivingPicture>(m_decodeLimits, targetsOfWaiters(*load),
                                              *load->urlRequest.bodyLimit, m_scheduler.budget()->budget());
    }
    // The bytes kept, and the memory they are held in: while a download goes on from them, they
    // count beside its own, with the buffer the two are joined in when they cannot take the rest.
    const std::uint64_t keptBytes = load->partial ? load->partial->bytes.size() : 0;
    const std::uint64_t keptHeld = load->partial ? load->partial->bytes.capacity() : 0;
    const auto alongside = [keptBytes, keptHeld](std::uint64_t rest) -> std::uint64_t {
        if (keptBytes == 0) {
            return 0;
        }
        return keptHeld + (keptHeld >= keptBytes + rest ? 0 : keptBytes + rest);
    };
    auto onProgress = [report, keptBytes](std::int64_t completed, std::int64_t total) {
        const auto kept = static_cast<std::int64_t>(keptBytes);
        post([report, completed = completed + kept, total = total > 0 ? total + kept : total] {
            report(completed, total);
        });
    };
    auto arrived = std::make_shared<ArrivedSoFar>();
    HttpRequest request = load->urlRequest;
    // It goes on from what was kept: the server sends the rest when the picture is still the one
    // the kept bytes are of (206), and the whole picture otherwise (200).
    if (load->partial) {
        request.headers.emplace_back("Range", "bytes=" + std::to_string(keptBytes) + "-");
        request.headers.emplace_back("If-Range", load->partial->validator);
    }
    // Pictures gain nothing from a content encoding, and a held transfer then keeps no more than
    // the piece it was offered.
    request.identityEncoding = true;
    // Pictures wait for their own turns at a server, never holding up its other requests.
    request.hostQueue = kPictureHostQueue;
    // Its stall clock starts when its request goes to its server: until then it has no
    // connection to take bytes from. A download whose bytes the fetcher does not report as they
    // arrive is never judged by what it took. A redirect stops the clock again until the next
    // hop is sent, which may wait for its own server's turn.
    if (m_fetcher->reportsArrivals()) {
        auto tell = [this, current](void (ImageDownloadScheduler::*step)(ImageDownloadScheduler::Id)) {
            return [this, current, step] {
                post([this, current, step] {
                    if (auto load = current()) {
                        (m_scheduler.*step)(load->id);
                    }
                });
            };
        };
        request.onSent = tell(&ImageDownloadScheduler::sent);
        request.onRedirected = tell(&ImageDownloadScheduler::redirected);
    }
    // Held for room: its stall clock stops, and room is made where it can be. The scheduler
    // asks the budget whether it is still held, whatever became of the download meanwhile.
    auto onHeld = [this, alive, weakLoad] {
        post([this, alive, weakLoad] {
            auto load = weakLoad.lock();
            if (alive.lock() && load) {
                carryOut(m_scheduler.held(load->id));
            }
        });
    };
    // The download counts what it holds as its bytes arrive, and is held while the budget has
    // no room for them. The pixels join its account with the piece its picture's size is read
    // from, whichever that is: asked for then, they wait in the budget's line, beside its bytes,
    // as they would have with its first piece. The transport asks from its own thread; what
    // arrived is reported on the main loop, one turn at a time however many pieces come
    // meanwhile.
    request.arrival = std::make_shared<HttpArrival>(
        [budget = std::weak_ptr<ImageByteBudget>(m_scheduler.budget()), account, picture, arrived, report,
         onHeld, keptBytes, alongside](std::uint64_t taken, std::string_view piece,
                                       std::optional<std::uint64_t> length, std::uint64_t holding) {
            auto counted = budget.lock();
            const std::uint64_t beside = alongside(taken + piece.size());
            const std::uint64_t firm = std::max<std::uint64_t>(taken + piece.size(), holding) + beside;
            const bool sizeKnown = picture->knowsSize();
            const std::size_t share = picture->share(taken, piece, length, holding, beside);
            const auto waits = !sizeKnown && picture->knowsSize() ? ImageByteBudget::Waits::inLine
                                                                  : ImageByteBudget::Waits::underWay;
            // Sent back, it would start again from the picture's bytes it reached.
            const auto again = length
                                   ? std::nullopt
                                   : std::optional<std::size_t>(picture->shareAgain(
                                         keptBytes + std::max<std::uint64_t>(taken + piece.size(), holding)));
            const bool take = !counted || !account ||
                              counted->ask(account, share, static_cast<std::size_t>(firm), waits, again);
            if (!take) {
                onHeld();
            }
            arrived->completed = static_cast<std::int64_t>(keptBytes + taken + (take ? piece.size() : 0));
            arrived->total = static_cast<std::int64_t>(length ? keptBytes + *length : 0);
            if (!arrived->posted.exchange(true)) {
                post([arrived, report] {
                    arrived->posted = false;
                    report(arrived->completed, arrived->total);
                });
            }
            return take;
        },
        [picture, keptBytes, keptHeld] {
            const std::uint64_t most = picture->mostHolding();
            return most > keptHeld + keptBytes ? most - keptHeld - keptBytes : 0;
        });
    *load->arrival = request.arrival;
    auto onDone = [this, alive, weakLoad, fetchNumber, current,
                   targetsOfWaiters](Result<HttpResponse> answer) {
        post([this, alive, weakLoad, fetchNumber, current, targetsOfWaiters,
              answer = std::move(answer)]() mutable {
            // The answer of a download given up keeping its bytes: what it kept.
            if (auto given = weakLoad.lock(); alive.lock() && given && given->keptFrom == fetchNumber) {
                keepWhatArrived(given, std::move(answer));
                return;
            }
            auto load = current();
            if (!load) {
                return;
            }
            load->fetch.reset();
            load->fetching = false;
            const auto steps = m_scheduler.finished(load->id);
            const std::weak_ptr<bool> alive = m_alive;
            // The rest of what was kept joins it; any other answer is the whole picture, and what
            // was kept is dropped, so that a picture is never made of two.
            // Its request keeps the picture's whole bound (a 200 may send the picture whole): the
            // rest joined to what was kept is held to it here.
            std::optional<Error> refused;
            if (answer && load->partial && answer->status == 206) {
                if (rangeStart(*answer) != load->partial->bytes.size()) {
                    refused = Error{kImagePipelineErrorDomain, 206,
                                    "The image server answered 206 with another part of the picture than "
                                    "the one asked for"};
                } else if (load->partial->bytes.size() + answer->body.size() > *load->urlRequest.bodyLimit) {
                    refused = Error{kNetErrorDomain, kHttpErrorAnswerTooLarge,
                                    "The answer is larger than allowed."};
                } else {
                    answer->body = joined(std::move(load->partial->bytes), std::move(answer->body));
                }
            }
            load->partial.reset();
            if (!answer || refused) {
                fail(load, refused ? *refused : answer.error());
            } else {
                std::string body = std::move(answer->body);
                // The body counts as the buffer it is held in. One whose transport grew the buffer
                // past what the budget holds beside its pixels, while its bytes fit, gives the room
                // beyond its bytes back: a picture fails for room only for its own bytes and pixels.
                if (body.capacity() > body.size() &&
                    body.capacity() + decodedBytesFor(body, targetsOfWaiters(*load), m_decodeLimits) >
                        m_scheduler.budget()->budget()) {
                    body.shrink_to_fit();
                }
                load->bytes = std::make_shared<const std::string>(std::move(body));
                std::set<std::string> keys;
                for (const auto& waiter : load->waiters) {
                    if (keys.insert(waiter.task->request().cacheKey()).second) {
                        load->decoding.insert_or_assign(waiter.task->request().cacheKey(),
                                                        waiter.task->request());
                    }
                }
                recount(load);
            }
            if (alive.lock()) {
                carryOut(steps);
            }
        });
    };
    load->fetch = m_fetcher->fetchAnswer(request, onProgress, onDone);
}

void ImagePipeline::fail(const std::shared_ptr<Load>& load, const Error& error) {
    reportFailure(load->urlRequest.fullUrl(), error);
    const auto waiters = std::move(load->waiters);
    load->waiters.clear();
    forget(load);
    for (const auto& waiter : waiters) {
        finish(waiter.task, error, waiter.completion);
    }
}

void ImagePipeline::decode(const std::shared_ptr<Load>& load, const ImageRequest& request) {
    load->decoding.insert_or_assign(request.cacheKey(), request);
    recount(load);
}

void ImagePipeline::decodeNext(const std::shared_ptr<Load>& load) {
    if (load->decoding.empty() || load->abandoned->load() || !load->room || load->decodingNow) {
        return;
    }
    const std::string key = load->decoding.begin()->first;
    const ImageRequest& request = load->decoding.begin()->second;
    load->decodingNow = key;
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<Load> weakLoad = load;
    ImageDecodeLimits limits = m_decodeLimits;
    limits.stop = load->abandoned;
    // The job holds plain values only: nothing of the caller's is released on the worker.
    auto job = [this, alive, weakLoad, key, abandoned = load->abandoned, bytes = load->bytes,
                scale = UIScreen::main().scale(), limits, target = decodeTarget(request)] {
        if (abandoned->load()) {
            return;
        }
        auto image = UIImage::decode(std::string_view(*bytes), scale, limits, target);
        post([this, alive, weakLoad, key, image = std::move(image)] {
            auto load = weakLoad.lock();
            if (alive.lock() && load) {
                complete(load, key, image);
            }
        });
    };
    runDecoding(m_decodeExecutor, std::move(job));
}

void ImagePipeline::complete(const std::shared_ptr<Load>& load, const std::string& key,
                             const Result<UIImage>& decoded) {
    const auto decoding = load->decoding.find(key);
    if (decoding == load->decoding.end()) {
        return;
    }
    const ImageRequest request = std::move(decoding->second);
    load->decoding.erase(decoding);
    load->decodingNow.reset();
    // Its pixels are no longer counted once no other size waits; otherwise the next decodes.
    recount(load);
    std::vector<Load::Waiter> waiters;
    auto& all = load->waiters;
    for (auto it = all.begin(); it != all.end();) {
        if (it->task->request().cacheKey() == key) {
            waiters.push_back(std::move(*it));
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    if (all.empty()) {
        keepOrForget(load);
    }
    Result<UIImage> image = decoded ? process(request, *decoded) : Result<UIImage>(decoded.error());
    if (image) {
        // Also when every view that asked left while it decoded: the next one finds it here.
        m_cache.store(key, *image);
    } else if (!waiters.empty()) {
        reportFailure(request.urlRequest().fullUrl(), image.error());
    }
    for (const auto& waiter : waiters) {
        if (image) {
            finish(waiter.task, ImageResponse{*image, false}, waiter.completion);
        } else {
            finish(waiter.task, image.error(), waiter.completion);
        }
    }
}

void ImagePipeline::leave(const std::shared_ptr<Load>& load, const ImageTask* task) {
    auto& waiters = load->waiters;
    waiters.erase(std::remove_if(waiters.begin(), waiters.end(),
                                 [task](const Load::Waiter& waiter) { return waiter.task.get() == task; }),
                  waiters.end());
    if (waiters.empty()) {
        keepOrForget(load);
    }
}

void ImagePipeline::keepOrForget(const std::shared_ptr<Load>& load) {
    const bool started = load->fetching || load->bytes;
    if (!started || (load->bytes && load->decoding.empty())) {
        // Not started: nothing of it is spent yet. Decoded: what it made is in the memory cache.
        forget(load);
        return;
    }
    m_scheduler.setWanted(load->id, false);
    if (load->kept.isPending()) {
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<Load> weakLoad = load;
    load->kept = postAfter(kKeptWithoutViews, [this, alive, weakLoad] {
        auto load = weakLoad.lock();
        if (alive.lock() && load && load->waiters.empty()) {
            forget(load);
        }
    });
}

void ImagePipeline::forget(const std::shared_ptr<Load>& load) {
    load->abandoned->store(true);
    load->kept.cancel();
    load->fetching = false;
    load->partial.reset();
    load->keptFrom.reset();
    load->startsWhenKept = false;
    auto it = m_loads.find(load->key);
    if (it != m_loads.end() && it->second == load) {
        m_loads.erase(it);
    }
    m_byId.erase(load->id);
    if (auto fetch = std::move(load->fetch)) {
        fetch->cancel();
    }
    // Its share goes back at once, and the downloads held for room may go on, and the place of
    // its download goes to the next load in line.
    carryOut(m_scheduler.remove(load->id));
}

ImagePipeline::Target& ImagePipeline::target(const std::shared_ptr<UIImageView>& view) {
    // A view gone leaves its entry, which a new view at the same address must not inherit.
    auto found = m_targets.find(view.get());
    if (found != m_targets.end() && found->second.view.expired()) {
        m_targets.erase(found);
    }
    // The entries of views gone are swept once they may have doubled, at a cost per load that
    // does not grow with the views.
    if (m_targets.size() >= 2 * std::max<std::size_t>(m_targetsSwept, 32)) {
        std::erase_if(m_targets, [](const auto& entry) { return entry.second.view.expired(); });
        m_targetsSwept = m_targets.size();
    }
    auto& entry = m_targets[view.get()];
    entry.view = view;
    return entry;
}

TaskHandle ImagePipeline::load(const ImageRequest& request, const ImageLoadingOptions& options,
                               const std::shared_ptr<UIImageView>& view, ProgressHandler progress,
                               Completion completion) {
    if (!view) {
        return loadImage(request, std::move(progress), std::move(completion));
    }
    auto& entry = target(view);
    if (entry.task) {
        entry.task->cancel();
        entry.task.reset();
    }
    const std::uint64_t generation = ++entry.generation;

    if (request.urlRequest().cachePolicy != CachePolicy::reloadIgnoringLocalCacheData) {
        if (auto cached = m_cache.image(request.cacheKey())) {
            if (options.contentModes) {
                view->setContentMode(options.contentModes->success);
            }
            view->displayLoadedImage(*cached);
            return entry.task = loadImage(request, std::move(progress), std::move(completion));
        }
    }
    if (options.placeholder) {
        if (options.contentModes) {
            view->setContentMode(options.contentModes->placeholder);
        }
        view->displayLoadedImage(*options.placeholder);
    }
    std::weak_ptr<UIImageView> weakView = view;
    std::weak_ptr<bool> alive = m_alive;
    auto show = [this, alive, weakView, generation, options, completion](Result<ImageResponse> result) {
        auto view = weakView.lock();
        if (view && alive.lock()) {
            auto it = m_targets.find(view.get());
            if (it == m_targets.end() || it->second.generation != generation) {
                return;  // a newer load owns the view
            }
            it->second.task.reset();
            if (result) {
                if (options.contentModes) {
                    view->setContentMode(options.contentModes->success);
                }
                if (options.transition.kind == ImageLoadingOptions::Transition::Kind::fadeIn) {
                    const CGFloat alpha = view->alpha();
                    view->setAlpha(0);
                    view->displayLoadedImage(result->image);
                    UIView::animate(options.transition.duration, [view, alpha] { view->setAlpha(alpha); });
                } else {
                    view->displayLoadedImage(result->image);
                }
            } else if (options.failureImage) {
                if (options.contentModes) {
                    view->setContentMode(options.contentModes->failure);
                }
                view->displayLoadedImage(*options.failureImage);
            }
        }
        if (completion) {
            completion(std::move(result));
        }
    };
    auto task = loadImage(request, std::move(progress), std::move(show));
    entry.task = task;
    view->setLoadLease(std::make_shared<ViewLease>(task));
    return task;
}

TaskHandle ImagePipeline::load(const std::string& url, const ImageLoadingOptions& options,
                               const std::shared_ptr<UIImageView>& view, ProgressHandler progress,
                               Completion completion) {
    return load(ImageRequest::fromUrl(url), options, view, std::move(progress), std::move(completion));
}

void ImagePipeline::cancelRequest(const UIImageView& view) {
    auto it = m_targets.find(&view);
    if (it == m_targets.end()) {
        return;
    }
    ++it->second.generation;
    if (it->second.task) {
        it->second.task->cancel();
        it->second.task.reset();
    }
}

}  // namespace pf
