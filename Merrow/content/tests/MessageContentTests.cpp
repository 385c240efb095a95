/*
 * Checks how a bot text is classified, which content it becomes, and what a content reports to the
 * logs and to the bubble list. Link texts are checked on textType alone and again through
 * extrapolatedMessageContent, which adds the URL parse that can turn a link back into a text. The
 * wider checks loop over tables of input and expected result.
 */
#include <gtest/gtest.h>

#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/content/OVStringType.hpp"

namespace {

using Kind = OVMessageContent::Kind;

// A text that does not parse fails the test and yields the URL of "x", so the test goes on with a
// usable value. The fallback is evaluated on each call, so "x" itself must parse.
pf::Url url(std::string_view text) {
    auto parsed = pf::Url::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(*pf::Url::parse("x"));
}

TEST(StringType, classifiesByPrefixAndExtensionsCaseSensitively) {
    struct Case {
        const char* text;
        OVStringType expected;
    };
    const Case cases[] = {
        {"hello", OVStringType::plain},
        {"HTTP://x/a.png", OVStringType::plain},
        {"http", OVStringType::otherWebURL},
        {"https://x/a.gif?b.png", OVStringType::gifURL},
        {"https://x/a.GIF", OVStringType::otherWebURL},
        {"https://x/a.jpeg", OVStringType::imageURL},
        {"https://x/a.jpg", OVStringType::imageURL},
        {"https://x/p?f=a.png", OVStringType::imageURL},
        {"https://example.com/page", OVStringType::otherWebURL},
        {" http://x", OVStringType::plain},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ov::textType(c.text), c.expected) << c.text;
    }
}

TEST(MessageContent, aBotTextBecomesTextImageGifOrWebContent) {
    struct Case {
        const char* text;
        Kind kind;
    };
    // "http" is no complete address, yet it is expected to parse as a URL, and without a known
    // extension it becomes a web page.
    const Case cases[] = {
        {"Hello there", Kind::text},
        {"HTTP://x/a.png", Kind::text},
        {"https://x/a.png", Kind::image},
        {"https://x/a.jpeg", Kind::image},
        {"https://x/a.gif", Kind::gif},
        {"https://x/a.GIF", Kind::web},
        {"http", Kind::web},
    };
    for (const auto& c : cases) {
        auto content = OVMessageContent::extrapolatedMessageContent(c.text);
        EXPECT_EQ(content.kind(), c.kind) << c.text;
    }
    auto image = OVMessageContent::extrapolatedMessageContent("https://x/a.jpg");
    ASSERT_TRUE(image.as<OVMessageContent::Image>()->image.isUrlBased());
    EXPECT_EQ(image.as<OVMessageContent::Image>()->image.url()->absoluteString(), "https://x/a.jpg");
    auto plain = OVMessageContent::extrapolatedMessageContent("hi");
    EXPECT_EQ(plain.as<OVMessageContent::Text>()->text, "hi");
    EXPECT_FALSE(plain.as<OVMessageContent::Text>()->secured);
}

TEST(MessageContent, aPictureWhoseHostIsWrittenInUnicodeIsLoadedAtItsAsciiName) {
    // The literal is split because a hex escape takes in every hex digit that follows: the "c" of
    // "cher" would otherwise become part of \xBC.
    auto image = OVMessageContent::extrapolatedMessageContent(
        "https://B\xC3\xBC"
        "cher.example/cover.png");
    ASSERT_EQ(image.kind(), Kind::image);
    EXPECT_EQ(image.as<OVMessageContent::Image>()->image.url()->absoluteString(),
              "https://xn--bcher-kva.example/cover.png");
}

TEST(MessageContent, aLinkThatIsNoValidUrlStaysAText) {
    // The text starts with "http" and contains ".png", so textType calls it an image link; only
    // the failed URL parse makes it a text again, kept whole.
    auto content = OVMessageContent::extrapolatedMessageContent("http ://broken link.png");
    ASSERT_EQ(content.kind(), Kind::text);
    EXPECT_EQ(content.as<OVMessageContent::Text>()->text, "http ://broken link.png");
}

TEST(MessageContent, logDescriptionOfEveryAlternative) {
    auto titled = std::make_shared<OVSimpleObject>("id1", "Yes");
    auto untitled = std::make_shared<OVSimpleObject>("id2");
    // Expected for an empty secured text as well as for one of 100 characters, so the log does not
    // give the length away.
    const std::string bullets = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
    struct Case {
        OVMessageContent content;
        std::string expected;
    };
    // An item without a title is treated in two ways: a boolean writes nothing after its mark and
    // blank, while multipleObject falls back to the id, "id2". An empty choice still writes its
    // prefix.
    const std::vector<Case> cases = {
        {OVMessageContent::text("hello"), "hello"},
        {OVMessageContent::text("", true), bullets},
        {OVMessageContent::text(std::string(100, 'x'), true), bullets},
        {OVMessageContent::Date{pf::Date(0), "1 Jan 1970"}, "1 Jan 1970"},
        {OVMessageContent::Number{3, "3"}, "Number 3"},
        {OVMessageContent::Duration{60, "1 min"}, "Duration 1 min"},
        {OVMessageContent::Distance{1000, "1 km"}, "Distance 1 km"},
        {OVMessageContent::Boolean{true, titled}, "\u2714\uFE0E Yes"},
        {OVMessageContent::Boolean{false, untitled}, "\U00010102 "},
        {OVMessageContent::MultipleObject{{titled, untitled}}, "multipleObject : Yes, id2"},
        {OVMessageContent::MultipleObject{}, "multipleObject : "},
        {OVMessageContent::image(OVImage::urlBased(url("https://x/a.png"))), "image"},
        {OVMessageContent::image(OVImage::image(pf::UIImage())), "image"},
        {OVMessageContent::Gif{url("https://x/a.gif")}, "Gif: https://x/a.gif"},
        {OVMessageContent::Web{url("https://x/")}, "Web Url based : https://x/"},
        {OVMessageContent::Custom{{}, "Cell"}, "[:]"},
        {OVMessageContent::Skip{"No thanks"}, "Skip No thanks"},
        {OVMessageContent::Waiting{true}, "Waiting ..."},
        {OVMessageContent::Waiting{false}, "Waiting ..."},
        {OVMessageContent::EndBot{"Bye", "Close"}, "Bye (endBot)"},
        {OVMessageContent::error("boom"), "Error :boom"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.content.logDescription(), c.expected);
    }
}

TEST(MessageContent, customDescriptionCutsTextsLongerThanOneHundredCharacters) {
    const std::string hundred(100, 'a');
    // 101 user-perceived characters, each two bytes long.
    std::string longer;
    // Two-byte characters tell a limit in characters from one in bytes: 101 of them are 202 bytes,
    // and the expected cut keeps 100 characters, 200 bytes, before the dots.
    for (int i = 0; i < 101; ++i) {
        longer += "\u00e9";
    }
    std::string cut;
    for (int i = 0; i < 100; ++i) {
        cut += "\u00e9";
    }
    OVMessageContent whole = OVMessageContent::Custom{{{"k", hundred}}, "Cell"};
    EXPECT_EQ(whole.logDescription(), "[\"k\": \"" + hundred + "\"]");
    OVMessageContent shortened = OVMessageContent::Custom{{{"k", longer}, {"n", 2}}, "Cell"};
    EXPECT_EQ(shortened.logDescription(), "[\"k\": \"" + cut + "...\", \"n\": 2]");
}

// A cut text is escaped like a whole one, so that a quote, a line break or a backslash in a
// host's value can neither end the value early nor split the log line; keys are escaped too.
TEST(MessageContent, customDescriptionEscapesCutTextsAndKeys) {
    // The limit counts characters before escaping: the quote, bracket, line break and backslash
    // take 4 of the 100 places, which leaves 96 of the 120 x. The member given second is expected
    // first, since the description follows key order.
    const std::string tricky = "\"]\n\\" + std::string(120, 'x');
    OVMessageContent content = OVMessageContent::Custom{{{"k", tricky}, {"a\"b", 1}}, "Cell"};
    EXPECT_EQ(content.logDescription(),
              "[\"a\\\"b\": 1, \"k\": \"\\\"]\\n\\\\" + std::string(96, 'x') + "...\"]");
}

TEST(MessageContent, onlyGifWebAndACachedWaitingNeedACellOfTheirOwn) {
    EXPECT_TRUE(OVMessageContent(OVMessageContent::Gif{url("https://x/a.gif")}).requieredToBeCache());
    EXPECT_TRUE(OVMessageContent(OVMessageContent::Web{url("https://x/")}).requieredToBeCache());
    EXPECT_TRUE(OVMessageContent(OVMessageContent::Waiting{true}).requieredToBeCache());
    EXPECT_FALSE(OVMessageContent(OVMessageContent::Waiting{false}).requieredToBeCache());
    EXPECT_FALSE(OVMessageContent::image(OVImage::urlBased(url("https://x/a.png"))).requieredToBeCache());
    EXPECT_FALSE(ov::toMessageContent(pf::UIImage()).requieredToBeCache());
    EXPECT_FALSE(OVMessageContent::text("x").requieredToBeCache());
}

TEST(MessageContent, aCopySharesTheItems) {
    auto item = std::make_shared<OVSimpleObject>("a");
    OVMessageContent original = OVMessageContent::MultipleObject{{item}};
    OVMessageContent copy = original;
    // Changed after the copy was made, so the new title can show in the copy's description only if
    // both contents refer to this item.
    item->title = "changed";
    EXPECT_EQ(copy.as<OVMessageContent::MultipleObject>()->objects[0], item);
    EXPECT_EQ(copy.logDescription(), "multipleObject : changed");
}

}  // namespace
