/*
 * Converts a chat message between its stored JSON texts and the content shown on screen. Writing
 * goes through writeContent(), which makes two JSON objects for most kinds: `content`, for
 * display, and `answeredValue`, for the answer. Reading decodes `content`, keeps the result beside
 * the record and rebuilds the content by its type, after messageContent() has looked at the end
 * button and the status. The linked input records say what the user is asked for. Server and bot
 * flags live in a separate status record under the message's id, and pictures in a memory cache
 * under the same id.
 */
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"

#include "Merrow/botmodel/ChatMessageStatusConstants.hpp"
#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/botmodel/Stringify.hpp"
#include "Merrow/storemodel/ModelStringConversions.hpp"
#include "Merrow/storemodel/RecordDefaults.hpp"
#include "Merrow/storemodel/TemporaryCacheImageManager.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/values/Base64.hpp"
#include "platform/values/Text.hpp"

#include <atomic>

const pf::RecordType& OVChatMessage::declaredType() {
    // A message made without a status counts as sent, so a waiting or failed message needs its
    // status set explicitly.
    static const pf::RecordType& type = pf::RecordType::declare<OVChatMessage>(
        "OVChatMessage",
        {
            pf::Field::string("id", ov::newRecordId),
            pf::Field::optionalString("localizedStringId"),
            pf::Field::optionalString("nodeId"),
            pf::Field::date("updatedAt", ov::creationTime),
            pf::Field::date("sendingDate", ov::creationTime),
            pf::Field::optionalString("backgroundAnimation"),
            pf::Field::optionalString("foregroundAnimation"),
            pf::Field::link("inputKeyboard", "OVChatInputKeyboard").deep(),
            pf::Field::link("inputPicture", "OVChatInputPicture").deep(),
            pf::Field::link("inputDate", "OVChatInputDate").deep(),
            pf::Field::link("inputNumber", "OVChatInputNumber").deep(),
            pf::Field::link("inputChoice", "OVChatInputChoice").deep(),
            pf::Field::link("inputCustomController", "OVChatInputCustomController").deep(),
            pf::Field::string("content"),
            pf::Field::optionalString("answeredValue"),
            pf::Field::string("status", std::string(ov::rawValue(ChatMessageStatusConstants::sent))),
            pf::Field::optionalString("errorMessage"),
            pf::Field::optionalString("endType"),
            pf::Field::boolean("showEndButton"),
            pf::Field::boolean("isFromServer"),
            pf::Field::optionalString("asyncTaskId"),
            pf::Field::boolean("deleted"),
        });
    return type;
}

// Sets the one link whose field name in declaredType() is given and leaves the other links as they
// are. A name outside the six is a programming error and ends in pf::fatal().
void OVChatMessage::setLink(std::string_view relationName, const std::shared_ptr<OVChatInput>& input) {
    std::size_t field;
    if (relationName == "inputKeyboard") {
        field = kInputKeyboard;
    } else if (relationName == "inputPicture") {
        field = kInputPicture;
    } else if (relationName == "inputDate") {
        field = kInputDate;
    } else if (relationName == "inputNumber") {
        field = kInputNumber;
    } else if (relationName == "inputChoice") {
        field = kInputChoice;
    } else if (relationName == "inputCustomController") {
        field = kInputCustomController;
    } else {
        pf::fatal("OVChatMessage::setLink: \"" + std::string(relationName) + "\" is not an input relation");
    }
    setLinkField(field, input);
}

// A stored name that matches no known animation reads the same as no animation.
std::optional<BackgroundAnimation> OVChatMessage::backgroundAnimationType() const {
    auto text = backgroundAnimation();
    return text ? ov::fromRawValue<BackgroundAnimation>(*text) : std::nullopt;
}

std::optional<ForegroundAnimation> OVChatMessage::foregroundAnimationType() const {
    auto text = foregroundAnimation();
    return text ? ov::fromRawValue<ForegroundAnimation>(*text) : std::nullopt;
}

// A new kind of input must be added to this list, and also to setLink(), removeInputPointers(),
// messageInputType(), inputType() and gdpr(), which each name the kinds themselves.
bool OVChatMessage::doesContainAChatInput() const {
    for (std::size_t field :
         {kInputKeyboard, kInputPicture, kInputDate, kInputNumber, kInputChoice, kInputCustomController}) {
        if (linkField(field) != nullptr) {
            return true;
        }
    }
    return false;
}

// When the store has no status for this message, the result is a new record with the message's id
// that is not yet stored. A change to it lasts only if it is then added, as writeStatusFlag()
// does.
std::shared_ptr<OVChatMessageStatus> OVChatMessage::getChatMessageStatus() const {
    if (auto stored = ov::WorkflowManager()->object<OVChatMessageStatus>(id())) {
        return stored;
    }
    return std::make_shared<OVChatMessageStatus>(id());
}

namespace {

// Shared by the two flag setters below, which pass the member function to call.
pf::Result<void> writeStatusFlag(const OVChatMessage& message, void (OVChatMessageStatus::*setter)(bool),
                                 bool value) {
    auto store = ov::WorkflowManager();
    auto status = message.getChatMessageStatus();
    // An invalidated record can no longer be written to, so the change is skipped and reported as
    // success.
    if (status->isInvalidated()) {
        return pf::Result<void>::success();
    }
    // The flag is set inside the transaction because the status may already be a stored record.
    // Adding it in the same write also brings in a status that was made just now.
    return store->write([&] {
        ((*status).*setter)(value);
        store->add(status, true);
    });
}

}  // namespace

pf::Result<void> OVChatMessage::setTreatedByServer(bool treated) const {
    return writeStatusFlag(*this, &OVChatMessageStatus::setTreatedByServer, treated);
}

pf::Result<void> OVChatMessage::setWasBotRunning(bool running) const {
    return writeStatusFlag(*this, &OVChatMessageStatus::setWasBotRunning, running);
}

bool OVChatMessage::isTreatedByServer() const {
    return isTreatedByServer(*ov::WorkflowManager());
}

// Looks in the store the caller passes, so the answer comes from that store and not from
// WorkflowManager(). A message without a status record counts as not treated, and none is created
// by asking.
bool OVChatMessage::isTreatedByServer(const pf::Store& store) const {
    auto stored = store.object<OVChatMessageStatus>(stringField(kId));
    return stored != nullptr && stored->treatedByServer();
}

// As with isTreatedByServer(), a missing status record means false.
bool OVChatMessage::wasBotRunning() const {
    auto stored = ov::WorkflowManager()->object<OVChatMessageStatus>(id());
    return stored != nullptr && stored->wasBotRunning();
}

// ---- content and answer ----

namespace {

// What a secured text's content shows in place of the typed value.
constexpr const char* kSecuredTextMask = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
// The text a content reads as when a member it needs is missing.
constexpr const char* kMissingText = "??";

// Both the writing and the reading code take their member names from here, which keeps the two
// formats the same.
std::string key(JSONAnswer::key k) {
    return std::string(ov::rawValue(k));
}

pf::Value typeText(JSONAnswer::typeValue t) {
    return pf::Value(std::string(ov::rawValue(t)));
}

// The pretty-printed text of a map, or why it cannot be written as JSON.
pf::Result<std::string> prettyText(const pf::Object& map) {
    return pf::writeJson(pf::Value(map), pf::JsonStyle::Pretty);
}

pf::Error contentError(const std::string& why) {
    return pf::Error{"ov.content", 1, "the message content cannot be stored: " + why};
}

// A missing item or id becomes null instead of being left out, so the list of ids keeps one entry
// per item.
pf::Value itemId(const std::shared_ptr<OVSimpleObject>& item) {
    return item && item->id ? pf::Value(*item->id) : pf::Value(nullptr);
}

// A missing item becomes an empty object, which associatedValueIn() still accepts as an element.
pf::Object itemJson(const std::shared_ptr<OVSimpleObject>& item) {
    return item ? item->toJson() : pf::Object{};
}

}  // namespace

// Returns nothing, so a failure shows up as a failed write transaction; saveTexts() is the form
// that hands the error back.
void OVChatMessage::save(const pf::Object& messageContent, const pf::Object& answer) {
    if (auto saved = saveTexts(messageContent, answer); !saved) {
        failStoredWrite(saved.error());
    }
}

// Both texts are made before either is set. Each one that could be made is stored even when the
// other fails, and the error of the content is reported before that of the answer.
pf::Result<void> OVChatMessage::saveTexts(const pf::Object& messageContent, const pf::Object& answer) {
    auto content = prettyText(messageContent);
    auto answered = prettyText(answer);
    if (content) {
        setContent(std::move(content.value()));
    }
    if (answered) {
        setAnsweredValue(std::move(answered.value()));
    }
    if (!content) {
        return contentError(content.error().localizedDescription);
    }
    if (!answered) {
        return contentError(answered.error().localizedDescription);
    }
    return pf::Result<void>::success();
}

// For callers that rely on the open write failing; trySetContent() also returns the error.
void OVChatMessage::setContent(const OVMessageContent& content) {
    (void)trySetContent(content);
}

pf::Result<void> OVChatMessage::trySetContent(const OVMessageContent& content) {
    auto written = writeContent(content);
    if (!written) {
        failStoredWrite(written.error());
    }
    return written;
}

// A record that has no store, or whose store is not in a write transaction, has no write to fail.
// The error then reaches the caller just through a returned result.
void OVChatMessage::failStoredWrite(const pf::Error& error) {
    // The write that was to store this content fails, rather than storing the message
    // without it.
    if (auto* store = this->store(); store != nullptr && store->isInWriteTransaction()) {
        store->failWrite(error);
    }
}

// In each pair passed to saveTexts(), the first object carries the `type` that
// getStandardContent() later switches on, and the second is the answer, without a type. Kinds that
// store no texts change the status or nothing at all.
pf::Result<void> OVChatMessage::writeContent(const OVMessageContent& content) {
    using K = JSONAnswer::key;
    using T = JSONAnswer::typeValue;
    using C = OVMessageContent;
    // Number, duration and distance differ just in their type. A distance of 1.5 shown as "1.5 km"
    // stores value 1.5 and formattedValue "1.5 km" in both texts, with the type added to the
    // content.
    auto numberContent = [this](double value, const std::string& formatted, T type) {
        return saveTexts(
            {{key(K::value), value}, {key(K::formattedValue), formatted}, {key(K::type), typeText(type)}},
            {{key(K::value), value}, {key(K::formattedValue), formatted}});
    };
    switch (content.kind()) {
        case C::Kind::text: {
            const auto& text = *content.as<C::Text>();
            // The content gets a mask of fixed length, so what is displayed shows neither the
            // typed text nor its length; the typed text goes into the answer.
            if (text.secured) {
                return saveTexts(
                    {{key(K::value), kSecuredTextMask}, {key(K::type), typeText(T::securedText)}},
                    {{key(K::value), text.text}});
            }
            return saveTexts({{key(K::value), text.text}, {key(K::type), typeText(T::text)}},
                             {{key(K::value), text.text}});
        }
        case C::Kind::date: {
            const auto& date = *content.as<C::Date>();
            // The conversion gives none for a date it cannot express in milliseconds. Returning
            // here leaves both stored texts as they were.
            auto millis = date.date.toMillis();
            if (!millis) {
                return contentError("the date is outside the range that can be stored");
            }
            return saveTexts({{key(K::value), *millis},
                              {key(K::formattedValue), date.formattedValue},
                              {key(K::type), typeText(T::date)}},
                             {{key(K::value), *millis}, {key(K::formattedValue), date.formattedValue}});
        }
        case C::Kind::number:
            return numberContent(content.as<C::Number>()->value, content.as<C::Number>()->formattedValue,
                                 T::number);
        case C::Kind::duration:
            return numberContent(content.as<C::Duration>()->value, content.as<C::Duration>()->formattedValue,
                                 T::duration);
        case C::Kind::distance:
            return numberContent(content.as<C::Distance>()->value, content.as<C::Distance>()->formattedValue,
                                 T::distance);
        case C::Kind::boolean: {
            const auto& answer = *content.as<C::Boolean>();
            // The single item is wrapped in an array so that associatedValueIn() can read it like
            // a multiple answer. The two values differ: for a true answer whose item has the id
            // "7", the content holds true and the answer holds ["7"].
            return saveTexts({{key(K::value), answer.bool_},
                              {key(K::associatedSimpleObject), pf::Array{pf::Value(itemJson(answer.object))}},
                              {key(K::type), typeText(T::boolean)}},
                             {{key(K::value), pf::Array{itemId(answer.object)}}});
        }
        case C::Kind::multipleObject: {
            pf::Array ids;
            pf::Array items;
            std::string titles;
            for (const auto& item : content.as<C::MultipleObject>()->objects) {
                ids.push_back(itemId(item));
                pf::Object json = itemJson(item);
                // Items without a title are left out of the joined text but stay in both arrays.
                // Items titled "Red", nothing and "Blue" give "Red, Blue" with three ids.
                if (auto title = json.find("title"); title != json.end() && title->second.isString()) {
                    titles += (titles.empty() ? "" : ", ") + *title->second.stringPtr();
                }
                items.push_back(pf::Value(std::move(json)));
            }
            return saveTexts({{key(K::value), ids},
                              {key(K::associatedSimpleObject), items},
                              {key(K::type), typeText(T::multipleAnswer)}},
                             {{key(K::value), ids}, {key(K::formattedValue), titles}});
        }
        case C::Kind::image: {
            const OVImage& image = content.as<C::Image>()->image;
            // A picture with an address is stored as that address alone, without caching or
            // encoding it.
            if (auto url = image.url()) {
                return saveTexts({{key(K::value), url->absoluteString()}, {key(K::type), typeText(T::image)}},
                                 {{key(K::value), url->absoluteString()}});
            }
            // With no address, the image must hold the picture itself, as the result is
            // dereferenced unchecked.
            const pf::UIImage picture = *image.uiImage();
            // Cached under the message's id, the key getStandardContent() looks up, so the id must
            // have its final value before the content is set.
            cacheImage(picture, id());
            const pf::Object imageContent{{key(K::type), typeText(T::image)}};
            auto jpeg = picture.jpegData(1.0);
            // Without JPEG data the content still gets its image type, so the message reads as a
            // picture. The answer is left as it was and the call succeeds.
            if (!jpeg) {
                // The cached picture still shows in this run.
                if (auto text = prettyText(imageContent)) {
                    setContent(std::move(text.value()));
                }
                return pf::Result<void>::success();
            }
            // The encoded bytes go into the answer, where localImage() looks for them, so decoding
            // the content does not have to parse them.
            return saveTexts(imageContent,
                             {{key(K::base64), pf::Base64::encode(jpeg.value(), pf::Base64::Lines::Wrap64)}});
        }
        // Both addresses are stored as plain text. On reading, extrapolatedMessageContent()
        // decides from the text what to show.
        case C::Kind::gif:
        case C::Kind::web: {
            const pf::Url& url =
                content.kind() == C::Kind::gif ? content.as<C::Gif>()->url : content.as<C::Web>()->url;
            return saveTexts({{key(K::value), url.absoluteString()}, {key(K::type), typeText(T::text)}},
                             {{key(K::value), url.absoluteString()}});
        }
        case C::Kind::custom: {
            const auto& custom = *content.as<C::Custom>();
            return saveTexts({{key(K::customCellIdentifier), custom.cellIdentifier},
                              {key(K::value), custom.userInfo},
                              {key(K::type), typeText(T::custom)}},
                             {{key(K::value), custom.userInfo}});
        }
        // The text shown goes under formattedValue, and the answer is an empty object, so
        // `answeredValue` is present but has no value.
        case C::Kind::skip:
            return saveTexts(
                {{key(K::formattedValue), content.as<C::Skip>()->text}, {key(K::type), typeText(T::skip)}},
                {});
        // Waiting is a state and not a text: the status changes and the stored content stays.
        case C::Kind::waiting:
            setStatus(std::string(ov::rawValue(ChatMessageState::typing)));
            return pf::Result<void>::success();
        // The stored type is plain text; it is the flag that makes messageContent() return an end
        // message. The flag is set even if saving the texts failed.
        case C::Kind::endBot: {
            const std::string& text = content.as<C::EndBot>()->text;
            auto saved = saveTexts({{key(K::value), text}, {key(K::type), typeText(T::text)}},
                                   {{key(K::value), text}});
            setShowEndButton(true);
            return saved;
        }
        // Nothing is stored here, since an error is shown from the status and `errorMessage`.
        case C::Kind::error:
            return pf::Result<void>::success();
    }
    return pf::Result<void>::success();
}

// The content text a message decoded last and its members, kept beside the record's values
// (pf::RecordData::derived) while they are in memory.
struct OVChatMessage::DecodedContent {
    // The exact text `object` was decoded from. Comparing it with the current content tells
    // whether the decoding still holds.
    std::string text;
    // None when the text could not be read as a JSON object; that outcome is kept too, so such a
    // text is not decoded again at each read.
    std::optional<pf::Object> object;
};

namespace {

// Atomic because decoding may happen on several threads; relaxed order is enough for a plain count
// that guards no other data.
std::atomic<std::uint64_t> g_contentDecodes{0};

// The pointer leads into `object`, so the caller must keep that object alive while using it.
const pf::Value* valueIn(const pf::Object& object) {
    auto it = object.find(key(JSONAnswer::key::value));
    return it != object.end() ? &it->second : nullptr;
}

// All or nothing: one element that is not an object makes the whole result none. An empty array
// gives an empty list, which is different from none.
std::optional<std::vector<std::shared_ptr<OVSimpleObject>>> associatedValueIn(const pf::Object& object) {
    auto it = object.find(key(JSONAnswer::key::associatedSimpleObject));
    if (it == object.end() || !it->second.isArray()) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<OVSimpleObject>> items;
    for (const pf::Value& element : *it->second.asArray()) {
        const pf::Object* json = element.asObject();
        if (json == nullptr) {
            return std::nullopt;
        }
        items.push_back(OVSimpleObject::initWithJson(*json));
    }
    return items;
}

std::optional<std::string> formattedValueIn(const pf::Object& object) {
    if (auto it = object.find(key(JSONAnswer::key::formattedValue)); it != object.end()) {
        return it->second.asString();
    }
    return std::nullopt;
}

}  // namespace

// Tries the decoding kept beside the record, then the thread's last long one, and decodes the text
// if neither matches. The result is shared and const, so callers can hold it but must not change
// it.
std::shared_ptr<const OVChatMessage::DecodedContent> OVChatMessage::decodedContent() const {
    // A long text's decoding is also kept for the thread, whichever record it came from: a
    // stored record lets its values, and what they were decoded to, go once nothing holds it,
    // and the engine and the conversation screen read a long bot message again over the
    // turns of one send, each after the last let it go. One is kept, up to a bound, so that
    // what stays in memory after the conversation is bounded too.
    constexpr std::size_t kLongText = 64 * 1024;
    constexpr std::size_t kLongestKept = 4 * 1024 * 1024;
    thread_local std::shared_ptr<const DecodedContent> lastLong;

    const std::string& text = stringField(kContent);
    // The same record state holds the text and what it was decoded to; a text written since
    // differs from the one kept.
    pf::RecordData& state = *data();
    // The cast is unchecked, so `derived` of a message's data must hold nothing but a
    // DecodedContent.
    auto kept = std::static_pointer_cast<const DecodedContent>(state.derived);
    if (kept && kept->text == text) {
        return kept;
    }
    if (lastLong && lastLong->text == text) {
        // Attaching it to this record lets the next read end at the first check.
        state.derived = lastLong;
        return lastLong;
    }
    // Counted after both lookups, so reads answered from a kept decoding do not add to it.
    g_contentDecodes.fetch_add(1, std::memory_order_relaxed);
    auto decoded = std::make_shared<const DecodedContent>(DecodedContent{text, ov::json(text)});
    state.derived = decoded;
    // Both bounds are included: a text of 65,536 bytes is kept and one of 65,535 is not, while the
    // upper end is 4,194,304 bytes. A text outside the bounds leaves the earlier kept one in
    // place.
    if (text.size() >= kLongText && text.size() <= kLongestKept) {
        lastLong = decoded;
    }
    return decoded;
}

std::uint64_t OVChatMessage::contentDecodeCount() {
    return g_contentDecodes.load(std::memory_order_relaxed);
}

// Copies the whole decoded object, which costs more for a long text than reading through
// decodedContent().
std::optional<pf::Object> OVChatMessage::jsonContent() const {
    return decodedContent()->object;
}

// None means that the content is unreadable or has no value member; a member that is JSON null
// still comes back as a value.
std::optional<pf::Value> OVChatMessage::jsonValue() const {
    auto decoded = decodedContent();
    const pf::Value* value = decoded->object ? valueIn(*decoded->object) : nullptr;
    return value ? std::optional<pf::Value>(*value) : std::nullopt;
}

std::optional<std::vector<std::shared_ptr<OVSimpleObject>>> OVChatMessage::jsonAssociatedValue() const {
    auto decoded = decodedContent();
    return decoded->object ? associatedValueIn(*decoded->object) : std::nullopt;
}

std::optional<std::string> OVChatMessage::jsonFormattedValue() const {
    auto decoded = decodedContent();
    return decoded->object ? formattedValueIn(*decoded->object) : std::nullopt;
}

OVMessageContent OVChatMessage::getStandardContent() const {
    using T = JSONAnswer::typeValue;
    using C = OVMessageContent;
    const C unreadable = C::text(kMissingText);
    // Held to the end of the method, because `object`, `value` and `textOrMissing` below point
    // into it.
    const auto decoded = decodedContent();
    if (!decoded->object) {
        return unreadable;
    }
    const pf::Object* object = &*decoded->object;
    std::optional<T> type;
    if (auto it = object->find(key(JSONAnswer::key::type)); it != object->end() && it->second.isString()) {
        type = ov::fromRawValue<T>(*it->second.stringPtr());
    }
    // A type that is absent, not a string or not a known name makes the content unreadable,
    // whatever else it holds.
    if (!type) {
        return unreadable;
    }
    // Read in place: a bot text may be long, and the content built below is its one copy.
    const pf::Value* value = valueIn(*object);
    const std::string* valueText = value ? value->stringPtr() : nullptr;
    const std::string_view textOrMissing = valueText ? std::string_view(*valueText) : kMissingText;
    // Used by the number, duration and distance cases; a missing or non-numeric value counts as 0
    // there and does not make the content unreadable.
    const double valueNumber = value ? value->asNumber().value_or(0) : 0;
    switch (*type) {
        case T::text:
            return C::extrapolatedMessageContent(textOrMissing);
        // The text here is the mask that was stored, as the content does not hold what was typed.
        case T::securedText:
            return C::text(std::string(textOrMissing), true);
        case T::image: {
            // The cache comes first since it needs no decoding. Next comes a stored address, and
            // last the bytes in the answer, which are still there when the cache is empty.
            if (auto cached = getImageInCache(id())) {
                return C::image(OVImage::image(*cached));
            }
            if (valueText) {
                if (auto url = ov::pictureAddress(*valueText)) {
                    return C::image(OVImage::urlBased(*url));
                }
            }
            if (auto picture = localImage()) {
                return C::image(OVImage::image(*picture));
            }
            return unreadable;
        }
        // A date has no fallback value, unlike a number: both the milliseconds and the formatted
        // text must be present.
        case T::date: {
            auto millis = value ? value->asNumber() : std::nullopt;
            auto formatted = formattedValueIn(*object);
            if (!millis || !formatted) {
                return unreadable;
            }
            return C::Date{pf::Date::fromMillis(*millis), *formatted};
        }
        case T::number:
            return C::Number{valueNumber, formattedValueIn(*object).value_or(kMissingText)};
        case T::duration:
            return C::Duration{valueNumber, formattedValueIn(*object).value_or(kMissingText)};
        case T::distance:
            return C::Distance{valueNumber, formattedValueIn(*object).value_or(kMissingText)};
        case T::boolean: {
            auto flag = value ? value->asBool() : std::nullopt;
            auto items = associatedValueIn(*object);
            // The item is needed as well as the flag, and an empty list has no first item to take.
            if (!flag || !items || items->empty()) {
                return unreadable;
            }
            return C::Boolean{*flag, items->front()};
        }
        case T::multipleAnswer: {
            auto items = associatedValueIn(*object);
            if (!items) {
                return unreadable;
            }
            return C::MultipleObject{std::move(*items)};
        }
        case T::custom: {
            auto cell = object->find(key(JSONAnswer::key::customCellIdentifier));
            if (cell == object->end() || !cell->second.isString()) {
                return unreadable;
            }
            // User info that is not an object is replaced by an empty one; the cell identifier
            // checked above is the part that must be there.
            const pf::Object* userInfo = value ? value->asObject() : nullptr;
            return C::Custom{userInfo ? *userInfo : pf::Object{}, *cell->second.stringPtr()};
        }
        case T::skip:
            return C::Skip{formattedValueIn(*object).value_or(kMissingText)};
    }
    return unreadable;
}

// The end button is checked before the status, so an end message shows as such even while its
// status says waiting or error.
OVMessageContent OVChatMessage::messageContent() const {
    if (showEndButton()) {
        auto value = jsonValue();
        const std::string text = value ? value->asString().value_or(kMissingText) : kMissingText;
        return OVMessageContent::EndBot{text, text};
    }
    switch (messageStatus()) {
        case ChatMessageState::processing:
        case ChatMessageState::typing:
            // Both states show as waiting, but the stored content is already read here to tell the
            // waiting content whether it needs caching.
            return OVMessageContent::Waiting{getStandardContent().requieredToBeCache()};
        case ChatMessageState::error:
            return OVMessageContent::error(errorMessage().value_or("????"));
        case ChatMessageState::sent:
            break;
    }
    return getStandardContent();
}

// An unknown status reads as sent, so the message shows its stored content.
ChatMessageState OVChatMessage::messageStatus() const {
    return ov::fromRawValue<ChatMessageState>(status()).value_or(ChatMessageState::sent);
}

// Undoes the image case of writeContent(): the answer's JSON, then its base64 text, then the
// picture. A failure at any step gives none. The result is not cached, so each call decodes again.
std::optional<pf::UIImage> OVChatMessage::localImage() const {
    auto answer = answeredValue();
    if (!answer) {
        return std::nullopt;
    }
    auto object = ov::json(*answer).value_or(pf::Object{});
    auto it = object.find(key(JSONAnswer::key::base64));
    if (it == object.end() || !it->second.isString()) {
        return std::nullopt;
    }
    auto bytes = pf::Base64::decode(*it->second.stringPtr());
    if (!bytes) {
        return std::nullopt;
    }
    auto image = pf::UIImage::decode(*bytes);
    if (!image) {
        return std::nullopt;
    }
    return image.value();
}

void OVChatMessage::cacheImage(const pf::UIImage& image, const std::string& id) {
    // Replaces a picture already cached for the id, so a message whose picture changes does not go
    // on showing the old one.
    TemporaryCacheImageManager::shared()->cache.insert_or_assign(id, image);
}

std::optional<pf::UIImage> OVChatMessage::getImageInCache(std::string_view id) {
    auto manager = TemporaryCacheImageManager::shared();
    if (auto it = manager->cache.find(id); it != manager->cache.end()) {
        return it->second;
    }
    return std::nullopt;
}

// ---- the linked input ----

OVMessageInputType OVChatMessage::messageInputType() const {
    using MIT = OVMessageInputType;
    // The first link found in this order decides. inputType() and gdpr() search in orders of their
    // own, so the three are sure to describe the same input when a message has one link at a time.
    if (auto input = inputCustomController()) {
        return input->messageInputType();
    }
    if (auto input = inputChoice()) {
        return input->messageInputType();
    }
    if (auto input = inputNumber()) {
        return input->numberInputType().inputType(input->placeholder());
    }
    if (auto input = inputDate()) {
        return MIT::DatePicker{OVDateInputMode::date, input->currentDate(), input->minDate(),
                               input->maxDate(), input->placeholder()};
    }
    if (auto input = inputKeyboard()) {
        return MIT::Keyboard{input->keyboardType(), input->placeholder()};
    }
    if (auto input = inputPicture()) {
        // Stays none when the picture cannot be skipped, so the picker gets a skip message just
        // when skipping is allowed.
        std::optional<std::string> skipMessage;
        if (input->canSkip()) {
            skipMessage = ov::MerrowLocalizedString("fakeDatahack.skipMessageWhenPictureIsIgnored");
        }
        return MIT::ImagePicker{static_cast<double>(input->maxPictureWidth()), std::move(skipMessage)};
    }
    return MIT::none();
}

std::optional<std::string> OVChatMessage::inputType() const {
    // These first two kinds answer with a fixed name; the others give the type stored in their
    // record.
    if (inputPicture()) {
        return "image";
    }
    if (inputCustomController()) {
        return "custom controller";
    }
    if (auto input = inputKeyboard()) {
        return input->type();
    }
    if (auto input = inputDate()) {
        return input->type();
    }
    if (auto input = inputNumber()) {
        return input->type();
    }
    if (auto input = inputChoice()) {
        return input->type();
    }
    return std::nullopt;
}

// The first linked input decides, even when it has no notice: the search does not go on to another
// link.
std::optional<std::string> OVChatMessage::gdpr() const {
    if (auto input = inputPicture()) {
        return input->gdpr();
    }
    if (auto input = inputKeyboard()) {
        return input->gdpr();
    }
    if (auto input = inputDate()) {
        return input->gdpr();
    }
    if (auto input = inputNumber()) {
        return input->gdpr();
    }
    if (auto input = inputChoice()) {
        return input->gdpr();
    }
    if (auto input = inputCustomController()) {
        return input->gdpr();
    }
    return std::nullopt;
}

namespace {

// Gives none unless the separator occurs exactly once. With " | ", the text "Size | S, M, L" gives
// the head "Size" and the list "S", "M", "L", while "A | B | C" has three parts and gives none.
std::optional<std::pair<std::string, std::vector<std::string>>> splitHeadAndList(std::string_view text,
                                                                                 std::string_view separator) {
    auto parts = pf::text::components(text, separator);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    return std::make_pair(parts[0], pf::text::components(parts[1], ", "));
}

}  // namespace

std::optional<std::pair<std::string, std::vector<std::string>>> OVChatMessage::containsTag(
    std::string_view text) {
    return splitHeadAndList(text, " | ");
}

// The two separators do not overlap: " || " does not contain " | ", so "A || B" counts as a button
// and not as a tag.
std::optional<std::pair<std::string, std::vector<std::string>>> OVChatMessage::containsButton(
    std::string_view text) {
    return splitHeadAndList(text, " || ");
}

// Cuts the links from this message without deleting the input records here. Links that are already
// empty are not written again.
void OVChatMessage::removeInputPointers() {
    for (std::size_t field :
         {kInputPicture, kInputCustomController, kInputKeyboard, kInputDate, kInputNumber, kInputChoice}) {
        if (linkField(field) != nullptr) {
            setLinkField(field, nullptr);
        }
    }
}

// Ends the wait for a task. A message in error or still waiting becomes a sent text: with the
// error message "No network", its content gets the type text and the value "No network". Without
// an error message the value is empty. A message already sent keeps its content.
void OVChatMessage::removeAsyncTaskId() {
    setAsyncTaskId(std::nullopt);
    const ChatMessageState state = messageStatus();
    if (state == ChatMessageState::error || state == ChatMessageState::processing ||
        state == ChatMessageState::typing) {
        setStatus(std::string(ov::rawValue(ChatMessageStatusConstants::sent)));
        pf::Object shown{{key(JSONAnswer::key::type), typeText(JSONAnswer::typeValue::text)},
                         {key(JSONAnswer::key::value), errorMessage().value_or("")}};
        setContent(ov::stringify(shown).value_or("{}"));
    }
    // Cleared last, because the content built above takes its text from it.
    if (errorMessage()) {
        setErrorMessage(std::nullopt);
    }
}
