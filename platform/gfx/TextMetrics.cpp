#include "platform/gfx/TextMetrics.hpp"

#include "platform/gfx/FakeTextMetrics.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct MetricsSetting {
    std::shared_ptr<TextMetrics> metrics = std::make_shared<FakeTextMetrics>();
    bool installed = false;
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
    auto setting = ServiceContext::current().get<MetricsSetting>();
    setting->installed = metrics != nullptr;
    setting->metrics = metrics ? std::move(metrics) : std::make_shared<FakeTextMetrics>();
}

bool TextMetrics::installed() {
    return ServiceContext::current().get<MetricsSetting>()->installed;
}

}  // namespace pf
