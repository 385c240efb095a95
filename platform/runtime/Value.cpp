/*
 * Implements the kind checks, strict readers, container access and equality of a variant-backed
 * value. The three numeric alternatives form one kind, and the readers look at the stored
 * alternative to decide what fits. Mutating access turns null into the needed container but throws
 * std::logic_error on other wrong kinds, while the readers answer with an empty result.
 */
#include "platform/runtime/Value.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

namespace pf {

// Keeps the unsigned alternative for values above INT64_MAX only; asIntegral relies on this when
// it ignores that alternative.
void Value::setUnsigned(unsigned long long u) {
    if (u <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
        m_data = static_cast<std::int64_t>(u);
    } else {
        m_data = static_cast<std::uint64_t>(u);
    }
}

Value::Kind Value::kind() const {
    // The cases follow the order of m_data's alternatives, so reordering the variant means
    // changing them too; 2, 3 and 4 are int64, uint64 and double.
    switch (m_data.index()) {
        case 0:
            return Kind::Null;
        case 1:
            return Kind::Bool;
        case 2:
        case 3:
        case 4:
            return Kind::Number;
        case 5:
            return Kind::String;
        case 6:
            return Kind::Array;
        case 7:
            return Kind::Object;
        default:
            return Kind::Host;
    }
}

bool Value::isIntegerNumber() const {
    return std::holds_alternative<std::int64_t>(m_data) || std::holds_alternative<std::uint64_t>(m_data);
}

std::optional<bool> Value::asBool() const {
    if (auto b = std::get_if<bool>(&m_data)) {
        return *b;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Value::asIntegral() const {
    if (auto i = std::get_if<std::int64_t>(&m_data)) {
        return *i;
    }
    if (auto d = std::get_if<double>(&m_data)) {
        // 2^63 is exactly representable; every double below it converts without overflow.
        constexpr double kTwo63 = 9223372036854775808.0;
        // The upper bound is exclusive because 2^63 itself overflows int64, while -2^63 fits. 1e2
        // gives 100; 2.5 fails the trunc test.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -kTwo63 && *d < kTwo63) {
            return static_cast<std::int64_t>(*d);
        }
    }
    return std::nullopt;
}

std::optional<float> Value::asFloat32() const {
    auto d = asNumber();
    // Only the range is checked: 0.1 passes and is rounded to the nearest float.
    if (!d || !std::isfinite(*d) || std::fabs(*d) > static_cast<double>(FLT_MAX)) {
        return std::nullopt;
    }
    return static_cast<float>(*d);
}

std::optional<double> Value::asNumber() const {
    if (auto i = std::get_if<std::int64_t>(&m_data)) {
        // Whole numbers beyond 2^53 may be rounded here.
        return static_cast<double>(*i);
    }
    if (auto u = std::get_if<std::uint64_t>(&m_data)) {
        return static_cast<double>(*u);
    }
    if (auto d = std::get_if<double>(&m_data)) {
        return *d;
    }
    return std::nullopt;
}

std::optional<std::string> Value::asString() const {
    if (auto s = std::get_if<std::string>(&m_data)) {
        return *s;
    }
    return std::nullopt;
}

// The pointer refers into this value and dangles once the member is erased or the value is
// reassigned.
const Value* Value::find(std::string_view key) const {
    const Object* object = asObject();
    if (object == nullptr) {
        return nullptr;
    }
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

Value& Value::operator[](std::string_view key) {
    if (isNull()) {
        m_data = Object{};
    }
    Object* object = asObject();
    if (object == nullptr) {
        throw std::logic_error("pf::Value: member access on a non-object");
    }
    auto it = object->find(key);
    if (it == object->end()) {
        // A missing key is inserted as null, so even reading through this operator can grow the
        // object; find() does not.
        it = object->emplace(std::string(key), Value()).first;
    }
    return it->second;
}

void Value::push_back(Value v) {
    if (isNull()) {
        m_data = Array{};
    }
    Array* array = asArray();
    if (array == nullptr) {
        throw std::logic_error("pf::Value: append to a non-array");
    }
    array->push_back(std::move(v));
}

// Counts elements or members; other kinds, strings included, give 0.
std::size_t Value::size() const {
    if (auto a = asArray()) {
        return a->size();
    }
    if (auto o = asObject()) {
        return o->size();
    }
    return 0;
}

bool operator==(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        if (a.m_data.index() == b.m_data.index()) {
            return a.m_data == b.m_data;
        }
        // Mixed storage: compare exactly when both are whole numbers, else as doubles.
        auto ai = a.asIntegral();
        auto bi = b.asIntegral();
        // As doubles, 9007199254740993 and 9007199254740992.0 would be equal; as int64 they
        // differ.
        if (ai && bi) {
            return *ai == *bi;
        }
        return *a.asNumber() == *b.asNumber();
    }
    return a.m_data == b.m_data;
}

const char* Value::kindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "boolean";
        case Kind::Number:
            return "number";
        case Kind::String:
            return "string";
        case Kind::Array:
            return "array";
        case Kind::Object:
            return "object";
        case Kind::Host:
            return "host";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

}  // namespace pf
