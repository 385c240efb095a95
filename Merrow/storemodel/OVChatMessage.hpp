// One message of a conversation: a bot message written by the engine or a user message
// written by the conversation screen.
//
// It keeps what its bubble shows and the user's answer as JSON texts, its processing status,
// the send effects played with it, and at most one link to the input record it asks for. A
// change of the linked input record (or of its options) counts as a change of the message.
// Its processing flags live in a status record with the same id (OVChatMessageStatus), found
// through the process's store; the status operations open their own write transaction and
// never write the message itself.
//
// The content text is one JSON object with a "type" (JSONAnswer::typeValue) and the answer
// text one without; this record writes both pretty-printed from an OVMessageContent and reads
// the content back. Dates inside them are whole milliseconds since 1970, pictures base64 JPEG
// in lines of 64 characters. A secured text keeps only a mask in the content; the typed value
// is in the answer alone. Writers change stored fields, so on a stored record the caller holds
// the write transaction. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/inputcontract/BackgroundAnimation.hpp"
#include "Merrow/inputcontract/ForegroundAnimation.hpp"
#include "Merrow/storemodel/JSONAnswer.hpp"
#include "Merrow/storemodel/OVChatInputChoice.hpp"
#include "Merrow/storemodel/OVChatInputCustomController.hpp"
#include "Merrow/storemodel/OVChatInputDate.hpp"
#include "Merrow/storemodel/OVChatInputKeyboard.hpp"
#include "Merrow/storemodel/OVChatInputNumber.hpp"
#include "Merrow/storemodel/OVChatInputPicture.hpp"
#include "Merrow/storemodel/OVChatMessageStatus.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/store/Record.hpp"
#include "platform/values/Date.hpp"

class OVChatMessage : public pf::Record {
public:
    enum Field : std::size_t {
        kId,
        kLocalizedStringId,
        kNodeId,
        kUpdatedAt,
        kSendingDate,
        kBackgroundAnimation,
        kForegroundAnimation,
        kInputKeyboard,
        kInputPicture,
        kInputDate,
        kInputNumber,
        kInputChoice,
        kInputCustomController,
        kContent,
        kAnsweredValue,
        kStatus,
        kErrorMessage,
        kEndType,
        kShowEndButton,
        kIsFromServer,
        kAsyncTaskId,
        kDeleted
    };

    static const pf::RecordType& declaredType();
    OVChatMessage() : Record(declaredType()) {}
    explicit OVChatMessage(pf::RecordHandle handle) : Record(std::move(handle)) {}

    std::string id() const { return stringField(kId); }
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    std::optional<std::string> localizedStringId() const { return optionalStringField(kLocalizedStringId); }
    void setLocalizedStringId(std::optional<std::string> v) {
        setOptionalStringField(kLocalizedStringId, std::move(v));
    }
    std::optional<std::string> nodeId() const { return optionalStringField(kNodeId); }
    void setNodeId(std::optional<std::string> v) { setOptionalStringField(kNodeId, std::move(v)); }
    pf::Date updatedAt() const { return pf::Date(dateField(kUpdatedAt)); }
    void setUpdatedAt(pf::Date v) { setDateField(kUpdatedAt, v.timeIntervalSince1970()); }
    pf::Date sendingDate() const { return pf::Date(dateField(kSendingDate)); }
    void setSendingDate(pf::Date v) { setDateField(kSendingDate, v.timeIntervalSince1970()); }
    std::optional<std::string> backgroundAnimation() const {
        return optionalStringField(kBackgroundAnimation);
    }
    void setBackgroundAnimation(std::optional<std::string> v) {
        setOptionalStringField(kBackgroundAnimation, std::move(v));
    }
    std::optional<std::string> foregroundAnimation() const {
        return optionalStringField(kForegroundAnimation);
    }
    void setForegroundAnimation(std::optional<std::string> v) {
        setOptionalStringField(kForegroundAnimation, std::move(v));
    }

    std::shared_ptr<OVChatInputKeyboard> inputKeyboard() const {
        return linkFieldAs<OVChatInputKeyboard>(kInputKeyboard);
    }
    void setInputKeyboard(const std::shared_ptr<OVChatInputKeyboard>& v) { setLinkField(kInputKeyboard, v); }
    std::shared_ptr<OVChatInputPicture> inputPicture() const {
        return linkFieldAs<OVChatInputPicture>(kInputPicture);
    }
    void setInputPicture(const std::shared_ptr<OVChatInputPicture>& v) { setLinkField(kInputPicture, v); }
    std::shared_ptr<OVChatInputDate> inputDate() const { return linkFieldAs<OVChatInputDate>(kInputDate); }
    void setInputDate(const std::shared_ptr<OVChatInputDate>& v) { setLinkField(kInputDate, v); }
    std::shared_ptr<OVChatInputNumber> inputNumber() const {
        return linkFieldAs<OVChatInputNumber>(kInputNumber);
    }
    void setInputNumber(const std::shared_ptr<OVChatInputNumber>& v) { setLinkField(kInputNumber, v); }
    std::shared_ptr<OVChatInputChoice> inputChoice() const {
        return linkFieldAs<OVChatInputChoice>(kInputChoice);
    }
    void setInputChoice(const std::shared_ptr<OVChatInputChoice>& v) { setLinkField(kInputChoice, v); }
    std::shared_ptr<OVChatInputCustomController> inputCustomController() const {
        return linkFieldAs<OVChatInputCustomController>(kInputCustomController);
    }
    void setInputCustomController(const std::shared_ptr<OVChatInputCustomController>& v) {
        setLinkField(kInputCustomController, v);
    }
    // Sets the input link named `relationName` ("inputKeyboard", "inputPicture", "inputDate",
    // "inputNumber", "inputChoice" or "inputCustomController") to `input`, which must be of
    // that relation's kind; the other links stay as they are. Any other name is a
    // programming error.
    void setLink(std::string_view relationName, const std::shared_ptr<OVChatInput>& input);

    std::string content() const { return stringField(kContent); }
    void setContent(std::string v) { setStringField(kContent, std::move(v)); }
    std::optional<std::string> answeredValue() const { return optionalStringField(kAnsweredValue); }
    void setAnsweredValue(std::optional<std::string> v) {
        setOptionalStringField(kAnsweredValue, std::move(v));
    }
    std::string status() const { return stringField(kStatus); }
    void setStatus(std::string v) { setStringField(kStatus, std::move(v)); }
    std::optional<std::string> errorMessage() const { return optionalStringField(kErrorMessage); }
    void setErrorMessage(std::optional<std::string> v) {
        setOptionalStringField(kErrorMessage, std::move(v));
    }
    std::optional<std::string> endType() const { return optionalStringField(kEndType); }
    void setEndType(std::optional<std::string> v) { setOptionalStringField(kEndType, std::move(v)); }
    bool showEndButton() const { return boolField(kShowEndButton); }
    void setShowEndButton(bool v) { setBoolField(kShowEndButton, v); }
    bool isFromServer() const { return boolField(kIsFromServer); }
    void setIsFromServer(bool v) { setBoolField(kIsFromServer, v); }
    std::optional<std::string> asyncTaskId() const { return optionalStringField(kAsyncTaskId); }
    void setAsyncTaskId(std::optional<std::string> v) { setOptionalStringField(kAsyncTaskId, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }

    // A bot message is incoming.
    bool isIncoming() const { return isFromServer(); }
    // The send effects named by `backgroundAnimation` and `foregroundAnimation`; none when
    // absent or naming no effect.
    std::optional<BackgroundAnimation> backgroundAnimationType() const;
    std::optional<ForegroundAnimation> foregroundAnimationType() const;
    // True when one of the six input links is set.
    bool doesContainAChatInput() const;

    // ---- the status record, through the process's store ----
    // The stored status record of this message's id, or a new unmanaged one (not stored).
    std::shared_ptr<OVChatMessageStatus> getChatMessageStatus() const;
    // Each writes one flag of the status record (creating the record when there is none) in
    // a write transaction of its own; calling it inside a write is a programming error.
    pf::Result<void> setTreatedByServer(bool treated) const;
    pf::Result<void> setWasBotRunning(bool running) const;
    // The flag of the stored status record; false when there is none.
    bool isTreatedByServer() const;
    // The same, looked up in `store`, for callers that hold the workflow store already.
    bool isTreatedByServer(const pf::Store& store) const;
    bool wasBotRunning() const;

    // ---- content and answer (the caller holds the write transaction of a stored record) ----
    // Writes the content and answer texts of `content`: a waiting content only sets the status
    // "typing", an error content writes nothing, an end of bot also sets `showEndButton`, an
    // in-memory picture is cached under the record's id (and, when its JPEG cannot be made,
    // only the content {"type":"image"} is written). A content that cannot be written (text
    // that is not valid UTF-8, a number that is not finite, a date outside the millisecond
    // range) fails the write transaction of a stored record (pf::Store::failWrite), so that
    // no message is stored without what it was to say.
    void setContent(const OVMessageContent& content);
    // The same, with the reason when the content cannot be written: a caller that adds a new
    // message fails its own write with it.
    pf::Result<void> trySetContent(const OVMessageContent& content);
    // Writes each map pretty-printed into `content` and `answeredValue`; a map that cannot be
    // written as JSON leaves its field unchanged and fails the write of a stored record.
    void save(const pf::Object& messageContent, const pf::Object& answer);
    // The content text's members; none when it is not a JSON object. The text is decoded once
    // while it stays as it is: what it decoded to is kept beside the record's values and used
    // again by every reader of the content, through any handle on the record.
    std::optional<pf::Object> jsonContent() const;
    // How many content texts this process has decoded (a kept decoding used again counts
    // none), so that tests can see a text decoded once for all its readers.
    static std::uint64_t contentDecodeCount();
    // Its "value"; its "associatedSimpleObject" when that is a list of objects; its
    // "formattedValue" when that is a text.
    std::optional<pf::Value> jsonValue() const;
    std::optional<std::vector<std::shared_ptr<OVSimpleObject>>> jsonAssociatedValue() const;
    std::optional<std::string> jsonFormattedValue() const;
    // What the bubble shows: the end of bot when `showEndButton` is set, a waiting content
    // while processing or typing, the error text ("????" when none) on error, else the stored
    // content. A content text that describes no content (not JSON, no or an unknown "type", a
    // required member missing) reads as the text "??".
    OVMessageContent messageContent() const;
    // The status as the model knows it; any other text reads as `sent`.
    ChatMessageState messageStatus() const;
    // The picture of the answer's "base64" JPEG, decoded under the image pixel limit; none
    // when there is no such picture.
    std::optional<pf::UIImage> localImage() const;
    // The process's cache of pictures sent in this run, by message id.
    static void cacheImage(const pf::UIImage& image, const std::string& id);
    static std::optional<pf::UIImage> getImageInCache(std::string_view id);

    // ---- the linked input ----
    // The input the conversation screen must show. The first linked input decides, in this
    // order: host controller, choice, number, date (always a date picker in date mode, from
    // the record's start date and bounds), keyboard, picture (the text of
    // "fakeDatahack.skipMessageWhenPictureIsIgnored", the host's or else the framework's, as
    // skip text when the picture may be skipped); `none` when nothing is linked.
    OVMessageInputType messageInputType() const;
    // The kind of the linked input for analytics: "image" for a picture, "custom controller"
    // for a host controller, else the `type` of the keyboard, date, number or choice input
    // (in that order, even when empty); none without input.
    std::optional<std::string> inputType() const;
    // The privacy notice of the first linked input among picture, keyboard, date, number,
    // choice and host controller; none when that one has none or nothing is linked.
    std::optional<std::string> gdpr() const;
    // "head | a, b" gives ("head", ["a", "b"]); none unless the text holds the separator
    // exactly once. containsButton() does the same with " || ".
    static std::optional<std::pair<std::string, std::vector<std::string>>> containsTag(std::string_view text);
    static std::optional<std::pair<std::string, std::vector<std::string>>> containsButton(
        std::string_view text);
    // Unlinks the six inputs; the input records stay in the store.
    void removeInputPointers();
    // Drops the pending task when another bot takes the conversation over: clears
    // `asyncTaskId` and `errorMessage`. A message in error or still pending (processing,
    // typing) becomes a sent text bubble showing the former error message (or nothing); any
    // other message keeps its status and content, so an answer or a sent text stays.
    void removeAsyncTaskId();

private:
    struct DecodedContent;
    // The content text and its members, decoded now or kept from the last read of this text.
    std::shared_ptr<const DecodedContent> decodedContent() const;
    OVMessageContent getStandardContent() const;
    pf::Result<void> writeContent(const OVMessageContent& content);
    pf::Result<void> saveTexts(const pf::Object& messageContent, const pf::Object& answer);
    // Fails the open write transaction of the store that holds this record, if any.
    void failStoredWrite(const pf::Error& error);
};
