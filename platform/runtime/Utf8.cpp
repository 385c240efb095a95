/*
 * Decodes one UTF-8 sequence to judge its length, and compares UTF-16 strings bytewise. The
 * decoder takes the expected length from the lead byte, gathers the payload bits, then rejects
 * code points that the length or Unicode does not allow.
 */
#include "platform/runtime/Utf8.hpp"

#include <cstring>

#include <cstdint>

namespace pf {

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const std::size_t left = text.size() - at;
    const unsigned char c = *p;
    if (c < 0x80) {
        return 1;
    }
    std::size_t extra;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // `left` includes the lead byte, so a three-byte sequence needs left >= 3.
    if (left <= extra) {
        return 0;
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Indexed by `extra`: C0 80 decodes to 0, below kMin[1] = 0x80, so it is refused as overlong.
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return extra + 1;
}

bool sameUtf16(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

}  // namespace pf
