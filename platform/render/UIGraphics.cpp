/*
 * Keeps a stack of drawing contexts in the current service context, whose last entry is the one
 * drawn into. An entry either owns its context or borrows it, and `owned` tells which. The two
 * closing functions each remove just their own kind, so begin must be paired with end, and push
 * with pop.
 */
#include "platform/render/UIGraphics.hpp"

#include <memory>
#include <vector>

#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct GraphicsContextStack {
    struct Entry {
        DrawingContext* context = nullptr;
        std::unique_ptr<DrawingContext> owned;  // set for image contexts opened here
    };
    std::vector<Entry> entries;
};

GraphicsContextStack& stack() {
    return *ServiceContext::current().get<GraphicsContextStack>();
}

}  // namespace

void UIGraphicsBeginImageContextWithOptions(Size size, bool opaque, CGFloat scale) {
    const CGFloat resolved = scale == 0 ? PlatformInfo::current().scale : scale;
    auto context = DrawingContext::makeImageContext(size, opaque, resolved);
    if (!context) {
        return;
    }
    // Read before the move below leaves `context` null.
    DrawingContext* raw = context.get();
    stack().entries.push_back({raw, std::move(context)});
}

DrawingContext* UIGraphicsGetCurrentContext() {
    auto& entries = stack().entries;
    return entries.empty() ? nullptr : entries.back().context;
}

std::optional<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    auto& entries = stack().entries;
    if (entries.empty() || !entries.back().owned) {
        return std::nullopt;
    }
    return entries.back().owned->makeImage();
}

void UIGraphicsEndImageContext() {
    auto& entries = stack().entries;
    // A borrowed context on top stays, even if an image context lies under it.
    if (entries.empty() || !entries.back().owned) {
        return;
    }
    entries.pop_back();
}

void UIGraphicsPushContext(DrawingContext& context) {
    stack().entries.push_back({&context, nullptr});
}

void UIGraphicsPopContext() {
    auto& entries = stack().entries;
    // An image context on top stays, as popping it would destroy it.
    if (entries.empty() || entries.back().owned) {
        return;
    }
    entries.pop_back();
}

}  // namespace pf
