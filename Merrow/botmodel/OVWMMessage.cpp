/*
 * Converts a message definition between a JSON object and optional texts.
 */
#include "Merrow/botmodel/OVWMMessage.hpp"

#include "Merrow/botmodel/BotDecoding.hpp"

using namespace ov::decoding;

OVWMMessage OVWMMessage::decode(const pf::Value& object) {
    requireObject(object, "message");
    OVWMMessage message;
    message.id = optionalString(object, "id");
    message.textId = optionalString(object, "textId");
    // Kept as raw text and not checked against the known message types here. Since each field is
    // optional, an object with none of them still decodes; encode() leaves out whatever is absent.
    message.type = optionalString(object, "type");
    message.backgroundAnimation = optionalString(object, "backgroundAnimation");
    message.foregroundAnimation = optionalString(object, "foregroundAnimation");
    return message;
}

pf::Value OVWMMessage::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "id", id);
    put(object, "textId", textId);
    put(object, "type", type);
    put(object, "backgroundAnimation", backgroundAnimation);
    put(object, "foregroundAnimation", foregroundAnimation);
    return object;
}
