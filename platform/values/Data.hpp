// Data: an immutable-by-default run of bytes (pictures, downloaded files, user-defaults data).
//
// A plain value: copy it freely, no thread affinity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class Data {
public:
    Data() = default;
    explicit Data(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    Data(const void* bytes, std::size_t size);
    // The bytes of a text, as they are (no encoding step).
    static Data fromString(std::string_view text) { return Data(text.data(), text.size()); }

    const std::uint8_t* data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    // The bytes as a std::string (no decoding; may hold any byte).
    std::string toString() const { return std::string(m_bytes.begin(), m_bytes.end()); }

    void append(const void* bytes, std::size_t size);
    void append(const Data& other) { append(other.data(), other.size()); }

    friend bool operator==(const Data&, const Data&) = default;

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace pf
