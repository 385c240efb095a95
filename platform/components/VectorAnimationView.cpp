#include "platform/components/VectorAnimationView.hpp"

#include <rlottie.h>

#include <algorithm>
#include <cmath>

#include "platform/runtime/ResourceRegistry.hpp"

namespace pf {

namespace {

constexpr const char* kAnimationExtension = "json";

}  // namespace

std::shared_ptr<VectorAnimationView> VectorAnimationView::named(std::string_view name,
                                                                const std::shared_ptr<Bundle>& library) {
    auto view = std::make_shared<VectorAnimationView>();
    std::optional<std::filesystem::path> file;
    for (const auto& bundle : {Bundle::main(), library}) {
        if (bundle && !file) {
            file = bundle->url(name, kAnimationExtension);
        }
    }
    view->load(std::string(name), file.value_or(std::filesystem::path()));
    return view;
}

std::shared_ptr<VectorAnimationView> VectorAnimationView::withJSON(std::string_view json,
                                                                   std::string_view name) {
    auto view = std::make_shared<VectorAnimationView>();
    view->m_name = std::string(name);
    // Not cached: the same name may come with another text (a recoloured animation).
    view->m_animation =
        rlottie::Animation::loadFromData(std::string(json), std::string(), std::string(), false);
    if (view->m_animation &&
        (view->m_animation->totalFrame() == 0 || !(view->m_animation->frameRate() > 0))) {
        view->m_animation.reset();
    }
    return view;
}

VectorAnimationView::VectorAnimationView(const Rect& frame) : UIView(frame) {}

VectorAnimationView::~VectorAnimationView() {
    m_end.cancel();
}

void VectorAnimationView::load(std::string name, const std::filesystem::path& file) {
    m_name = std::move(name);
    if (file.empty()) {
        return;
    }
    // Not cached by path: a host may replace the file between loads.
    m_animation = rlottie::Animation::loadFromFile(file.string(), false);
    if (m_animation && (m_animation->totalFrame() == 0 || !(m_animation->frameRate() > 0))) {
        m_animation.reset();
    }
}

double VectorAnimationView::duration() const {
    return m_animation ? static_cast<double>(m_animation->totalFrame()) / m_animation->frameRate() : 0;
}

std::size_t VectorAnimationView::totalFrames() const {
    return m_animation ? m_animation->totalFrame() : 0;
}

CGFloat VectorAnimationView::animationProgress() const {
    if (!m_playing) {
        return m_progress;
    }
    const double elapsed = MainLoop::shared().now() - m_playStartTime;
    return std::min<CGFloat>(1, m_progress + elapsed / duration());
}

void VectorAnimationView::setAnimationProgress(CGFloat progress) {
    stop();
    m_progress = std::isfinite(progress) ? std::clamp<CGFloat>(progress, 0, 1) : 0;
    setNeedsDisplay();
}

std::size_t VectorAnimationView::currentFrame() const {
    if (!m_animation) {
        return 0;
    }
    return m_animation->frameAtPos(animationProgress());
}

void VectorAnimationView::play() {
    if (!m_animation) {
        return;
    }
    if (m_playing) {
        return;
    }
    if (m_progress >= 1) {
        m_progress = 0;
    }
    m_playing = true;
    ++m_playCount;
    m_playStartTime = MainLoop::shared().now();
    scheduleEnd();
}

void VectorAnimationView::scheduleEnd() {
    std::weak_ptr<VectorAnimationView> weak =
        std::static_pointer_cast<VectorAnimationView>(shared_from_this());
    m_end = MainLoop::shared().postAfter((1 - m_progress) * duration(), [weak] {
        if (auto view = weak.lock()) {
            view->finishPlaying();
        }
    });
}

void VectorAnimationView::stop() {
    if (!m_playing) {
        return;
    }
    m_progress = animationProgress();
    m_playing = false;
    m_end.cancel();
}

void VectorAnimationView::finishPlaying() {
    if (m_loop) {
        m_progress = 0;
        m_playStartTime = MainLoop::shared().now();
        scheduleEnd();
        setNeedsDisplay();
        return;
    }
    m_playing = false;
    m_progress = 1;
    setNeedsDisplay();
}

}  // namespace pf
