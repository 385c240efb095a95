// The store's private bookkeeping, shared by its implementation files only: the per-type
// tables of the identity map with their SQL, the write transaction's log of touched
// records, the change sets of commits waiting for delivery, and the observers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/store/Store.hpp"

namespace pf {

struct StoreStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A table or column name as an SQL identifier.
inline std::string storeQuotedName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

// The primary key of a record (hollow or not).
inline const std::string& storeRecordId(const RecordData& data) {
    return data.hollow ? data.hollowId : std::get<std::string>(data.values[data.type->primaryKeyIndex()]);
}

// The records of one type by primary key: an open-addressing table of the records with their
// ids' hashes beside them, so that a lookup or an insertion reads one slot (and the record's
// id only when the hashes are equal) instead of following nodes and dereferencing every
// record it passes. Linear probing; a removal shifts the slots after it back, so that no
// tombstone is left. The records themselves hold the ids, so that no id is held twice; a
// record's id never changes while it is in the index. A pointer find() returns is valid until
// the next put() or erase().
class StoreIdIndex {
public:
    const std::shared_ptr<RecordData>* find(std::string_view id) const {
        if (m_size == 0) {
            return nullptr;
        }
        const std::size_t hash = hashOf(id);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.data) {
                return nullptr;
            }
            if (slot.hash == hash && storeRecordId(*slot.data) == id) {
                return &slot.data;
            }
        }
    }
    static std::size_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }
    // Asks the processor for the slot where a search for an id of hash `hash` begins, so that a
    // put() or find() of it a little later does not wait for memory.
    void prefetch(std::size_t hash) const {
        if (!m_slots.empty()) {
            __builtin_prefetch(m_slots.data() + (hash & m_mask));
        }
    }
    // Puts `data` in, in place of any record with its id.
    void put(const std::shared_ptr<RecordData>& data) { put(data, hashOf(storeRecordId(*data))); }
    // The same, with the hash of its id.
    void put(const std::shared_ptr<RecordData>& data, std::size_t hash) {
        reserve(m_size + 1);
        const std::string_view id = storeRecordId(*data);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (!slot.data) {
                slot.hash = hash;
                slot.data = data;
                ++m_size;
                return;
            }
            if (slot.hash == hash && storeRecordId(*slot.data) == id) {
                slot.data = data;
                return;
            }
        }
    }
    // Takes `data` out, when it is the record its id stands for.
    void erase(const RecordData& data) {
        if (m_size == 0) {
            return;
        }
        const std::size_t hash = hashOf(storeRecordId(data));
        std::size_t hole = hash & m_mask;
        for (;; hole = (hole + 1) & m_mask) {
            const Slot& slot = m_slots[hole];
            if (!slot.data) {
                return;
            }
            if (slot.data.get() == &data) {
                break;
            }
        }
        m_slots[hole] = Slot{};
        --m_size;
        // The slots after the hole, up to the next empty one, move back into it when their
        // home slot does not lie between the hole and them.
        for (std::size_t i = (hole + 1) & m_mask; m_slots[i].data; i = (i + 1) & m_mask) {
            const std::size_t home = m_slots[i].hash & m_mask;
            if (((i - home) & m_mask) >= ((i - hole) & m_mask)) {
                m_slots[hole] = std::move(m_slots[i]);
                m_slots[i] = Slot{};
                hole = i;
            }
        }
    }
    std::size_t size() const { return m_size; }
    // Makes room for `n` records without growing again.
    void reserve(std::size_t n) {
        // At most 7 slots in 8 taken.
        if (n + n / 7 < m_slots.size()) {
            return;
        }
        std::size_t capacity = 16;
        while (capacity - capacity / 8 <= n) {
            capacity *= 2;
        }
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        m_mask = capacity - 1;
        for (Slot& slot : old) {
            if (slot.data) {
                std::size_t i = slot.hash & m_mask;
                while (m_slots[i].data) {
                    i = (i + 1) & m_mask;
                }
                m_slots[i] = std::move(slot);
            }
        }
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::shared_ptr<RecordData> data;
    };
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_size = 0;
};

// The records of one type in insertion order (by `seq`). New records have the highest seq
// and go at the end; a removed record leaves a hole that iteration skips, and holes are
// swept out once they are many.
class StoreOrderedRecords {
public:
    using Entry = std::pair<std::int64_t, std::shared_ptr<RecordData>>;

    void insert(std::shared_ptr<RecordData> data) {
        const std::int64_t seq = data->seq;
        if (m_entries.empty() || m_entries.back().first < seq) {
            m_entries.emplace_back(seq, std::move(data));
        } else {
            auto it = find(seq);
            if (it != m_entries.end() && it->first == seq) {
                if (!it->second) {
                    --m_holes;
                    ++m_live;
                }
                it->second = std::move(data);
                return;
            }
            m_entries.emplace(it, seq, std::move(data));
        }
        ++m_live;
    }
    void erase(const RecordData& data) {
        auto it = find(data.seq);
        if (it == m_entries.end() || it->first != data.seq || it->second.get() != &data) {
            return;
        }
        it->second.reset();
        --m_live;
        ++m_holes;
        // Holes at the end go at once: a record added and deleted again leaves nothing behind.
        while (!m_entries.empty() && !m_entries.back().second) {
            m_entries.pop_back();
            --m_holes;
        }
        if (m_holes > 64 && m_holes * 2 > m_entries.size()) {
            std::erase_if(m_entries, [](const Entry& e) { return !e.second; });
            m_holes = 0;
        }
    }
    std::size_t size() const { return m_live; }
    void reserve(std::size_t n) { m_entries.reserve(n); }

    // The place of the record of `seq` among the entries (holes included), for entryAt().
    std::size_t positionOf(std::int64_t seq) const {
        return static_cast<std::size_t>(
            std::lower_bound(m_entries.begin(), m_entries.end(), seq,
                             [](const Entry& e, std::int64_t s) { return e.first < s; }) -
            m_entries.begin());
    }
    // The record at `position`, or null past the end or in a hole.
    const std::shared_ptr<RecordData>* entryAt(std::size_t position) const {
        return position < m_entries.size() && m_entries[position].second ? &m_entries[position].second
                                                                         : nullptr;
    }

    class Iterator {
    public:
        Iterator(const Entry* at, const Entry* end) : m_at(at), m_end(end) { skip(); }
        const std::shared_ptr<RecordData>& operator*() const { return m_at->second; }
        Iterator& operator++() {
            ++m_at;
            skip();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

    private:
        void skip() {
            while (m_at != m_end && !m_at->second) {
                ++m_at;
            }
        }
        const Entry* m_at;
        const Entry* m_end;
    };
    Iterator begin() const { return Iterator(m_entries.data(), m_entries.data() + m_entries.size()); }
    Iterator end() const {
        const Entry* last = m_entries.data() + m_entries.size();
        return Iterator(last, last);
    }

private:
    std::vector<Entry>::iterator find(std::int64_t seq) {
        return std::lower_bound(m_entries.begin(), m_entries.end(), seq,
                                [](const Entry& e, std::int64_t s) { return e.first < s; });
    }

    std::vector<Entry> m_entries;
    std::size_t m_live = 0;
    std::size_t m_holes = 0;
};

struct Store::TypeTable {
    const RecordType* type = nullptr;
    std::size_t index = 0;
    StoreIdIndex byId;
    StoreOrderedRecords bySeq;  // insertion order
    std::int64_t nextSeq = 1;

    std::vector<std::size_t> columnFields;  // stored in the type's table, in declaration order
    std::vector<std::size_t> listFields;    // stored in list tables
    std::vector<std::string> listTables;    // "<Type>_<field>", one per list field

    // SQL texts, built once from the declared names; values are always bound.
    std::string createSql;
    std::string insertSql;
    std::string updateSql;
    std::string deleteSql;
    std::string selectSql;
    std::string selectOneSql;       // one record's columns, by seq
    std::string selectIdentitySql;  // seq, id and links of every record
    std::vector<std::string> listCreateSql;
    std::vector<std::string> listInsertSql;
    std::vector<std::string> listTrimSql;
    std::vector<std::string> listSelectSql;

    std::optional<SqliteStatement> insert;
    std::optional<SqliteStatement> update;
    std::optional<SqliteStatement> remove;
    std::optional<SqliteStatement> selectOne;
    std::vector<std::optional<SqliteStatement>> listInsert;
    std::vector<std::optional<SqliteStatement>> listTrim;

    // Records of a type without lists open hollow.
    bool opensHollow() const { return listFields.empty(); }

    // Lists whose rows in the file did not match the loaded elements one to one (a row
    // naming a missing record, or a gap in the positions): their next write rewrites them.
    std::set<std::pair<const RecordData*, std::size_t>> irregularLists;

    std::optional<std::size_t> listSlot(std::size_t field) const {
        for (std::size_t i = 0; i < listFields.size(); ++i) {
            if (listFields[i] == field) {
                return i;
            }
        }
        return std::nullopt;
    }
};

// How to put a list back as it was when the transaction first touched its record: while only
// appends happened, the old elements are the first `oldSize` ones; every other change is
// logged as it is made (with what it took out), so that it can be undone in reverse order
// without a copy of the whole list.
struct StoreListEdit {
    enum class Kind : std::uint8_t {
        Append,   // `count` elements added at the end
        Remove,   // `elements[0]` taken out at `position`
        Replace,  // `elements[0]` replaced at `position`
        Clear,    // every element, `elements`, taken out
    };
    Kind kind = Kind::Append;
    std::size_t position = 0;
    std::size_t count = 0;
    RecordList elements;
};

struct StoreListSnapshot {
    std::size_t field = 0;
    std::size_t oldSize = 0;
    bool appendOnly = true;
    std::vector<StoreListEdit> edits;  // logged once the first change other than an append is made

    // The number of leading elements that no change reached (they are as they were).
    std::size_t untouchedPrefix() const {
        std::size_t keep = oldSize;
        for (const auto& edit : edits) {
            if (edit.kind != StoreListEdit::Kind::Append) {
                keep =
                    std::min(keep, edit.kind == StoreListEdit::Kind::Clear ? std::size_t{0} : edit.position);
            }
        }
        return keep;
    }
    // Puts `elements` back as they were.
    void restore(RecordList& elements) const {
        if (appendOnly) {
            elements.resize(oldSize);
            return;
        }
        for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
            switch (it->kind) {
                case StoreListEdit::Kind::Append:
                    elements.resize(elements.size() - it->count);
                    break;
                case StoreListEdit::Kind::Remove:
                    elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(it->position),
                                    it->elements[0]);
                    break;
                case StoreListEdit::Kind::Replace:
                    elements[it->position] = it->elements[0];
                    break;
                case StoreListEdit::Kind::Clear:
                    elements = it->elements;
                    break;
            }
        }
    }
};

struct Store::TxEntry {
    std::shared_ptr<RecordData> record;
    RecordData::State stateBefore = RecordData::State::Unmanaged;
    Store* storeBefore = nullptr;
    std::int64_t seqBefore = 0;
    std::shared_ptr<RecordData> forwardBefore;
    // The values of the fields the transaction changed, as they were before their first
    // change (empty until a field changes; list fields hold none, see `lists`).
    std::vector<std::optional<StoredValue>> valuesBefore;
    std::vector<StoreListSnapshot> lists;
    std::vector<bool> changed;  // per field

    // Keeps the field's value unless an earlier change of it kept one; call before changing it.
    void saveBefore(const RecordData& data, std::size_t field) {
        if (valuesBefore.empty()) {
            valuesBefore.resize(data.values.size());
        }
        if (!valuesBefore[field]) {
            valuesBefore[field] = data.values[field];
        }
    }
    StoreListSnapshot& listSnapshot(std::size_t field) {
        for (auto& snapshot : lists) {
            if (snapshot.field == field) {
                return snapshot;
            }
        }
        fatal("Store: no list snapshot for a field");
    }
    bool anyColumnChanged(const RecordType& type) const {
        for (std::size_t i = 0; i < changed.size(); ++i) {
            if (changed[i] && type.field(i).kind() != FieldKind::List) {
                return true;
            }
        }
        return false;
    }
};

// One committed change of one record, as observers see it.
struct StoreRecordChange {
    std::shared_ptr<RecordData> record;
    std::vector<bool> fields;         // written, or reached by a deep change
    std::vector<bool> written;        // written by the commit itself
    std::vector<bool> listRewritten;  // list fields changed otherwise than by appends
    // Per list field written by the commit: its leading elements that the commit left as they were.
    std::vector<std::size_t> listKept;
    std::vector<StoredValue> before;  // values before the commit (when anything was written)
};

struct Store::CommitChanges {
    std::uint64_t number = 0;
    std::unordered_map<const RecordData*, StoreRecordChange> modified;
    std::unordered_map<const RecordData*, std::shared_ptr<RecordData>> inserted;
    std::unordered_map<const RecordData*, std::shared_ptr<RecordData>> deleted;
    std::vector<bool> typesTouched;  // by schema index
};

struct Store::Observer {
    enum class Kind { Results, List, Object };

    Kind kind = Kind::Object;
    std::uint64_t id = 0;
    std::uint64_t deliveredThrough = 0;
    bool needsInitial = false;
    bool active = true;

    std::size_t typeIndex = 0;           // results
    AnyResults::Filter filter;           // results
    std::shared_ptr<RecordData> record;  // list owner, or the observed record
    std::size_t field = 0;               // list
    RecordList snapshot;                 // collections: what the handler saw last

    CollectionHandler collectionHandler;
    ObjectHandler objectHandler;
};

const char* storeColumnType(FieldKind kind);

}  // namespace pf
