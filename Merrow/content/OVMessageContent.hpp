// What one bubble shows and what an input hands back when the user answers.
//
// An in-memory value with fifteen alternatives (text, date, number, duration, distance,
// boolean, multipleObject, image, gif, web, custom, skip, waiting, endBot, error); a message
// record writes it into its content and answer JSON texts and rebuilds it when read. The
// items of `boolean` and `multipleObject` are shared objects, so a copy of a content refers
// to the same items. No equality. Main thread, like its callers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Merrow/content/OVImage.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/values/Date.hpp"
#include "platform/values/Url.hpp"

class OVMessageContent {
public:
    struct Text {
        std::string text;
        bool secured = false;  // typed with hidden entry
    };
    struct Date {
        pf::Date date;
        std::string formattedValue;
    };
    struct Number {
        double value = 0;
        std::string formattedValue;
    };
    struct Duration {
        double value = 0;  // seconds
        std::string formattedValue;
    };
    struct Distance {
        double value = 0;  // metres
        std::string formattedValue;
    };
    struct Boolean {
        bool bool_ = false;
        std::shared_ptr<OVSimpleObject> object;  // the item standing for the chosen side
    };
    struct MultipleObject {
        std::vector<std::shared_ptr<OVSimpleObject>> objects;  // in choice order
    };
    struct Image {
        OVImage image;
    };
    struct Gif {
        pf::Url url;
    };
    struct Web {
        pf::Url url;
    };
    struct Custom {
        pf::Object userInfo;
        std::string cellIdentifier;
    };
    struct Skip {
        std::string text;
    };
    struct Waiting {
        bool cellToBeCached = false;
    };
    struct EndBot {
        std::string text;
        std::string buttonTitle;
    };
    struct Error {
        std::string message;
    };

    // The alternatives, in tag order.
    enum class Kind {
        text,
        date,
        number,
        duration,
        distance,
        boolean,
        multipleObject,
        image,
        gif,
        web,
        custom,
        skip,
        waiting,
        endBot,
        error
    };
    using Payload = std::variant<Text, Date, Number, Duration, Distance, Boolean, MultipleObject, Image, Gif,
                                 Web, Custom, Skip, Waiting, EndBot, Error>;

    // A content from any one of the payloads: OVMessageContent(OVMessageContent::Skip{"No"}).
    template <class T>
    requires std::is_constructible_v<Payload, T&&> OVMessageContent(T&& payload)
        : m_payload(std::forward<T>(payload)) {}

    static OVMessageContent text(std::string text, bool secured = false) {
        return Text{std::move(text), secured};
    }
    static OVMessageContent image(OVImage image) { return Image{std::move(image)}; }
    static OVMessageContent error(std::string message) { return Error{std::move(message)}; }

    Kind kind() const { return static_cast<Kind>(m_payload.index()); }
    const Payload& payload() const { return m_payload; }
    // The payload when the content is of that alternative, else null.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&m_payload);
    }

    // A one-line description for logs and analytics; a secured text is ten bullets whatever
    // its length.
    std::string logDescription() const;
    // True for gif and web, the flag of waiting, false otherwise: the bubble list then keeps
    // a cell of its own for the message.
    bool requieredToBeCache() const;

    // The content a bot text stands for: a text, or for a link (see ov::textType) an image, a
    // GIF or a web page. A text that looks like a link but is not a valid URL stays a text.
    static OVMessageContent extrapolatedMessageContent(std::string_view text);

private:
    Payload m_payload;
};

namespace ov {

// toMessageContent of a picture: the image content holding it in memory.
inline OVMessageContent toMessageContent(const pf::UIImage& image) {
    return OVMessageContent::image(OVImage::image(image));
}

}  // namespace ov
