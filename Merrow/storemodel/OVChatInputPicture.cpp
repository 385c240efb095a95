/*
 * Declares the picture input record and fills it from a bot input, each flag being false when the
 * bot does not give it.
 */
#include "Merrow/storemodel/OVChatInputPicture.hpp"

#include "Merrow/botmodel/InputParams.hpp"

const pf::RecordType& OVChatInputPicture::declaredType() {
    // These are the fields between the shared leading ones and `gdpr`; their order follows the
    // Field enum, so keep both in step.
    static const pf::RecordType& type = declareKind(
        "OVChatInputPicture",
        {pf::Field::boolean("canSkip"), pf::Field::optionalString("placeholder"),
         pf::Field::optionalString("placeholderId"),
         pf::Field::int64("maxPictureWidth", kDefaultMaxPictureWidth), pf::Field::boolean("isFront")});
    return type;
}

void OVChatInputPicture::configureFor(const OVWMInput& input, std::string_view languageCode,
                                      std::string_view defaultLanguageCode, const OVWMBot& bot) {
    localizeSharedFields(input, languageCode, defaultLanguageCode, bot);
    setCanSkip(input.canSkip.value_or(false));
    setIsFront(ov::boolParam(ov::inputParams(input.params), "isFront").value_or(false));
}
