// The shared state of one record, behind every handle on it.
//
// A record handle (`Record` and the record classes derived from it) is a thin typed view on
// a RecordData. An unmanaged record's state belongs to the handles that share it. A managed
// record's state is owned by its store, which keeps exactly one per (type, id): every handle
// on that record sees every write. When an unmanaged record is added to a store that already
// holds its id, its values go into the stored state and `forward` points there, so that
// the handles of the unmanaged record follow. Used on the store's thread only.
//
// A record opened from the file starts hollow when its type has no list: only its identity
// (type, id, seq) is in memory, with the backrefs of its links in their targets, and its
// values are read from the file the first time anything reads or changes them
// (`loadRecordValues`). A stored record of such a type whose values came into memory (written
// in this process, or a large text read from the file) becomes hollow again on a later
// main-loop turn, once its commit has been delivered and no caller holds it: no record handle
// is on it, no state merged into it, no observer watches it (see Store::dropUnheldValues).
// So a reference into a record's values is good while a handle on it is held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/FieldValue.hpp"

namespace pf {

class RecordType;
class Store;

// A managed record that links or lists this one, through its field `field`.
struct RecordBackref {
    RecordData* owner;
    std::uint32_t field;
};

// The backrefs of one record. Most records are held by one list or link, so the first one is
// kept in place and only the others take an allocation.
class RecordOwners {
public:
    std::size_t size() const { return m_size; }
    RecordBackref& operator[](std::size_t i) { return i == 0 ? m_first : m_more[i - 1]; }
    const RecordBackref& operator[](std::size_t i) const { return i == 0 ? m_first : m_more[i - 1]; }
    RecordBackref& back() { return (*this)[m_size - 1]; }
    void push_back(RecordBackref ref) {
        if (m_size == 0) {
            m_first = ref;
        } else {
            m_more.push_back(ref);
        }
        ++m_size;
    }
    void pop_back() {
        if (m_size > 1) {
            m_more.pop_back();
        }
        --m_size;
    }
    void clear() {
        m_more.clear();
        m_size = 0;
    }
    std::vector<RecordBackref> toVector() const {
        std::vector<RecordBackref> all;
        all.reserve(m_size);
        for (std::size_t i = 0; i < m_size; ++i) {
            all.push_back((*this)[i]);
        }
        return all;
    }

private:
    RecordBackref m_first{nullptr, 0};
    std::size_t m_size = 0;
    std::vector<RecordBackref> m_more;
};

struct RecordData : std::enable_shared_from_this<RecordData> {
    enum class State : std::uint8_t {
        Unmanaged,  // not in a store
        Managed,    // in a store
        Deleted,    // deleted from its store: invalidated
        Detached,   // its store was closed: invalidated
    };

    const RecordType* type = nullptr;
    std::vector<StoredValue> values;  // one per field, in declaration order
    State state = State::Unmanaged;
    Store* store = nullptr;               // set while managed
    std::int64_t seq = 0;                 // insertion order within its type, while managed
    std::shared_ptr<RecordData> forward;  // the stored state this one was merged into
    RecordOwners owners;                  // one entry per link or list slot that holds it
    std::int32_t txIndex = -1;            // its entry in the open write transaction
    bool hollow = false;                  // values not read from the file yet (`values` empty)
    // The primary key of a record opened hollow; kept once its values are read, so that a
    // reference to the id handed out before stays good.
    std::string hollowId;
    // What callers hold: the record handles on this state, and the states merged into it
    // (whose `forward` is this one).
    std::uint32_t handles = 0;
    std::uint32_t forwarders = 0;
    bool dropWhenUnheld = false;  // its values go once nothing holds it
    bool dropQueued = false;      // among the store's candidates for that
    // What a record class worked out from its values (a JSON text decoded), kept beside them
    // so that it is worked out once, not at every read. The store does not know when it is
    // out of date: the record class checks it against the values it came from before using
    // it. It goes with the values when they leave memory.
    std::shared_ptr<const void> derived;

    RecordData() = default;
    RecordData(const RecordData&) = delete;
    RecordData& operator=(const RecordData&) = delete;
    ~RecordData();

    bool isManaged() const { return state == State::Managed; }
    bool isHeld() const { return handles != 0 || forwarders != 0; }
};

// A new record state, from the pool that keeps record states together (RecordPool.cpp).
std::shared_ptr<RecordData> makeRecordData();

// Hands a stored record that nothing holds any more to its store, which lets its values go
// on a later main-loop turn (Store::dropUnheldValues).
void queueUnheldRecord(RecordData& data);
inline void releaseRecordHold(RecordData& data) {
    if (data.dropWhenUnheld && !data.dropQueued && !data.isHeld()) {
        queueUnheldRecord(data);
    }
}

inline RecordData::~RecordData() {
    if (forward) {
        --forward->forwarders;
        releaseRecordHold(*forward);
    }
}

// Points `data` at the state it was merged into (or at none).
inline void setRecordForward(RecordData& data, std::shared_ptr<RecordData> to) {
    if (data.forward) {
        --data.forward->forwarders;
        releaseRecordHold(*data.forward);
    }
    data.forward = std::move(to);
    if (data.forward) {
        ++data.forward->forwarders;
    }
}

// Reads a hollow record's values from its store's file (no-op for any other record).
void fillHollowRecord(RecordData& data);
inline RecordData& loadRecordValues(RecordData& data) {
    if (data.hollow) {
        fillHollowRecord(data);
    }
    return data;
}

// Hands a record state to a record class's handle constructor.
struct RecordHandle {
    std::shared_ptr<RecordData> data;
};

// Follows `forward` to the state that stands for this record now (without changing `data`,
// so that a rolled-back merge leaves every handle where it was).
inline const std::shared_ptr<RecordData>& resolveRecord(const std::shared_ptr<RecordData>& data) {
    const std::shared_ptr<RecordData>* current = &data;
    while (*current && (*current)->forward) {
        current = &(*current)->forward;
    }
    return *current;
}

}  // namespace pf
