/*
 * Checks Base64 in both directions: known pairs fix the exact encoded text, round trips cover
 * longer binary data, and malformed texts must decode to none. Decoding is lenient about
 * characters outside the alphabet, which is what lets wrapped text be read back, but strict about
 * the length and padding of groups.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/values/Base64.hpp"

namespace pf {
namespace {

TEST(Base64, encodesTheRfcVectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(Base64::encode(Data::fromString(c.plain)), c.encoded) << c.plain;
        auto decoded = Base64::decode(c.encoded);
        ASSERT_TRUE(decoded) << c.encoded;
        EXPECT_EQ(decoded->toString(), c.plain);
    }
}

// 100 bytes make 34 groups of three, the last one padded, so 136 characters: two lines of 64 and
// one of 8. The last line has no CR LF after it.
TEST(Base64, wrapsInLinesOf64CharactersJoinedByCrLf) {
    Data data;
    for (int i = 0; i < 100; ++i) {
        std::uint8_t byte = static_cast<std::uint8_t>(i * 7);
        data.append(&byte, 1);
    }
    std::string wrapped = Base64::encode(data, Base64::Lines::Wrap64);
    std::string plain = Base64::encode(data);
    ASSERT_EQ(plain.size(), 136u);
    EXPECT_EQ(wrapped, plain.substr(0, 64) + "\r\n" + plain.substr(64, 64) + "\r\n" + plain.substr(128));
    EXPECT_EQ(Base64::decode(wrapped), data);
}

TEST(Base64, exactlyOneLineGetsNoLineEnding) {
    Data data = Data::fromString(std::string(48, 'x'));  // 48 bytes → 64 characters
    std::string wrapped = Base64::encode(data, Base64::Lines::Wrap64);
    EXPECT_EQ(wrapped.size(), 64u);
    EXPECT_EQ(wrapped.find('\r'), std::string::npos);
}

TEST(Base64, decodingSkipsCharactersOutsideTheAlphabet) {
    auto decoded = Base64::decode(" Zm9v\r\nYm\tFy*!\xC3\xA9");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->toString(), "foobar");
}

// 256 is 85 * 3 + 1, so this also covers "==" padding at the end of a wrapped text.
TEST(Base64, decodesEveryByteValue) {
    Data data;
    for (int i = 0; i < 256; ++i) {
        std::uint8_t byte = static_cast<std::uint8_t>(i);
        data.append(&byte, 1);
    }
    EXPECT_EQ(Base64::decode(Base64::encode(data, Base64::Lines::Wrap64)), data);
}

// The cases cover missing padding, a lone character, data after padding, too much padding and
// padding at the start of a group.
TEST(Base64, refusesMalformedGroups) {
    for (const char* text : {"Zg", "Zg=", "Zm9", "Z", "Zg==Zg==", "Zm9v=", "Zm8==", "Zg===", "=Zg="}) {
        EXPECT_FALSE(Base64::decode(text)) << text;
    }
}

}  // namespace
}  // namespace pf
