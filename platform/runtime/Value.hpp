// A JSON value, plus an opaque host-object kind.
//
// Numbers keep how they were written: a whole number read from text stays an integer
// (signed, or unsigned above INT64_MAX), anything else is a double. The strict readers never
// convert between kinds: a boolean is never a number and a number never a boolean.
// The host-object kind holds any C++ object; it exists so that "cannot be written as JSON"
// stays reachable, as it is for the platform's property lists.
//
// Values are plain data: copy them freely; no thread affinity.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pf {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

// Any C++ object carried inside a Value. Compares by identity.
struct HostObject {
    std::shared_ptr<void> object;
    std::string typeName;
    friend bool operator==(const HostObject& a, const HostObject& b) { return a.object == b.object; }
};

class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object, Host };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(static_cast<std::int64_t>(i)) {}
    Value(long i) : m_data(static_cast<std::int64_t>(i)) {}
    Value(long long i) : m_data(static_cast<std::int64_t>(i)) {}
    Value(unsigned u) : m_data(static_cast<std::int64_t>(u)) {}
    Value(unsigned long u) { setUnsigned(u); }
    Value(unsigned long long u) { setUnsigned(u); }
    Value(double d) : m_data(d) {}
    Value(float f) : m_data(static_cast<double>(f)) {}
    Value(const char* s) : m_data(std::string(s)) {}
    Value(std::string s) : m_data(std::move(s)) {}
    Value(std::string_view s) : m_data(std::string(s)) {}
    Value(Array a) : m_data(std::move(a)) {}
    Value(Object o) : m_data(std::move(o)) {}
    Value(HostObject h) : m_data(std::move(h)) {}

    static Value array() { return Value(Array{}); }
    static Value object() { return Value(Object{}); }

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isHost() const { return kind() == Kind::Host; }
    // True for numbers stored as integers (written without a fraction or exponent).
    bool isIntegerNumber() const;

    // Strict readers: none unless the value is of the right kind and fits.
    std::optional<bool> asBool() const;
    // A whole number inside int64: accepts 2, 2.0 and 1e2; refuses 2.5, 1e30 and non-numbers.
    std::optional<std::int64_t> asIntegral() const;
    // A number whose magnitude fits a float (|x| ≤ FLT_MAX).
    std::optional<float> asFloat32() const;
    std::optional<double> asNumber() const;
    std::optional<std::string> asString() const;

    // The stored value of whole numbers above INT64_MAX.
    const std::uint64_t* unsignedPtr() const { return std::get_if<std::uint64_t>(&m_data); }
    const std::string* stringPtr() const { return std::get_if<std::string>(&m_data); }
    const Array* asArray() const { return std::get_if<Array>(&m_data); }
    Array* asArray() { return std::get_if<Array>(&m_data); }
    const Object* asObject() const { return std::get_if<Object>(&m_data); }
    Object* asObject() { return std::get_if<Object>(&m_data); }
    const HostObject* asHost() const { return std::get_if<HostObject>(&m_data); }

    // Object member look-up; none when this is not an object or the key is absent.
    const Value* find(std::string_view key) const;
    // Object member access; a null value becomes an empty object first.
    Value& operator[](std::string_view key);
    // Array append; a null value becomes an empty array first.
    void push_back(Value v);
    std::size_t size() const;

    // Numbers compare by value across integer and double storage; host objects by identity.
    friend bool operator==(const Value& a, const Value& b);

    // Name of the kind, for messages ("null", "boolean", "number", "string", "array", "object", "host").
    static const char* kindName(Kind kind);

private:
    void setUnsigned(unsigned long long u);
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object,
                 HostObject>
        m_data;
};

}  // namespace pf
