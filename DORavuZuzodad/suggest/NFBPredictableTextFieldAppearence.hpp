// The look of a suggestion bar's items: flat items with a thin separator on the left of every
// item but the first (`extensionStyle`, the default), or keyboard keys (`keyStyle`). Plain
// value with an integer raw value.
#pragma once

#include <optional>

enum class NFBPredictableTextFieldAppearence : int { extensionStyle = 0, keyStyle = 1 };

namespace nfb {

// init(rawValue:): 0 and 1 make a look, any other integer none.
std::optional<NFBPredictableTextFieldAppearence> predictableTextFieldAppearence(long rawValue);

inline int rawValue(NFBPredictableTextFieldAppearence appearence) {
    return static_cast<int>(appearence);
}

}  // namespace nfb
