#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"

#include "Merrow/content/OVStringType.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/values/HttpUrlParts.hpp"
#include "platform/values/Text.hpp"

namespace {

// Texts of a custom content longer than this many user-perceived characters are cut in its
// log description, so that one host value cannot flood the log.
constexpr std::int64_t kLongestShownText = 100;

// A JSON value on one line, escaped as compact JSON writes it.
std::string compactJson(const pf::Value& value) {
    auto written = pf::writeJson(value);
    return written ? written.value() : std::string("<unwritable>");
}

// One value of a custom content's map on one line: a text longer than 100 characters is cut
// and marked with "..." inside its quotes; everything is its compact JSON (a host object its
// type name).
std::string describeValue(const pf::Value& value) {
    if (const std::string* text = value.stringPtr();
        text && pf::text::graphemeCount(*text) > kLongestShownText) {
        return compactJson(pf::Value(pf::text::graphemePrefix(*text, kLongestShownText) + "..."));
    }
    if (const pf::HostObject* host = value.asHost()) {
        return "<" + host->typeName + ">";
    }
    return compactJson(value);
}

std::string describeMap(const pf::Object& map) {
    if (map.empty()) {
        return "[:]";
    }
    std::string out = "[";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) {
            out += ", ";
        }
        first = false;
        out += compactJson(pf::Value(key)) + ": " + describeValue(value);
    }
    return out + "]";
}

std::string itemLabel(const std::shared_ptr<OVSimpleObject>& item) {
    if (!item) {
        return "";
    }
    return item->title ? *item->title : item->id.value_or("");
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string OVMessageContent::logDescription() const {
    return std::visit(
        Overloaded{
            [](const Text& c) -> std::string {
                return c.secured ? std::string("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022")
                                 : c.text;
            },
            [](const Date& c) -> std::string { return c.formattedValue; },
            [](const Number& c) -> std::string { return "Number " + c.formattedValue; },
            [](const Duration& c) -> std::string { return "Duration " + c.formattedValue; },
            [](const Distance& c) -> std::string { return "Distance " + c.formattedValue; },
            [](const Boolean& c) -> std::string {
                std::string mark = c.bool_ ? "\u2714\uFE0E" : "\U00010102";
                std::string title = c.object && c.object->title ? *c.object->title : std::string();
                return mark + " " + title;
            },
            [](const MultipleObject& c) -> std::string {
                std::string out = "multipleObject : ";
                for (std::size_t i = 0; i < c.objects.size(); ++i) {
                    out += (i == 0 ? "" : ", ") + itemLabel(c.objects[i]);
                }
                return out;
            },
            [](const Image&) -> std::string { return "image"; },
            [](const Gif& c) -> std::string { return "Gif: " + c.url.absoluteString(); },
            [](const Web& c) -> std::string { return "Web Url based : " + c.url.absoluteString(); },
            [](const Custom& c) -> std::string { return describeMap(c.userInfo); },
            [](const Skip& c) -> std::string { return "Skip " + c.text; },
            [](const Waiting&) -> std::string { return "Waiting ..."; },
            [](const EndBot& c) -> std::string { return c.text + " (endBot)"; },
            [](const Error& c) -> std::string { return "Error :" + c.message; },
        },
        m_payload);
}

bool OVMessageContent::requieredToBeCache() const {
    switch (kind()) {
        case Kind::gif:
        case Kind::web:
            return true;
        case Kind::waiting:
            return as<Waiting>()->cellToBeCached;
        default:
            return false;
    }
}

OVMessageContent OVMessageContent::extrapolatedMessageContent(std::string_view text) {
    const OVStringType type = ov::textType(text);
    if (type == OVStringType::plain) {
        return OVMessageContent::text(std::string(text));
    }
    // A picture is loaded and cached under the client's one form of its address; a page is opened
    // at the address as written.
    auto url = type == OVStringType::otherWebURL ? pf::webAddress(text) : ov::pictureAddress(text);
    if (!url) {
        return OVMessageContent::text(std::string(text));
    }
    switch (type) {
        case OVStringType::imageURL:
            return OVMessageContent::image(OVImage::urlBased(*url));
        case OVStringType::gifURL:
            return Gif{*url};
        default:
            return Web{*url};
    }
}
