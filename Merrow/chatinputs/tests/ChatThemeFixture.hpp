// A chat theme for the input tests: a known main colour and input images made in memory, so
// that the tests can tell which image went where.
#pragma once

#include <memory>

#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/gfx/UIImage.hpp"

namespace ov::test {

inline pf::UIImage imageOfSize(int width, int height) {
    return pf::UIImage(std::make_shared<pf::Bitmap>(width, height));
}

// Installs and returns a theme whose main colour is `mainColor` and whose input images are
// distinct in-memory images.
inline std::shared_ptr<OVAppearance> installTheme(const pf::UIColor& mainColor = pf::UIColor{0.2, 0.4, 0.6,
                                                                                             1}) {
    auto appearance = std::make_shared<OVAppearance>();
    appearance->mainTintColor = mainColor;
    appearance->inputAppearance = std::make_shared<OVInputChatAppearanceOption>();
    appearance->inputAppearance->inputTextContainer = imageOfSize(10, 10);
    appearance->inputAppearance->sendIcon = imageOfSize(24, 24);
    appearance->inputAppearance->positiveSendIcon = imageOfSize(24, 24);
    appearance->inputAppearance->negativeSendIcon = imageOfSize(24, 24);
    OVAppearanceManager::shared()->appearance = appearance;
    return appearance;
}

}  // namespace ov::test
