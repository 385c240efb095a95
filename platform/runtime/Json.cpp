/*
 * Turns JSON text into a pf::Value tree, a tree back into text, and a single Value into a C++
 * type. Reading checks the size, then lets nlohmann's SAX parser drive ValueBuilder, which places
 * values straight into the tree without an nlohmann document in between. Writing walks the tree
 * recursively and appends to one string. Both report failure as an Error with a numeric code and
 * drop what was built so far. The decodeAs specialisations throw a DecodingError instead, which
 * decoding() in the header catches.
 */
#include "platform/runtime/Json.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Utf8.hpp"

namespace pf {

namespace {

// Codes used below: 1 for invalid or too deeply nested JSON, 2 for text over the size limit, 3 for
// a top level that is neither object nor array, 4 for a value that cannot be written. The header
// names 5 and 6.
Error jsonError(std::int64_t code, std::string message) {
    return Error{kJsonErrorDomain, code, std::move(message)};
}

// The parser's message with the token it stopped in ("…; last read: '<token>'") cut to its
// excerpt: the token is the document's own text, as long as a whole string and not always
// valid UTF-8. The token's end is kept, where the parser stopped.
std::string withTokenExcerpt(std::string message, const std::string& token) {
    const std::string marker = "last read: '";
    const std::size_t at = message.find(marker);
    // The token is replaced only where it stands right after the marker; a message worded
    // otherwise is returned unchanged.
    if (at != std::string::npos && message.compare(at + marker.size(), token.size(), token) == 0) {
        message.replace(at + marker.size(), token.size(), excerpt(token, ExcerptKeeps::end));
    }
    return message;
}

// Builds a pf::Value directly from nlohmann's SAX events, enforcing the depth limit.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    ValueBuilder(std::size_t maxDepth, const std::function<bool()>& stopRequested,
                 const std::function<std::optional<std::string>(std::string_view)>& repeatedTopLevelMember)
        : m_maxDepth(maxDepth),
          m_stopRequested(stopRequested),
          m_repeatedTopLevelMember(repeatedTopLevelMember) {}

    bool null() override { return take(Value()); }
    bool boolean(bool b) override { return take(Value(b)); }
    bool number_integer(number_integer_t i) override { return take(Value(static_cast<long long>(i))); }
    // The parser reports whole numbers without a minus sign here and negative ones in
    // number_integer(), so a value such as 18446744073709551615 does not pass through a double.
    bool number_unsigned(number_unsigned_t u) override {
        return take(Value(static_cast<unsigned long long>(u)));
    }
    bool number_float(number_float_t d, const string_t&) override { return take(Value(d)); }
    bool string(string_t& s) override { return take(Value(std::move(s))); }
    // JSON text has no binary values; this override is there because the SAX interface requires
    // it.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Value::object()); }
    bool key(string_t& k) override {
        // Kept until the member's value arrives. One key is enough at every depth: open() stores a
        // nested container under its key before the first key inside it overwrites this one.
        m_key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) override {
        // Reached for syntax errors found by the parser. When a handler above returns false, the
        // parse ends without this call, so the message that handler stored survives.
        m_error =
            "invalid JSON at byte " + std::to_string(position) + ": " + withTokenExcerpt(e.what(), lastToken);
        return false;
    }

    // The code of the error the parse ended with: kJsonStoppedCode once it stopped on request,
    // kJsonRepeatedMemberCode once it stopped at a top-level member it was told not to take twice,
    // otherwise 1 (invalid JSON, or nesting deeper than allowed).
    std::int64_t errorCode() const { return m_errorCode; }

    Value root;
    std::string m_error;

private:
    // Whether the parse goes on; false once a stop was requested.
    bool goesOn() {
        if (m_stopRequested && m_stopRequested()) {
            m_errorCode = kJsonStoppedCode;
            m_error = "the JSON parse was stopped before its end";
            return false;
        }
        return true;
    }
    bool take(Value v) { return goesOn() && put(std::move(v)) != nullptr; }
    // Stores a value where the parse stands: as the root, at the end of the open array, or under
    // m_key in the open object. Returns the address of the stored value, or null when a repeated
    // top-level member was refused.
    Value* put(Value v) {
        if (m_stack.empty()) {
            root = std::move(v);
            return &root;
        }
        // Only the innermost container ever grows. Its earlier children are closed and off the
        // stack by then, so a push_back that moves them leaves no stale pointer in m_stack.
        Value& top = *m_stack.back();
        if (Array* a = top.asArray()) {
            a->push_back(std::move(v));
            return &a->back();
        }
        auto [slot, added] = top.asObject()->try_emplace(m_key);
        // A stack of one means the open object is the root. In {"a":1,"a":2} the second "a" is not
        // added, so the function is asked; in {"o":{"a":1,"a":2}} the stack holds two and the last
        // value wins unasked.
        if (!added && m_stack.size() == 1 && m_repeatedTopLevelMember) {
            if (auto refusal = m_repeatedTopLevelMember(m_key)) {
                m_errorCode = kJsonRepeatedMemberCode;
                m_error = std::move(*refusal);
                return nullptr;
            }
        }
        slot->second = std::move(v);  // duplicate keys: the last one wins
        return &slot->second;
    }
    bool open(Value container) {
        if (!goesOn()) {
            return false;
        }
        // The stack size is the number of containers already open. With a limit of 1, [] passes (0
        // open) and [[]] fails at the inner bracket (1 open). The error code stays 1.
        if (m_stack.size() >= m_maxDepth) {
            m_error = "JSON nesting deeper than " + std::to_string(m_maxDepth);
            return false;
        }
        Value* opened = put(std::move(container));
        if (opened == nullptr) {
            return false;
        }
        // The stack needs the address inside the tree, as put() returned it; the local container
        // has been moved from.
        m_stack.push_back(opened);
        return true;
    }
    bool close() {
        m_stack.pop_back();
        return true;
    }

    std::size_t m_maxDepth;
    // Both functions are held by reference, so the JsonLimits they come from must outlive the
    // builder. parseJson() keeps the builder within its own call.
    const std::function<bool()>& m_stopRequested;
    const std::function<std::optional<std::string>(std::string_view)>& m_repeatedTopLevelMember;
    std::int64_t m_errorCode = 1;
    // The open containers, outermost first, as pointers into the tree under root. Empty before the
    // top-level value and again after it closes.
    std::vector<Value*> m_stack;
    std::string m_key;
};

// Appends s in quotes with JSON escapes. Bytes from 0x80 up are copied unchanged, so the caller
// checks the UTF-8 first.
void writeString(std::string& out, const std::string& s) {
    static const char* kHex = "0123456789abcdef";
    out.push_back('"');
    // The characters that need no escape go in runs, not one by one.
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Unsigned, because a plain char may be negative: the bytes of a multi-byte character
        // would then compare below 0x20 and be escaped.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        // Flushes the run before the escaped character and starts the next one after it. For a"b,
        // i is 1: "a" is appended, run becomes 2, and the final append adds "b".
        out.append(s, run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(s, run, std::string::npos);
    out.push_back('"');
}

bool writeNumber(std::string& out, const Value& v) {
    if (v.isIntegerNumber()) {
        if (auto i = v.asIntegral()) {
            out += std::to_string(*i);
        } else {
            // An integer that asIntegral() cannot give is above the signed 64-bit range and is
            // read as unsigned.
            out += std::to_string(*v.unsignedPtr());
        }
        return true;
    }
    const double d = *v.asNumber();
    if (!std::isfinite(d)) {
        return false;
    }
    constexpr double kTwo53 = 9007199254740992.0;
    // Checking the size first keeps the cast to long long in range. 1500.0 is written as 1500,
    // while 0.5 and anything from 2^53 up go to to_chars.
    if (std::trunc(d) == d && std::fabs(d) < kTwo53) {
        out += std::to_string(static_cast<long long>(d));
        return true;
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    if (ec != std::errc()) {
        return false;
    }
    // to_chars adds no terminating NUL, so the end it returned bounds the text. It also ignores
    // the C locale, so the decimal point stays a point.
    out.append(buffer, end);
    return true;
}

// State of one write: out grows as the tree is walked, and error is set where the walk fails.
// After a failure out holds a broken-off document, which writeJson() does not return.
struct Writer {
    bool pretty;
    std::string out;
    std::string error;

    void newline(int depth) {
        if (pretty) {
            out.push_back('\n');
            out.append(static_cast<std::size_t>(depth) * 2, ' ');
        }
    }

    // Recurses once per nesting level; depth serves only the indentation. A false from a child is
    // passed up at once, so the first error is the one reported.
    bool write(const Value& v, int depth) {
        switch (v.kind()) {
            case Value::Kind::Null:
                out += "null";
                return true;
            case Value::Kind::Bool:
                out += *v.asBool() ? "true" : "false";
                return true;
            case Value::Kind::Number:
                if (!writeNumber(out, v)) {
                    error = "a number that is not finite cannot be written as JSON";
                    return false;
                }
                return true;
            case Value::Kind::String:
                if (!isValidUtf8(*v.stringPtr())) {
                    error = "a string that is not valid UTF-8 cannot be written as JSON";
                    return false;
                }
                writeString(out, *v.stringPtr());
                return true;
            case Value::Kind::Array: {
                const Array& a = *v.asArray();
                out.push_back('[');
                for (std::size_t i = 0; i < a.size(); ++i) {
                    if (i) {
                        out.push_back(',');
                    }
                    newline(depth + 1);
                    if (!write(a[i], depth + 1)) {
                        return false;
                    }
                }
                // The closing bracket goes on its own line only if there were elements; an empty
                // array stays [] in the pretty style too.
                if (!a.empty()) {
                    newline(depth);
                }
                out.push_back(']');
                return true;
            }
            case Value::Kind::Object: {
                const Object& o = *v.asObject();
                out.push_back('{');
                bool first = true;
                for (const auto& [key, member] : o) {
                    if (!first) {
                        out.push_back(',');
                    }
                    first = false;
                    newline(depth + 1);
                    if (!isValidUtf8(key)) {
                        error = "a key that is not valid UTF-8 cannot be written as JSON";
                        return false;
                    }
                    writeString(out, key);
                    out += pretty ? " : " : ":";
                    if (!write(member, depth + 1)) {
                        return false;
                    }
                }
                if (!o.empty()) {
                    newline(depth);
                }
                out.push_back('}');
                return true;
            }
            case Value::Kind::Host:
                error = "a host object of type " + v.asHost()->typeName + " cannot be written as JSON";
                return false;
        }
        return false;
    }
};

}  // namespace

// Steps over ASCII bytes singly and over longer sequences by their length. A length of 0 marks an
// invalid sequence and must end the loop, since adding it would never advance. Empty text is
// valid.
bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

Result<Value> parseJson(std::string_view text, const JsonLimits& limits) {
    // The limit is inclusive: text of exactly maxBytes is parsed.
    if (text.size() > limits.maxBytes) {
        return jsonError(2, "JSON text larger than " + std::to_string(limits.maxBytes) + " bytes");
    }
    ValueBuilder builder(limits.maxDepth, limits.stopRequested, limits.repeatedTopLevelMember);
    bool ok = false;
    try {
        // The last two arguments make the parser reject text after the top-level value and reject
        // comments.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                       nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception& e) {
        return jsonError(1, std::string("invalid JSON: ") + e.what());
    }
    if (!ok) {
        return jsonError(builder.errorCode(), builder.m_error.empty() ? "invalid JSON" : builder.m_error);
    }
    // Tested after the parse, when the kind of the root is known, so invalid text such as "tru"
    // gives code 1 and a valid lone true gives code 3.
    if (!limits.allowFragments && !builder.root.isObject() && !builder.root.isArray()) {
        return jsonError(3, "JSON text must be an object or an array");
    }
    // A member of a local is not moved on return by itself; without std::move the whole tree would
    // be copied.
    return std::move(builder.root);
}

Result<std::string> writeJson(const Value& value, JsonStyle style) {
    Writer writer{style == JsonStyle::Pretty, {}, {}};
    if (!writer.write(value, 0)) {
        return jsonError(4, writer.error);
    }
    return std::move(writer.out);
}

// ---- decodeAs ----

namespace {
// Marked noreturn so that the decoders can end with this call and need no return value. A string
// found for "age" as a bool starts the message with "age": expected a boolean.
[[noreturn]] void wrongKind(const Value& v, std::string_view what, const char* expected) {
    throw DecodingError("\"" + std::string(what) + "\": expected " + expected + ", found " +
                        Value::kindName(v.kind()));
}
}  // namespace

// Accepts every kind, null included, so `what` is not needed.
template <>
Value decodeAs<Value>(const Value& v, std::string_view) {
    return v;
}

template <>
bool decodeAs<bool>(const Value& v, std::string_view what) {
    // Tests whether a boolean is there, not what it says: a stored false is returned as false and
    // is no error.
    if (auto b = v.asBool()) {
        return *b;
    }
    wrongKind(v, what, "a boolean");
}

template <>
std::int64_t decodeAs<std::int64_t>(const Value& v, std::string_view what) {
    if (auto i = v.asIntegral()) {
        return *i;
    }
    wrongKind(v, what, "a whole number within 64 bits");
}

template <>
int decodeAs<int>(const Value& v, std::string_view what) {
    auto i = v.asIntegral();
    // Range-checked before the cast, so 3000000000 is refused where int has 32 bits instead of
    // wrapping to another number.
    if (i && *i >= std::numeric_limits<int>::min() && *i <= std::numeric_limits<int>::max()) {
        return static_cast<int>(*i);
    }
    wrongKind(v, what, "a whole number within 32 bits");
}

template <>
double decodeAs<double>(const Value& v, std::string_view what) {
    if (auto d = v.asNumber()) {
        return *d;
    }
    wrongKind(v, what, "a number");
}

template <>
float decodeAs<float>(const Value& v, std::string_view what) {
    if (auto f = v.asFloat32()) {
        return *f;
    }
    wrongKind(v, what, "a number within the range of a float");
}

template <>
std::string decodeAs<std::string>(const Value& v, std::string_view what) {
    if (auto s = v.stringPtr()) {
        return *s;
    }
    wrongKind(v, what, "a string");
}

// Returns a copy, so the result does not depend on the life of v; the string and object decoders
// do the same.
template <>
Array decodeAs<Array>(const Value& v, std::string_view what) {
    if (auto a = v.asArray()) {
        return *a;
    }
    wrongKind(v, what, "an array");
}

template <>
Object decodeAs<Object>(const Value& v, std::string_view what) {
    if (auto o = v.asObject()) {
        return *o;
    }
    wrongKind(v, what, "an object");
}

}  // namespace pf
