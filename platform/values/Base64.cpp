/*
 * Converts between bytes and base64 text through one alphabet: encoding indexes it directly, and
 * decoding uses a reverse table built from it at compile time, so the two directions agree.
 * Encoding builds the whole text first and cuts it into lines afterwards. Decoding gathers six
 * bits per character and judges from the leftover characters and the padding whether the input was
 * complete.
 */
#include "platform/values/Base64.hpp"

#include <array>
#include <cstdint>

namespace pf {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 64;

// Value of each alphabet character; -1 for characters outside it, -2 for the padding '='.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    table[static_cast<unsigned char>('=')] = -2;
    return table;
}

constexpr auto kDecode = makeDecodeTable();

}  // namespace

std::string Base64::encode(const Data& data, Lines lines) {
    const std::uint8_t* in = data.data();
    const std::size_t size = data.size();
    std::string plain;
    plain.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes make 24 bits, read back as four 6-bit indices: "Man" is 0x4D616E, which
        // gives 19, 22, 5 and 46, so "TWFu".
        std::uint32_t n = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        plain += kAlphabet[(n >> 18) & 63];
        plain += kAlphabet[(n >> 12) & 63];
        plain += kAlphabet[(n >> 6) & 63];
        plain += kAlphabet[n & 63];
    }
    // One or two bytes are left over; the bits they do not fill stay zero, so "M" alone becomes
    // "TQ==".
    if (std::size_t rest = size - i; rest > 0) {
        std::uint32_t n = std::uint32_t(in[i]) << 16;
        if (rest == 2) {
            n |= std::uint32_t(in[i + 1]) << 8;
        }
        plain += kAlphabet[(n >> 18) & 63];
        plain += kAlphabet[(n >> 12) & 63];
        plain += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        plain += '=';
    }
    if (lines == Lines::Single || plain.size() <= kLineLength) {
        return plain;
    }
    std::string wrapped;
    wrapped.reserve(plain.size() + plain.size() / kLineLength * 2);
    for (std::size_t start = 0; start < plain.size(); start += kLineLength) {
        if (start > 0) {
            wrapped += "\r\n";
        }
        // append stops at the end of the text, so the last line may be shorter.
        wrapped.append(plain, start, kLineLength);
    }
    return wrapped;
}

std::optional<Data> Base64::decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int count = 0;    // alphabet characters in the current group
    int padding = 0;  // '=' seen so far; once one is seen only more '=' may follow
    for (char c : text) {
        // Plain char may be signed; without the cast a byte above 127 could give a negative index.
        std::int8_t v = kDecode[static_cast<unsigned char>(c)];
        if (v == -1) {
            continue;
        }
        if (v == -2) {
            ++padding;
            continue;
        }
        if (padding > 0) {
            return std::nullopt;
        }
        group = (group << 6) | static_cast<std::uint32_t>(v);
        // Four characters fill 24 bits, which the casts below cut into three bytes.
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // A final group of 2 or 3 characters needs 2 or 1 padding characters; a whole input
    // needs none.
    if (count == 0 && padding == 0) {
        return Data(std::move(out));
    }
    if (count == 2 && padding == 2) {
        // Two characters carry 12 bits: the upper eight are the byte, the lower four are dropped.
        out.push_back(static_cast<std::uint8_t>(group >> 4));
        return Data(std::move(out));
    }
    if (count == 3 && padding == 1) {
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
        return Data(std::move(out));
    }
    // Reached by "TWE" without its '=' and by "TWFu=" with one too many.
    return std::nullopt;
}

}  // namespace pf
