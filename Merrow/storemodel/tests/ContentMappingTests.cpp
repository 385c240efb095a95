/*
 * Checks how a message content is written into two JSON texts of a message, the content and the
 * answer, and how messageContent() rebuilds a content from them. Setting a content writes the
 * texts, the status or the end button flag; reading looks at those together and, for pictures, at
 * a cache as well. The helpers parsed and answerOf turn the texts back into objects, so most
 * comparisons do not depend on layout. Other tests plant raw JSON through the string form of
 * setContent to reach the fallbacks for damaged or incomplete texts.
 */
#include <cmath>
#include <limits>

#include "Merrow/storemodel/ModelStringConversions.hpp"
#include "Merrow/storemodel/TemporaryCacheImageManager.hpp"
#include "Merrow/storemodel/tests/StoreModelFixture.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/values/Base64.hpp"

namespace ov::test {
namespace {

using C = OVMessageContent;
using Kind = OVMessageContent::Kind;

// The parse result is dereferenced without a check, so pass only texts that parse as a URL.
pf::Url url(std::string_view text) {
    return *pf::Url::parse(text);
}

// Builds a picture that exists only in memory and has no link. Its side of 4 pixels is what the
// cache test compares after decoding, since JPEG need not keep the exact pixel values.
pf::UIImage redSquare() {
    auto bitmap = std::make_shared<pf::Bitmap>(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = bitmap->pixel(x, y);
            p[0] = 255;
            p[3] = 255;
        }
    }
    return pf::UIImage(bitmap);
}

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value. A
// text that is no object is reported as a failure, and the test goes on with an empty object.
pf::Object parsed(const std::string& text) {
    auto object = ov::json(text);
    EXPECT_TRUE(object.has_value()) << text;
    return object.value_or(pf::Object{});
}

// Gives nothing both for a missing answer and for an answer that is not a JSON object; a test that
// must tell them apart has to look at answeredValue() itself.
std::optional<pf::Object> answerOf(const OVChatMessage& message) {
    return message.answeredValue() ? ov::json(*message.answeredValue()) : std::nullopt;
}

// No store is opened here, so messages are unstored unless a test calls useMemoryStore() itself.
class ContentMapping : public StoreModelTest {};

// Every alternative: what it writes, and what it reads back as.
TEST_F(ContentMapping, everyContentRoundTripsThroughContentAndAnswerJson) {
    // The three options differ in what they have. Absent fields are left out of the JSON and not
    // written as null. The one without a title shows its id "u" in the description but is skipped
    // in the formatted answer, which is "Red, Yes".
    auto yes = std::make_shared<OVSimpleObject>("y", "Yes");
    auto red = std::make_shared<OVSimpleObject>("r", "Red", "warm", std::nullopt, url("https://x/r.png"));
    auto untitled = std::make_shared<OVSimpleObject>("u");
    // The kind read back has its own field because it can differ from the kind written: a web link
    // that looks like an image comes back as an image.
    struct Case {
        const char* name;
        OVMessageContent content;
        pf::Object content_json;
        std::optional<pf::Object> answer_json;
        Kind readBack;
        std::string readBackDescription;
    };
    // The date 1.9995 is written as 1999: seconds become milliseconds and the rest is cut off,
    // where rounding would give 2000. A boolean writes true or false into the content, but its
    // answer is a list with the id of the chosen option, or null without an id. Gif and web links
    // are both written as "text", so reading has to tell them apart by the link itself. A skip has
    // an answer, but an empty one.
    const std::vector<Case> cases = {
        {"text",
         C::text("Hello"),
         {{"type", "text"}, {"value", "Hello"}},
         pf::Object{{"value", "Hello"}},
         Kind::text,
         "Hello"},
        {"date",
         C::Date{pf::Date(1.9995), "Jan 1"},
         {{"type", "date"}, {"value", 1999}, {"formattedValue", "Jan 1"}},
         pf::Object{{"value", 1999}, {"formattedValue", "Jan 1"}},
         Kind::date,
         "Jan 1"},
        {"number",
         C::Number{2.5, "2.5"},
         {{"type", "number"}, {"value", 2.5}, {"formattedValue", "2.5"}},
         pf::Object{{"value", 2.5}, {"formattedValue", "2.5"}},
         Kind::number,
         "Number 2.5"},
        {"duration",
         C::Duration{90, "1:30"},
         {{"type", "duration"}, {"value", 90}, {"formattedValue", "1:30"}},
         pf::Object{{"value", 90}, {"formattedValue", "1:30"}},
         Kind::duration,
         "Duration 1:30"},
        {"distance",
         C::Distance{1500, "1.5 km"},
         {{"type", "distance"}, {"value", 1500}, {"formattedValue", "1.5 km"}},
         pf::Object{{"value", 1500}, {"formattedValue", "1.5 km"}},
         Kind::distance,
         "Distance 1.5 km"},
        {"boolean",
         C::Boolean{true, yes},
         {{"type", "boolean"},
          {"value", true},
          {"associatedSimpleObject", pf::Array{pf::Object{{"id", "y"}, {"title", "Yes"}}}}},
         pf::Object{{"value", pf::Array{"y"}}},
         Kind::boolean,
         "\u2714\uFE0E Yes"},
        {"boolean without id",
         C::Boolean{false, std::make_shared<OVSimpleObject>()},
         {{"type", "boolean"}, {"value", false}, {"associatedSimpleObject", pf::Array{pf::Object{}}}},
         pf::Object{{"value", pf::Array{nullptr}}},
         Kind::boolean,
         "\U00010102 "},
        {"multiple",
         C::MultipleObject{{red, untitled, yes}},
         {{"type", "multipleAnswer"},
          {"value", pf::Array{"r", "u", "y"}},
          {"associatedSimpleObject",
           pf::Array{
               pf::Object{
                   {"id", "r"}, {"title", "Red"}, {"subtitle", "warm"}, {"imageUrl", "https://x/r.png"}},
               pf::Object{{"id", "u"}}, pf::Object{{"id", "y"}, {"title", "Yes"}}}}},
         pf::Object{{"value", pf::Array{"r", "u", "y"}}, {"formattedValue", "Red, Yes"}},
         Kind::multipleObject,
         "multipleObject : Red, u, Yes"},
        {"empty multiple",
         C::MultipleObject{},
         {{"type", "multipleAnswer"}, {"value", pf::Array{}}, {"associatedSimpleObject", pf::Array{}}},
         pf::Object{{"value", pf::Array{}}, {"formattedValue", ""}},
         Kind::multipleObject,
         "multipleObject : "},
        {"image link",
         C::image(OVImage::urlBased(url("https://x/a.png"))),
         {{"type", "image"}, {"value", "https://x/a.png"}},
         pf::Object{{"value", "https://x/a.png"}},
         Kind::image,
         "image"},
        {"gif",
         C::Gif{url("https://x/a.gif")},
         {{"type", "text"}, {"value", "https://x/a.gif"}},
         pf::Object{{"value", "https://x/a.gif"}},
         Kind::gif,
         "Gif: https://x/a.gif"},
        {"web",
         C::Web{url("https://x/page")},
         {{"type", "text"}, {"value", "https://x/page"}},
         pf::Object{{"value", "https://x/page"}},
         Kind::web,
         "Web Url based : https://x/page"},
        {"web that looks like an image",
         C::Web{url("https://x/a.png?x")},
         {{"type", "text"}, {"value", "https://x/a.png?x"}},
         pf::Object{{"value", "https://x/a.png?x"}},
         Kind::image,
         "image"},
        {"custom",
         C::Custom{{{"k", 1}, {"s", "v"}}, "MyCell"},
         {{"type", "custom"},
          {"customCellIdentifier", "MyCell"},
          {"value", pf::Object{{"k", 1}, {"s", "v"}}}},
         pf::Object{{"value", pf::Object{{"k", 1}, {"s", "v"}}}},
         Kind::custom,
         "[\"k\": 1, \"s\": \"v\"]"},
        {"skip",
         C::Skip{"Skipped"},
         {{"type", "skip"}, {"formattedValue", "Skipped"}},
         pf::Object{},
         Kind::skip,
         "Skip Skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVChatMessage message;
        message.setContent(c.content);
        EXPECT_EQ(parsed(message.content()), c.content_json);
        EXPECT_EQ(answerOf(message), c.answer_json);
        const OVMessageContent back = message.messageContent();
        EXPECT_EQ(back.kind(), c.readBack);
        EXPECT_EQ(back.logDescription(), c.readBackDescription);
    }
}

// Only the presence of a line break is checked, because the other tests parse the texts and would
// not notice a change of layout.
TEST_F(ContentMapping, contentAndAnswerArePrettyPrinted) {
    OVChatMessage message;
    message.setContent(C::text("Hi"));
    EXPECT_NE(message.content().find('\n'), std::string::npos);
    EXPECT_NE(message.answeredValue()->find('\n'), std::string::npos);
}

// The typed text goes into the answer only. The content gets a mask and the type "securedText",
// and that type is what sets the secured flag again on reading. The content read back therefore
// cannot be used to recover what was typed.
TEST_F(ContentMapping, aSecuredTextKeepsOnlyAMaskInTheContent) {
    OVChatMessage message;
    message.setContent(C::text("hunter2", true));
    EXPECT_EQ(message.content().find("hunter2"), std::string::npos);
    EXPECT_EQ(parsed(message.content()).at("type"), pf::Value("securedText"));
    EXPECT_EQ(answerOf(message), (pf::Object{{"value", "hunter2"}}));
    const OVMessageContent back = message.messageContent();
    ASSERT_EQ(back.kind(), Kind::text);
    EXPECT_TRUE(back.as<C::Text>()->secured);
    EXPECT_NE(back.as<C::Text>()->text, "hunter2");
}

// A waiting content is expressed by the status alone: it becomes "typing", and content and answer
// stay empty. Setting an error content on a message with a text changes neither the text nor the
// status, so an error to be shown must come from the status and the error message.
TEST_F(ContentMapping, statesThatWriteNoTexts) {
    OVChatMessage waiting;
    waiting.setContent(C::Waiting{true});
    EXPECT_EQ(waiting.status(), "typing");
    EXPECT_EQ(waiting.content(), "");
    EXPECT_FALSE(waiting.answeredValue());

    OVChatMessage failed;
    failed.setContent(C::text("kept"));
    const std::string before = failed.content();
    failed.setContent(C::error("x"));
    EXPECT_EQ(failed.content(), before);
    EXPECT_EQ(failed.status(), "sent");
}

// The title "Close" is not written anywhere that reading looks at, so the text serves as both text
// and title.
TEST_F(ContentMapping, anEndOfBotReadsBackWithTheTextAsButtonTitleWhateverTheStatus) {
    OVChatMessage message;
    message.setContent(C::EndBot{"Goodbye", "Close"});
    EXPECT_TRUE(message.showEndButton());
    EXPECT_EQ(parsed(message.content()), (pf::Object{{"type", "text"}, {"value", "Goodbye"}}));
    // A "typing" status normally reads as waiting. Here the end button flag wins, so it must be
    // looked at before the status.
    message.setStatus("typing");
    const OVMessageContent back = message.messageContent();
    ASSERT_EQ(back.kind(), Kind::endBot);
    EXPECT_EQ(back.as<C::EndBot>()->text, "Goodbye");
    EXPECT_EQ(back.as<C::EndBot>()->buttonTitle, "Goodbye");
}

TEST_F(ContentMapping, theStatusDecidesBetweenWaitingErrorAndTheStoredContent) {
    struct Case {
        const char* status;
        std::optional<std::string> error;
        Kind kind;
        std::string description;
        bool cached;
    };
    const Case cases[] = {
        {"sent", std::nullopt, Kind::web, "Web Url based : https://x/page", true},
        {"waiting", std::nullopt, Kind::web, "Web Url based : https://x/page", true},
        {"unknown", std::nullopt, Kind::web, "Web Url based : https://x/page", true},
        {"typing", std::nullopt, Kind::waiting, "Waiting ...", true},
        {"processing", std::nullopt, Kind::waiting, "Waiting ...", true},
        {"error", std::nullopt, Kind::error, "Error :????", false},
        {"error", "Timeout", Kind::error, "Error :Timeout", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        OVChatMessage message;
        // The stored content is the same in every case, so a different kind can only come from the
        // status or the error text.
        message.setContent(C::Web{url("https://x/page")});
        message.setStatus(c.status);
        message.setErrorMessage(c.error);
        const OVMessageContent content = message.messageContent();
        EXPECT_EQ(content.kind(), c.kind);
        EXPECT_EQ(content.logDescription(), c.description);
        EXPECT_EQ(content.requieredToBeCache(), c.cached);
    }
    // "waiting" is no raw value of ChatMessageState, and the state falls back to sent.
    OVChatMessage message;
    message.setStatus("waiting");
    EXPECT_EQ(message.messageStatus(), ChatMessageState::sent);
}

TEST_F(ContentMapping, unreadableContentTextsReadAsQuestionMarks) {
    const char* texts[] = {
        "",
        "not json",
        "[1]",
        R"({"value":"x"})",
        R"({"type":"hologram","value":"x"})",
        R"({"type":7})",
        R"({"type":"date","value":"1000","formattedValue":"x"})",
        R"({"type":"date","value":1000})",
        R"({"type":"boolean","value":true,"associatedSimpleObject":[]})",
        R"({"type":"boolean","value":"yes","associatedSimpleObject":[{"id":"a"}]})",
        R"({"type":"multipleAnswer","value":[]})",
        R"({"type":"multipleAnswer","associatedSimpleObject":[1]})",
        R"({"type":"custom","value":{}})",
        R"({"type":"image"})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        OVChatMessage message;
        // Passing a std::string sets the JSON text itself, not a content that is then written as
        // JSON.
        message.setContent(std::string(text));
        const OVMessageContent content = message.messageContent();
        ASSERT_EQ(content.kind(), Kind::text);
        EXPECT_EQ(content.as<C::Text>()->text, "??");
    }
}

TEST_F(ContentMapping, missingMembersFallBackToDefaults) {
    struct Case {
        const char* text;
        std::string description;
    };
    const Case cases[] = {
        {R"({"type":"text"})", "??"},
        {R"({"type":"text","value":5})", "??"},
        {R"({"type":"number"})", "Number ??"},
        {R"({"type":"duration","value":"x","formattedValue":"f"})", "Duration f"},
        {R"({"type":"skip"})", "Skip ??"},
        {R"({"type":"custom","customCellIdentifier":"C","value":[1]})", "[:]"},
    };
    for (const auto& c : cases) {
        OVChatMessage message;
        message.setContent(std::string(c.text));
        EXPECT_EQ(message.messageContent().logDescription(), c.description) << c.text;
    }
    OVChatMessage number;
    number.setContent(std::string(R"({"type":"number"})"));
    EXPECT_EQ(number.messageContent().as<C::Number>()->value, 0);
}

// On an unstored message a content without a JSON form is dropped without an exception, and both
// texts stay as they were. Inside a store write the same contents make the write fail.
TEST_F(ContentMapping, valuesWithoutAJsonFormLeaveTheTextsUnchanged) {
    OVChatMessage message;
    message.setContent(C::text("before"));
    const std::string content = message.content();
    const auto answer = message.answeredValue();
    // None of the five calls could bring back "before" once it was overwritten, so one comparison
    // at the end covers them all.
    message.setContent(C::Number{std::nan(""), "NaN"});
    message.setContent(C::Date{pf::Date(std::numeric_limits<double>::infinity()), "never"});
    message.setContent(C::Date{pf::Date(1e300), "far"});
    message.setContent(C::Custom{{{"host", pf::HostObject{std::make_shared<int>(1), "int"}}}, "Cell"});
    message.setContent(C::text("\xff\xfe"));
    EXPECT_EQ(message.content(), content);
    EXPECT_EQ(message.answeredValue(), answer);
}

// A content that cannot be written gives its reason, and the write that was to store it
// fails: a stored message never ends up without what it was to say.
TEST_F(ContentMapping, aContentThatCannotBeWrittenFailsTheWrite) {
    useMemoryStore();
    // In the first row the byte E9 would start a three-byte sequence in UTF-8, but the string ends
    // there, so the text is not valid.
    const std::vector<std::pair<std::string, OVMessageContent>> cases = {
        {"Latin-1 text", C::text("caf\xe9")},
        {"a number that is not finite", C::Number{std::nan(""), "NaN"}},
        {"a date outside the range", C::Date{pf::Date(1e300), "far"}},
        {"a host object", C::Custom{{{"host", pf::HostObject{std::make_shared<int>(1), "int"}}}, "Cell"}},
    };
    auto stored = std::make_shared<OVChatMessage>();
    stored->setContent(C::text("before"));
    commit([&] { store()->add(stored); });
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        OVChatMessage loose;
        // trySetContent reports the reason as a result. The failed write further down must carry
        // the same description, so the cause is not lost on the way through the store.
        auto tried = loose.trySetContent(content);
        ASSERT_FALSE(tried.ok());
        EXPECT_NE(tried.error().localizedDescription.find("cannot be stored"), std::string::npos);
        // A failed write leaves the record unchanged, so every turn of the loop starts again from
        // "before".
        auto written = store()->write([&] { stored->setContent(content); });
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().localizedDescription, tried.error().localizedDescription);
        EXPECT_EQ(stored->messageContent().as<C::Text>()->text, "before");
    }
}

// The content holds only the type, since there is no link to write, and the picture data goes into
// the answer. Reading tries the cache first and decodes the answer only when the cache has
// nothing.
TEST_F(ContentMapping, anInMemoryPictureIsCachedAndStoredAsBase64Jpeg) {
    OVChatMessage message;
    const pf::UIImage picture = redSquare();
    message.setContent(ov::toMessageContent(picture));
    EXPECT_EQ(parsed(message.content()), (pf::Object{{"type", "image"}}));
    auto answer = answerOf(message);
    ASSERT_TRUE(answer && answer->count("base64"));
    EXPECT_FALSE(answer->count("value"));

    // This run: the very picture from the cache.
    auto shown = message.messageContent();
    ASSERT_EQ(shown.kind(), Kind::image);
    EXPECT_TRUE(*shown.as<C::Image>()->image.uiImage() == picture);

    // After a restart: decoded from the stored JPEG.
    pf::ServiceContext::current().reset();
    shown = message.messageContent();
    ASSERT_EQ(shown.kind(), Kind::image);
    // Being unequal to the original shows that this picture was decoded and not taken from the
    // cache; the width shows that it is still the same square.
    auto decoded = shown.as<C::Image>()->image.uiImage();
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(*decoded == picture);
    EXPECT_EQ(decoded->pixelWidth(), 4);
    EXPECT_TRUE(message.localImage().has_value());
}

TEST_F(ContentMapping, aPictureWithoutJpegStillShowsFromTheCache) {
    OVChatMessage message;
    // Set beforehand so that an overwritten or cleared answer would be noticed. An empty picture
    // gives no JPEG, so the answer is left alone and only the cache, under the message id, can
    // supply the picture.
    message.setAnsweredValue("previous");
    message.setContent(ov::toMessageContent(pf::UIImage()));
    EXPECT_EQ(parsed(message.content()), (pf::Object{{"type", "image"}}));
    EXPECT_EQ(message.answeredValue(), "previous");
    EXPECT_EQ(message.messageContent().kind(), Kind::image);
    EXPECT_TRUE(OVChatMessage::getImageInCache(message.id()).has_value());
}

// The answers fail at different stages: no JSON, a member that is no string, characters outside
// base64, bytes that are no picture, and no member at all. Each gives no picture and no exception.
TEST_F(ContentMapping, localImageNeedsADecodablePictureInTheAnswer) {
    const char* answers[] = {"not json", R"({"base64":5})", R"({"base64":"!!!"})", R"({"base64":"aGVsbG8="})",
                             R"({})"};
    for (const char* answer : answers) {
        OVChatMessage message;
        message.setAnsweredValue(std::string(answer));
        EXPECT_FALSE(message.localImage().has_value()) << answer;
    }
    EXPECT_FALSE(OVChatMessage().localImage().has_value());
}

// A stored picture is outside data: one that claims more pixels than the decoder allows is
// refused before anything is allocated for it.
TEST_F(ContentMapping, aPictureClaimingTooManyPixelsIsNotDecoded) {
    auto jpeg = redSquare().jpegData(1.0);
    ASSERT_TRUE(jpeg.ok());
    // Writes the answer by hand so that altered bytes get in. The content names no link, so
    // reading depends on the picture in the answer.
    auto answerHolding = [](std::vector<std::uint8_t> bytes) {
        OVChatMessage message;
        message.setContent(std::string(R"({"type":"image"})"));
        message.setAnsweredValue("{\"base64\":\"" + pf::Base64::encode(pf::Data(std::move(bytes))) + "\"}");
        return message;
    };
    std::vector<std::uint8_t> bytes = jpeg.value().bytes();
    // The unaltered bytes must decode, otherwise the refusal below would say nothing about the
    // size.
    EXPECT_TRUE(answerHolding(bytes).localImage().has_value());
    bool patched = false;
    // Looks for the JPEG frame header, marker FF C0 (baseline) or FF C2 (progressive). After the
    // two marker bytes come two of length and one of precision, which puts the height at offsets 5
    // and 6 and the width at 7 and 8. The bytes EA 60 are 234 * 256 + 96 = 60000. The loop
    // condition keeps offset 8 inside the data.
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            // Height, then width, each 60000.
            bytes[i + 5] = 0xEA;
            bytes[i + 6] = 0x60;
            bytes[i + 7] = 0xEA;
            bytes[i + 8] = 0x60;
            patched = true;
            break;
        }
    }
    // Without a patched header the rest would run on the unaltered picture, so stop here.
    ASSERT_TRUE(patched);
    const OVChatMessage message = answerHolding(bytes);
    EXPECT_FALSE(message.localImage().has_value());
    const OVMessageContent content = message.messageContent();
    ASSERT_EQ(content.kind(), Kind::text);
    EXPECT_EQ(content.as<C::Text>()->text, "??");
}

TEST_F(ContentMapping, jsonReadersOfTheContentText) {
    OVChatMessage message;
    message.setContent(
        std::string(R"({"value":[1],"formattedValue":3,"associatedSimpleObject":[{"title":"T"}]})"));
    EXPECT_EQ(message.jsonValue(), pf::Value(pf::Array{1}));
    EXPECT_FALSE(message.jsonFormattedValue());
    auto items = message.jsonAssociatedValue();
    ASSERT_TRUE(items && items->size() == 1);
    EXPECT_EQ((*items)[0]->id, "??");
    EXPECT_EQ((*items)[0]->title, "T");
    message.setContent(std::string("[]"));
    EXPECT_FALSE(message.jsonContent() || message.jsonValue() || message.jsonAssociatedValue());
}

// These raw values are what stored texts contain, so changing one would make existing texts
// unreadable. The match is exact: "Text" is not "text".
TEST_F(ContentMapping, vocabulariesRoundTripThroughTheirRawValues) {
    for (auto key :
         {JSONAnswer::key::value, JSONAnswer::key::associatedSimpleObject, JSONAnswer::key::formattedValue,
          JSONAnswer::key::base64, JSONAnswer::key::customCellIdentifier, JSONAnswer::key::type}) {
        EXPECT_EQ(ov::fromRawValue<JSONAnswer::key>(ov::rawValue(key)), key);
    }
    EXPECT_EQ(ov::rawValue(JSONAnswer::typeValue::multipleAnswer), "multipleAnswer");
    EXPECT_EQ(ov::fromRawValue<JSONAnswer::typeValue>("securedText"), JSONAnswer::typeValue::securedText);
    EXPECT_FALSE(ov::fromRawValue<JSONAnswer::typeValue>("Text"));
    EXPECT_FALSE(ov::fromRawValue<ChatMessageState>("waiting"));
}

}  // namespace
}  // namespace ov::test
