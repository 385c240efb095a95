/*
 * Switches a stack view between its designed layout and one for large text. Waking from the
 * interface file saves the designed axis and alignment, applies the fitting layout and subscribes
 * to text size changes; each notification then repeats the same decision through isLarge.
 */
#include "NKExtensions/screens/NKDynamicContentStackView.hpp"

#include <algorithm>
#include <array>

#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/core/UIApplication.hpp"

namespace {

using Category = pf::ContentSizeCategory;

// The sizes, smallest first, that systems older than 11 order.
constexpr std::array<Category, 12> kLegacyOrder{
    Category::ExtraSmall,
    Category::Small,
    Category::Medium,
    Category::Large,
    Category::ExtraLarge,
    Category::ExtraExtraLarge,
    Category::ExtraExtraExtraLarge,
    Category::AccessibilityMedium,
    Category::AccessibilityLarge,
    Category::AccessibilityExtraLarge,
    Category::AccessibilityExtraExtraLarge,
    Category::AccessibilityExtraExtraExtraLarge,
};

}  // namespace

NKDynamicContentStackView::~NKDynamicContentStackView() {
    m_contentSizeToken.invalidate();
}

bool NKDynamicContentStackView::isLarge() const {
    const Category preferred = pf::UIApplication::shared().preferredContentSizeCategory();
    if (pf::PlatformInfo::current().osMajor >= 11) {
        return preferred >= threshold;
    }
    const auto preferredAt = std::find(kLegacyOrder.begin(), kLegacyOrder.end(), preferred);
    const auto thresholdAt = std::find(kLegacyOrder.begin(), kLegacyOrder.end(), threshold);
    // An unlisted preferred size is found at end(), which would otherwise compare as at or above
    // every threshold.
    if (preferredAt == kLegacyOrder.end() || thresholdAt == kLegacyOrder.end()) {
        return false;
    }
    // Table positions are compared: with the threshold at accessibility medium (index 7), extra
    // extra extra large (6) is not large and accessibility large (8) is.
    return preferredAt >= thresholdAt;
}

void NKDynamicContentStackView::changeInPreferredContentSize() {
    if (isLarge()) {
        setAxis(thresholdAxis);
        setAlignment(thresholdAlignment);
        return;
    }
    if (m_originalAxis) {
        setAxis(*m_originalAxis);
    }
    if (m_originalAlignment) {
        setAlignment(*m_originalAlignment);
    }
}

void NKDynamicContentStackView::awakeFromNib() {
    pf::UIStackView::awakeFromNib();
    // Both values must be saved before the first switch below, or at a large text size the
    // threshold layout would be recorded as the designed one.
    m_originalAxis = axis();
    m_originalAlignment = alignment();
    changeInPreferredContentSize();
    // A strong capture would let the subscription keep the view alive, so the destructor that ends
    // it would not run.
    std::weak_ptr<pf::UIResponder> weakSelf = weak_from_this();
    m_contentSizeToken = pf::NotificationCenter::defaultCenter()->addObserver(
        weakSelf, pf::kContentSizeCategoryDidChangeNotification, [weakSelf](const pf::Notification&) {
            if (auto self = std::static_pointer_cast<NKDynamicContentStackView>(weakSelf.lock())) {
                self->changeInPreferredContentSize();
            }
        });
}
