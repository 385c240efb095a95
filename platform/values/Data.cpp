/*
 * Copies the caller's bytes onto the end of the vector; construction is an append to an empty one.
 */
#include "platform/values/Data.hpp"

namespace pf {

Data::Data(const void* bytes, std::size_t size) {
    append(bytes, size);
}

void Data::append(const void* bytes, std::size_t size) {
    // Returns before the pointer is used.
    if (size == 0) {
        return;
    }
    auto* first = static_cast<const std::uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), first, first + size);
}

}  // namespace pf
