#include "Merrow/botlib/BotFileAddresses.hpp"

#include <cctype>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "Merrow/botlib/ServerRequestText.hpp"
#include "Merrow/botmodel/MessageConstants.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"
#include "Merrow/content/OVStringType.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/values/Url.hpp"

namespace {

using Kind = pf::AddressRefusal::Kind;

constexpr const char* kPictureOriginsSetting =
    "the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins)";

// How the chat takes one address.
enum class Reading {
    // Loaded as written.
    shown,
    // No address at all: the element shows what it shows without one.
    notAddress,
    // An address of another kind ("cat.png", "mailto:…"): asked of the image loader, which loads
    // only web addresses.
    notWeb,
    // Plain http that the client's policy does not load.
    plainHttp,
    // An http(s) address that readers would take to different places, which the client loads
    // nowhere.
    readsOtherwise,
};

struct Judged {
    Reading reading = Reading::shown;
    // The client's refusal, kept where it tells more than the reading: its reason, the form to
    // write, the origin to name.
    std::optional<pf::AddressRefusal> refusal;
};

// What the element loads the address as: a picture (through the image loader and the HTTP
// client), or a page (opened by the web view, which reads it as a browser does and which the
// client's policy does not govern: a page is told only when the chat shows its text instead).
enum class Loaded { picture, page };

Judged judge(std::string_view text, const pf::HttpPolicy& policy, Loaded loaded) {
    std::optional<pf::AddressRefusal> refusal = pf::refusalOf(text, policy);
    const bool told = refusal && (refusal->kind == Kind::readsOtherwise || refusal->kind == Kind::unreadable);
    const auto url = loaded == Loaded::picture ? ov::pictureAddress(text) : pf::webAddress(text);
    if (!url) {
        return {Reading::notAddress, told ? refusal : std::nullopt};
    }
    if (!url->isHttpOrHttps()) {
        return {Reading::notWeb, std::nullopt};
    }
    // The web view opens every web address it is handed, as a browser reads it: only a picture
    // goes through the HTTP client and its policy.
    if (!refusal || loaded == Loaded::page) {
        return {};
    }
    if (told) {
        return {Reading::readsOtherwise, refusal};
    }
    switch (refusal->kind) {
        case Kind::plainHttpOtherForm:
        case Kind::plainHttpNotAllowed:
        case Kind::plainHttpElsewhere:
            return {Reading::plainHttp, refusal};
        default:
            return {Reading::notWeb, std::nullopt};
    }
}

// True when readers split `text` into user info and host each their own way: a backslash stands
// before its last "@", which the URL Standard takes for the end of the host and libcurl for a
// character of the user info. Quoting it without what one of them takes for user info would show
// a valid-looking address of another host, or a password.
bool splitsOtherwise(std::string_view text) {
    const std::size_t at = text.rfind('@');
    return at != std::string_view::npos && text.substr(0, at).find('\\') != std::string_view::npos;
}

// `text` as a phrase quotes it: "text" or, where what could be its user info, query and fragment
// is left out, "text" (shown without …); not at all when readers split it otherwise.
std::string quotedAddress(std::string_view text) {
    if (splitsOtherwise(text)) {
        return "(not quoted: readers take what stands before its \"@\" for a user name and password or for "
               "its host, each their own way)";
    }
    const std::string kept = pf::addressExcerpt(text);
    if (kept == pf::excerpt(text, pf::ExcerptKeeps::start, pf::kAddressShownLength)) {
        return "\"" + kept + "\"";
    }
    return "\"" + kept + "\" (shown without its user info, query and fragment)";
}

// The client's reason, as a clause in parentheses after the quoted address.
std::string reasonOf(const pf::AddressRefusal& refusal) {
    switch (refusal.kind) {
        case Kind::readsOtherwise:
            return " (" + refusal.holds + ")";
        case Kind::unreadable:
            return " (it cannot be read as an address: a host, and a port of 1 to 65535)";
        case Kind::plainHttpElsewhere:
            return " (plain http to another machine)";
        case Kind::plainHttpOtherForm:
            return " (its host " + refusal.parts->host +
                   " is this machine written in a form that the HTTP client does not take for it: write it " +
                   pf::addressExcerpt(refusal.writeInstead.value_or("")) + ")";
        default:
            return "";
    }
}

// What to write so that the client loads the address, as a sentence to follow the phrase.
std::string remedyOf(const pf::AddressRefusal& refusal, std::string_view text) {
    const std::string userInfo =
        ov::keepsUserInfo(refusal, text) ? ", with the user name and password it holds" : "";
    const std::string allow = refusal.originToAllow ? ", and name the origin " + *refusal.originToAllow +
                                                          " in " + kPictureOriginsSetting
                                                    : std::string();
    switch (refusal.kind) {
        case Kind::readsOtherwise:
            return refusal.writeInstead ? ". Write it " + ov::addressToWrite(refusal) + userInfo + allow
                                        : ". Write it without that";
        case Kind::unreadable:
            return ". Write it https://host/…, with a port of 1 to 65535 if it names one";
        case Kind::plainHttpElsewhere: {
            // The client's own remedy: the same address written with https.
            pf::UrlParts https = *refusal.parts;
            https.scheme = "https";
            https.userInfo.reset();
            return ". Write it " + pf::addressExcerpt(https.address()) + userInfo + ", with https";
        }
        case Kind::plainHttpOtherForm:
            // The form to write is in the reason; the origin to name, when it needs one, follows.
            return refusal.originToAllow ? ". Name the origin " + *refusal.originToAllow + " in " +
                                               kPictureOriginsSetting + ", or write an https address"
                                         : "";
        case Kind::plainHttpNotAllowed:
            if (refusal.originWrittenOtherwise) {
                return ". " + std::string(kPictureOriginsSetting) + " names its origin " +
                       pf::addressExcerpt(*refusal.originWrittenOtherwise) +
                       ", which writes this machine's address in a form that the client does not take for "
                       "it: name it " +
                       refusal.originToAllow.value_or("") + " there, as the address writes it";
            }
            return ". Name its origin " + refusal.originToAllow.value_or("") + " in " +
                   kPictureOriginsSetting + ", or write an https address";
        default:
            return "";
    }
}

// What the chat shows for an element whose address it takes as `reading`, in its words: what the
// address is not (for one text, and for several), and what shows instead.
struct Wording {
    std::string notOne;
    std::string notMany;
    std::string shown;
};

// The phrases of the addresses `texts` of one element, each judged under `policy`: one for each
// address the client gives a reason for, one for each other reading with every text it holds.
class ElementPhrases {
public:
    ElementPhrases(std::string element, std::string field) : m_element(std::move(element)), m_field(field) {}

    void add(const std::string& text, const Judged& judged) {
        if (judged.reading == Reading::shown) {
            return;
        }
        if (judged.refusal || splitsOtherwise(text)) {
            m_told.push_back({&text, judged});
            return;
        }
        m_grouped[static_cast<int>(judged.reading)].push_back(&text);
    }

    // Appends the phrases to `found`, readings in the order of Reading; `wording` gives each
    // reading's words.
    template <class WordingOf>
    void appendTo(std::vector<std::string>& found, const WordingOf& wording) const {
        for (int reading = static_cast<int>(Reading::notAddress);
             reading <= static_cast<int>(Reading::readsOtherwise); ++reading) {
            const Wording words = wording(static_cast<Reading>(reading));
            for (const auto& [text, judged] : m_told) {
                if (judged.reading != static_cast<Reading>(reading)) {
                    continue;
                }
                found.push_back(m_element + " has the " + m_field + " " + quotedAddress(*text) +
                                (judged.refusal ? reasonOf(*judged.refusal) : std::string()) +
                                ", which is not " + words.notOne + ": " + words.shown +
                                (judged.refusal ? remedyOf(*judged.refusal, *text) : std::string()));
            }
            const std::vector<const std::string*>& texts = m_grouped[reading];
            if (texts.empty()) {
                continue;
            }
            const std::string first = m_element + " has the " + m_field + " " + quotedAddress(*texts.front());
            if (texts.size() == 1) {
                found.push_back(first + ", which is not " + words.notOne + ": " + words.shown);
            } else {
                found.push_back(first + " and " + std::to_string(texts.size() - 1) + " more that are not " +
                                words.notMany + ": " + words.shown + " when it draws one of them");
            }
        }
    }

private:
    struct Told {
        const std::string* text;
        Judged judged;
    };
    std::string m_element;
    std::string m_field;
    std::vector<Told> m_told;
    std::vector<const std::string*> m_grouped[static_cast<int>(Reading::readsOtherwise) + 1];
};

constexpr const char* kFailsToLoad = "the placeholder picture of an image that fails to load";
constexpr const char* kPlainHttpOnlyHere =
    ", as the image loader loads plain http only from a loopback address, and only when the host allows it";
constexpr const char* kNoReaderTakesIt =
    ", as the HTTP client loads no address that readers would take to different places";

// The words of an "image" message's bubble.
Wording imageBubble(Reading reading) {
    switch (reading) {
        case Reading::notAddress:
            return {"an address the image bubble can show", "addresses the image bubble can show",
                    "its bubble reads \"??\""};
        case Reading::notWeb:
            return {"a web address (http or https)", "web addresses (http or https)",
                    std::string("its bubble shows ") + kFailsToLoad};
        case Reading::plainHttp:
            return {"an https address", "https addresses",
                    std::string("its bubble shows ") + kFailsToLoad + kPlainHttpOnlyHere};
        default:
            return {"an address that every reader takes to the same host",
                    "addresses that every reader takes to the same host",
                    std::string("its bubble shows ") + kFailsToLoad + kNoReaderTakesIt};
    }
}

// The words of a "text" message's bubble whose text the chat shows as a picture, a GIF or a page.
Wording linkBubble(Reading reading, OVStringType type) {
    const bool page = type == OVStringType::otherWebURL;
    const std::string kind = page ? "a page" : type == OVStringType::gifURL ? "a GIF" : "a picture";
    const std::string fails = page ? "a page that does not load" : kFailsToLoad;
    switch (reading) {
        case Reading::notAddress:
            return {"an address the chat can show as " + kind, "addresses the chat can show as " + kind,
                    "its bubble shows the text as written"};
        case Reading::notWeb:
            return {"a web address (http or https)", "web addresses (http or https)",
                    "its bubble shows " + fails};
        case Reading::plainHttp:
            return {"an https address", "https addresses", "its bubble shows " + fails + kPlainHttpOnlyHere};
        default:
            return {"an address that every reader takes to the same host",
                    "addresses that every reader takes to the same host",
                    "its bubble shows " + fails + kNoReaderTakesIt};
    }
}

// The words of a picture the chat shows beside the element (the bot's avatar, an option's
// picture): `none` is what shows without one.
Wording sidePicture(Reading reading, const std::string& none, const std::string& fails) {
    switch (reading) {
        case Reading::notAddress:
            return {"an address the chat can show", "addresses the chat can show", none};
        case Reading::notWeb:
            return {"a web address (http or https)", "web addresses (http or https)", none};
        case Reading::plainHttp:
            return {"an https address", "https addresses", fails + kPlainHttpOnlyHere};
        default:
            return {"an address that every reader takes to the same host",
                    "addresses that every reader takes to the same host", fails + kNoReaderTakesIt};
    }
}

std::string namedElement(std::string_view kind, const std::optional<std::string>& id) {
    return std::string(kind) + " " + (id ? pf::quotedExcerpt(*id) : std::string("without id"));
}

// True when `text` may hold a placeholder ("<name>"), which the engine fills from the bot
// context before the bubble reads the text.
bool mayHoldPlaceholder(std::string_view text) {
    const std::size_t open = text.find('<');
    return open != std::string_view::npos && text.find('>', open + 1) != std::string_view::npos;
}

// Every text `message` may draw, each once: a translation may belong to several variants.
std::vector<const std::string*> textsOf(const OVWMBot& bot, const OVWMMessage& message) {
    std::vector<const std::string*> texts;
    const OVWMABTestingString* set = bot.getABTestingString(message.textId);
    if (!set) {
        return texts;
    }
    std::unordered_set<const OVWMStringTranslation*> seen;
    for (const OVWMLocalizedString* variant : bot.getLocalizedStrings(set->localizedStringIds)) {
        for (const OVWMStringTranslation* translation :
             bot.getStringTranslations(variant->stringTranslationIds)) {
            if (translation->text && seen.insert(translation).second &&
                !mayHoldPlaceholder(*translation->text)) {
                texts.push_back(&*translation->text);
            }
        }
    }
    return texts;
}

}  // namespace

namespace ov {

std::vector<std::string> unshownAddresses(const OVWMBot& edited, const pf::HttpPolicy& policy) {
    // Every message's texts are looked up: a bot edited in code is indexed once for them all.
    const std::shared_ptr<const OVWMBot> indexed = edited.hasIndex() ? nullptr : edited.indexedCopy();
    const OVWMBot& bot = indexed ? *indexed : edited;
    std::vector<std::string> found;
    if (bot.avatarUrl) {
        ElementPhrases avatar("the bot", "avatarUrl");
        avatar.add(*bot.avatarUrl, judge(*bot.avatarUrl, policy, Loaded::picture));
        avatar.appendTo(found, [](Reading reading) {
            return sidePicture(reading, "its messages show no avatar",
                               "its messages show an avatar that fails to load");
        });
    }
    const std::string imageType(ov::rawValue(MessageConstants::MessageType::image));
    const std::string textType(ov::rawValue(MessageConstants::MessageType::text));
    for (const OVWMMessage& message : bot.messages) {
        if (!message.type || (*message.type != imageType && *message.type != textType)) {
            continue;
        }
        const bool image = *message.type == imageType;
        if (image) {
            ElementPhrases phrases(namedElement("message", message.id) + " of type \"image\"", "text");
            for (const std::string* text : textsOf(bot, message)) {
                phrases.add(*text, judge(*text, policy, Loaded::picture));
            }
            phrases.appendTo(found, imageBubble);
            continue;
        }
        // A text message shows each text it draws as a picture, a GIF or a page by the text's own
        // form: the texts of one kind are told together.
        for (const OVStringType kind :
             {OVStringType::imageURL, OVStringType::gifURL, OVStringType::otherWebURL}) {
            ElementPhrases phrases(namedElement("message", message.id) + " of type \"text\"", "text");
            for (const std::string* text : textsOf(bot, message)) {
                if (ov::textType(*text) == kind) {
                    phrases.add(*text,
                                judge(*text, policy,
                                      kind == OVStringType::otherWebURL ? Loaded::page : Loaded::picture));
                }
            }
            phrases.appendTo(found, [kind](Reading reading) { return linkBubble(reading, kind); });
        }
    }
    for (const OVWMInput& input : bot.inputs) {
        const auto& options = input.options.value_or(std::vector<OVWMInputOption>{});
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (!options[i].imageUrl) {
                continue;
            }
            ElementPhrases option(
                "option " + std::to_string(i + 1) + " of " + namedElement("input", input.id), "imageUrl");
            option.add(*options[i].imageUrl, judge(*options[i].imageUrl, policy, Loaded::picture));
            option.appendTo(found, [](Reading reading) {
                return sidePicture(reading, "it shows no picture", "its picture fails to load");
            });
        }
    }
    return found;
}

}  // namespace ov
