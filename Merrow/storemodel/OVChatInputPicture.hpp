// The picture input record: a photo answer. Fields after the shared ones: `canSkip`,
// `placeholder`, `placeholderId`, `maxPictureWidth` (500 whatever way the record is made),
// `isFront`, `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInput.hpp"
#include "Merrow/storemodel/OVChatInputWithGDPR.hpp"
#include "Merrow/storemodel/OVChatInputWithPlaceholder.hpp"

class OVChatInputPicture : public OVChatInput, public OVChatInputWithPlaceholder, public OVChatInputWithGDPR {
public:
    enum Field : std::size_t {
        kId,
        kContextKey,
        kUpdatedAt,
        kCanSkip,
        kPlaceholder,
        kPlaceholderId,
        kMaxPictureWidth,
        kIsFront,
        kGdpr,
        kDeleted
    };
    static constexpr std::int64_t kDefaultMaxPictureWidth = 500;

    static const pf::RecordType& declaredType();
    OVChatInputPicture() : OVChatInput(declaredType()) {}
    explicit OVChatInputPicture(pf::RecordHandle handle) : OVChatInput(std::move(handle)) {}

    bool canSkip() const { return boolField(kCanSkip); }
    void setCanSkip(bool v) { setBoolField(kCanSkip, v); }
    std::optional<std::string> placeholder() const override { return optionalStringField(kPlaceholder); }
    void setPlaceholder(std::optional<std::string> v) override {
        setOptionalStringField(kPlaceholder, std::move(v));
    }
    std::optional<std::string> placeholderId() const override { return optionalStringField(kPlaceholderId); }
    void setPlaceholderId(std::optional<std::string> v) override {
        setOptionalStringField(kPlaceholderId, std::move(v));
    }
    std::int64_t maxPictureWidth() const { return int64Field(kMaxPictureWidth); }
    void setMaxPictureWidth(std::int64_t v) { setInt64Field(kMaxPictureWidth, v); }
    bool isFront() const { return boolField(kIsFront); }
    void setIsFront(bool v) { setBoolField(kIsFront, v); }
    std::optional<std::string> gdpr() const override { return optionalStringField(kGdpr); }
    void setGdpr(std::optional<std::string> v) override { setOptionalStringField(kGdpr, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;
};
