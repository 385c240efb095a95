/*
 * Converts an input between its object form and its fields, leaving each element of the options to
 * OVWMInputOption. Both directions spell out the same keys, so a field added to one must be added
 * to the other, or it is lost when a bot is encoded.
 */
#include "Merrow/botmodel/OVWMInput.hpp"

#include "Merrow/botmodel/BotDecoding.hpp"

using namespace ov::decoding;

OVWMInput OVWMInput::decode(const pf::Value& object) {
    requireObject(object, "input");
    OVWMInput input;
    input.id = optionalString(object, "id");
    input.type = optionalString(object, "type");
    input.canSkip = optionalBool(object, "canSkip");
    input.usePrediction = optionalBool(object, "usePrediction");
    input.contextKey = optionalString(object, "contextKey");
    input.placeholderId = optionalString(object, "placeholderId");
    // Without a list `options` stays unset, which is distinct from an empty list.
    if (const pf::Array* options = optionalArray(object, "options")) {
        input.options = objectList<OVWMInputOption>(*options, "options");
    }
    input.params = optionalString(object, "params");
    input.gdprId = optionalString(object, "gdprId");
    return input;
}

pf::Value OVWMInput::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "id", id);
    put(object, "type", type);
    put(object, "canSkip", canSkip);
    put(object, "usePrediction", usePrediction);
    put(object, "contextKey", contextKey);
    put(object, "placeholderId", placeholderId);
    // Tests presence, not size: an empty list is still written.
    if (options) {
        object["options"] = encodedList(*options);
    }
    put(object, "params", params);
    put(object, "gdprId", gdprId);
    return object;
}
