/*
 * Converts one option of an input between its object form and four optional texts, under the same
 * keys both ways.
 */
#include "Merrow/botmodel/OVWMInputOption.hpp"

#include "Merrow/botmodel/BotDecoding.hpp"

using namespace ov::decoding;

OVWMInputOption OVWMInputOption::decode(const pf::Value& object) {
    requireObject(object, "option");
    OVWMInputOption option;
    option.imageUrl = optionalString(object, "imageUrl");
    option.titleId = optionalString(object, "titleId");
    option.subtitleId = optionalString(object, "subtitleId");
    // Stays unparsed JSON text, so an option with a missing or malformed value still decodes;
    // OVWMBot::unsupportedValues() lists it.
    option.associatedValue = optionalString(object, "associatedValue");
    return option;
}

pf::Value OVWMInputOption::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "imageUrl", imageUrl);
    put(object, "titleId", titleId);
    put(object, "subtitleId", subtitleId);
    put(object, "associatedValue", associatedValue);
    return object;
}
