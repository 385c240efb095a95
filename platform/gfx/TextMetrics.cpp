#include "platform/gfx/TextMetrics.hpp"

#include "platform/gfx/FakeTextMetrics.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct MetricsSetting {
    std::shared_ptr<TextMetrics> metrics = std::make_shared<FakeTextMetrics>();
};

}  // namespace

Size TextMetrics::size(std::string_view text, const UIFont& font) const {
    return size(AttributedString(text), font);
}

CGFloat TextMetrics::height(std::string_view text, const UIFont& font, CGFloat width) const {
    return boundingSize(AttributedString(text), font, width).height;
}

std::shared_ptr<TextMetrics> TextMetrics::current() {
    return ServiceContext::current().get<MetricsSetting>()->metrics;
}

void TextMetrics::install(std::shared_ptr<TextMetrics> metrics) {
    ServiceContext::current().get<MetricsSetting>()->metrics =
        metrics ? std::move(metrics) : std::make_shared<FakeTextMetrics>();
}

}  // namespace pf
