#include "platform/components/ImagePipeline.hpp"

#include <algorithm>

#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImageProcessor.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace pf {

namespace {

struct ImagePipelineSwitches {
    bool keepAnimatedData = false;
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

ImagePipeline::ImagePipeline() : ImagePipeline(Configuration{}) {}

ImagePipeline::ImagePipeline(Configuration configuration)
    : m_fetcher(configuration.fetcher ? std::move(configuration.fetcher)
                                      : std::make_shared<HttpImageFetcher>()),
      m_decodeLimits(configuration.decodeLimits),
      m_cache(configuration.memoryCacheCostLimit) {}

ImagePipeline::~ImagePipeline() {
    for (auto& [view, target] : m_targets) {
        if (target.task) {
            target.task->cancel();
        }
    }
}

Result<UIImage> ImagePipeline::process(const ImageRequest& request, const std::string& bytes) const {
    auto decoded = UIImage::decode(std::string_view(bytes), UIScreen::main().scale(), m_decodeLimits);
    if (!decoded) {
        return decoded.error();
    }
    UIImage image = std::move(decoded).value();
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
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<ImageTask> weakTask = task;
    auto onProgress = [this, alive, weakTask, progress](std::int64_t completed, std::int64_t total) {
        post([alive, weakTask, progress, completed, total] {
            auto task = weakTask.lock();
            if (!alive.lock() || !task || task->m_cancelled || task->m_completed || total <= 0) {
                return;
            }
            task->m_totalUnits = total;
            task->m_completedUnits = std::clamp<std::int64_t>(completed, 0, total);
            if (progress) {
                progress(task->m_completedUnits, total);
            }
        });
    };
    auto onDone = [this, alive, task, key, completion](Result<std::string> bytes) {
        post([this, alive, task, key, completion, bytes = std::move(bytes)] {
            if (!alive.lock() || task->m_cancelled || task->m_completed) {
                return;
            }
            if (!bytes) {
                finish(task, bytes.error(), completion);
                return;
            }
            auto image = process(task->request(), *bytes);
            if (!image) {
                finish(task, image.error(), completion);
                return;
            }
            m_cache.store(key, *image);
            finish(task, ImageResponse{*image, false}, completion);
        });
    };
    task->m_operation = m_fetcher->fetch(request.urlRequest(), onProgress, onDone);
    return task;
}

ImagePipeline::Target& ImagePipeline::target(const std::shared_ptr<UIImageView>& view) {
    // Forget views that are gone, so that a new view at the same address starts afresh.
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        it = it->second.view.expired() ? m_targets.erase(it) : std::next(it);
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
