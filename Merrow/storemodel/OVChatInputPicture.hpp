// The picture input record: a photo answer. Fields after the shared ones: `canSkip`,
// `placeholder`, `placeholderId`, `maxPictureWidth` (500 whatever way the record is made),
// `isFront`, `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInputKind.hpp"

class OVChatInputPicture : public OVChatInputKind<OVChatInputPicture>,
                           public OVChatInputStoredPlaceholder<OVChatInputPicture> {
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
    using OVChatInputKind::OVChatInputKind;

    bool canSkip() const { return boolField(kCanSkip); }
    void setCanSkip(bool v) { setBoolField(kCanSkip, v); }
    std::int64_t maxPictureWidth() const { return int64Field(kMaxPictureWidth); }
    void setMaxPictureWidth(std::int64_t v) { setInt64Field(kMaxPictureWidth, v); }
    bool isFront() const { return boolField(kIsFront); }
    void setIsFront(bool v) { setBoolField(kIsFront, v); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;
};
