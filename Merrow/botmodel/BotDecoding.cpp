/*
 * Reads typed members out of a parsed JSON value and throws pf::DecodingError when one is missing
 * or of the wrong kind. The scalar and array readers look a key up through member or
 * requiredMember, then convert what they find, and wrongKind reports a failed conversion. An
 * optional reader forgives only absence: a member that is present with the wrong kind still
 * throws. stringArray goes the other way, for encoding.
 */
#include "Merrow/botmodel/BotDecoding.hpp"

namespace ov::decoding {

namespace {

// Being [[noreturn]], it lets the readers end with this call and no return statement after it.
[[noreturn]] void wrongKind(const pf::Value& value, std::string_view key, const char* expected) {
    throw pf::DecodingError("\"" + std::string(key) + "\": expected " + expected + ", found " +
                            pf::Value::kindName(value.kind()));
}

}  // namespace

void requireObject(const pf::Value& value, std::string_view what) {
    if (!value.isObject()) {
        throw pf::DecodingError(std::string(what) + ": expected an object, found " +
                                pf::Value::kindName(value.kind()));
    }
}

// Folds JSON null into absence, so the readers built on it need no null check of their own. The
// pointer refers into `object` and must not outlive it.
const pf::Value* member(const pf::Value& object, std::string_view key) {
    const pf::Value* found = object.find(key);
    return found == nullptr || found->isNull() ? nullptr : found;
}

// The reference points into `object`, so the caller must keep that value alive while using it.
const pf::Value& requiredMember(const pf::Value& object, std::string_view key) {
    const pf::Value* found = member(object, key);
    if (found == nullptr) {
        throw pf::DecodingError("missing required key \"" + std::string(key) + "\"");
    }
    return *found;
}

std::optional<std::string> optionalString(const pf::Value& object, std::string_view key) {
    const pf::Value* found = member(object, key);
    if (found == nullptr) {
        return std::nullopt;
    }
    if (const std::string* text = found->stringPtr()) {
        return *text;
    }
    wrongKind(*found, key, "a string");
}

std::optional<std::int64_t> optionalInt(const pf::Value& object, std::string_view key) {
    const pf::Value* found = member(object, key);
    if (found == nullptr) {
        return std::nullopt;
    }
    if (auto number = found->asIntegral()) {
        return number;
    }
    wrongKind(*found, key, "a whole number within 64 bits");
}

std::optional<bool> optionalBool(const pf::Value& object, std::string_view key) {
    const pf::Value* found = member(object, key);
    if (found == nullptr) {
        return std::nullopt;
    }
    // This tests whether a boolean was found, not its value: a stored false is returned as false
    // and does not reach wrongKind.
    if (auto flag = found->asBool()) {
        return flag;
    }
    wrongKind(*found, key, "a boolean");
}

std::int64_t requiredInt(const pf::Value& object, std::string_view key) {
    const pf::Value& found = requiredMember(object, key);
    // A stored 0 passes, since the condition asks only whether the conversion gave a number.
    if (auto number = found.asIntegral()) {
        return *number;
    }
    wrongKind(found, key, "a whole number within 64 bits");
}

float requiredFloat(const pf::Value& object, std::string_view key) {
    const pf::Value& found = requiredMember(object, key);
    if (auto number = found.asFloat32()) {
        return *number;
    }
    wrongKind(found, key, "a number within the range of a float");
}

// Takes the array itself, not its parent object; `key` serves only to name it in errors. One item
// that is not a string fails the whole list.
std::vector<std::string> stringList(const pf::Value& array, std::string_view key) {
    const pf::Array* items = array.asArray();
    if (items == nullptr) {
        wrongKind(array, key, "an array");
    }
    std::vector<std::string> strings;
    strings.reserve(items->size());
    for (std::size_t i = 0; i < items->size(); ++i) {
        const std::string* text = (*items)[i].stringPtr();
        if (text == nullptr) {
            // The index goes into the name, so a number in third place under "tags" is reported as
            // "tags[2]".
            wrongKind((*items)[i], std::string(key) + "[" + std::to_string(i) + "]", "a string");
        }
        strings.push_back(*text);
    }
    return strings;
}

std::vector<std::string> requiredStringList(const pf::Value& object, std::string_view key) {
    return stringList(requiredMember(object, key), key);
}

// Keeps absent and empty apart: no member gives nullopt, while [] gives a list with no items.
std::optional<std::vector<std::string>> optionalStringList(const pf::Value& object, std::string_view key) {
    const pf::Value* found = member(object, key);
    if (found == nullptr) {
        return std::nullopt;
    }
    return stringList(*found, key);
}

const pf::Array& requiredArray(const pf::Value& object, std::string_view key) {
    const pf::Value& found = requiredMember(object, key);
    if (const pf::Array* array = found.asArray()) {
        return *array;
    }
    wrongKind(found, key, "an array");
}

// Returns nullptr only for an absent or null member; an empty array gives a valid pointer.
const pf::Array* optionalArray(const pf::Value& object, std::string_view key) {
    const pf::Value* found = member(object, key);
    if (found == nullptr) {
        return nullptr;
    }
    if (const pf::Array* array = found->asArray()) {
        return array;
    }
    wrongKind(*found, key, "an array");
}

pf::Value stringArray(const std::vector<std::string>& strings) {
    pf::Array array;
    array.reserve(strings.size());
    for (const std::string& text : strings) {
        array.emplace_back(text);
    }
    return pf::Value(std::move(array));
}

}  // namespace ov::decoding
