/*
 * Compares senders by id alone, so a missing sender counts as one without id.
 */
#include "Merrow/content/OVMessage.hpp"

bool OVMessage::isSameSender(const OVMessage& than) const {
    auto mine = sender();
    auto theirs = than.sender();
    std::optional<std::string> a = mine ? mine->id : std::nullopt;
    std::optional<std::string> b = theirs ? theirs->id : std::nullopt;
    return a == b;
}
