/*
 * Maps a raw integer to a look through explicit cases, so a number without an enumerator is
 * refused instead of being cast.
 */
#include "DORavuZuzodad/suggest/NFBPredictableTextFieldAppearence.hpp"

namespace nfb {

std::optional<NFBPredictableTextFieldAppearence> predictableTextFieldAppearence(long rawValue) {
    switch (rawValue) {
        case 0:
            return NFBPredictableTextFieldAppearence::extensionStyle;
        case 1:
            return NFBPredictableTextFieldAppearence::keyStyle;
        default:
            return std::nullopt;
    }
}

}  // namespace nfb
