#include "Merrow/bubbles/OVLoadingView.hpp"

#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Json.hpp"

namespace {

constexpr const char* kTypingAnimationName = "typingAnimation";

}  // namespace

std::shared_ptr<pf::VectorAnimationView> OVLoadingView::createAnimation() {
    const auto theme = OVAppearanceManager::shared()->appearance;
    const auto& options = theme ? theme->bubbleAppearance : nullptr;
    const auto& typing = options ? options->typingAnimation : nullptr;
    if (!typing || !typing->animationJSON) {
        return std::make_shared<pf::VectorAnimationView>();
    }
    auto text = pf::writeJson(pf::Value(*typing->animationJSON));
    if (!text) {
        return std::make_shared<pf::VectorAnimationView>();
    }
    return pf::VectorAnimationView::withJSON(*text, kTypingAnimationName);
}
