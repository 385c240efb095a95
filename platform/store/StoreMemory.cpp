// What the store keeps in memory: stored records that no caller holds let their values go
// again (they become hollow, as records opened from the file are, and are read again by id on
// use), and one field of many records is read without bringing their values into memory.
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <unordered_set>

#include "platform/runtime/MainLoop.hpp"
#include "platform/store/StoreInternals.hpp"

namespace pf {

namespace {

// A text at least this long, read from the file, is not kept once nothing holds its record.
constexpr std::size_t kStoreMemoryLargeText = 4096;
// Once the values let go since the free memory was last handed back held this many bytes (in
// one pass or over several), it is handed back again. Handing it back walks the whole heap,
// at a cost that grows with the heap and not with what was let go: the 130 KB of questions
// that a start over 1,000 conversations reads and lets go again do not repay its 25 ms.
constexpr std::size_t kStoreMemoryTrimAfterBytes = std::size_t{4} << 20;

// `ids` as a JSON array of strings, for json_each().
std::string storeMemoryJsonArray(const std::vector<const std::string*>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        out += '"';
        for (char c : *ids[i]) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
                out += escaped;
            } else {
                out += c;
            }
        }
        out += '"';
    }
    return out + "]";
}

}  // namespace

void queueUnheldRecord(RecordData& data) {
    if (data.state == RecordData::State::Managed && data.store != nullptr && !data.hollow) {
        data.store->queueForDropping(data);
    }
}

void Store::queueForDropping(RecordData& data) {
    // A handle let go on another thread, or while the store closes, changes nothing.
    if (m_closing || data.dropQueued || std::this_thread::get_id() != m_thread) {
        return;
    }
    data.dropWhenUnheld = true;
    data.dropQueued = true;
    m_dropCandidates.push_back(data.shared_from_this());
    scheduleDropPass();
}

void Store::keepWrittenForDropping() {
    for (const TxEntry& entry : m_tx) {
        RecordData& data = *entry.record;
        if (data.state == RecordData::State::Managed && data.store == this && !data.hollow &&
            table(*data.type).opensHollow()) {
            queueForDropping(data);
        }
    }
    // Records queued inside the write (read then) wait for this commit's pass too.
    scheduleDropPass();
}

void Store::noteFilled(RecordData& data) {
    for (const StoredValue& value : data.values) {
        if (const auto* text = std::get_if<std::string>(&value);
            text && text->size() >= kStoreMemoryLargeText) {
            queueForDropping(data);
            return;
        }
    }
}

void Store::scheduleDropPass() {
    if (m_dropScheduled || m_dropCandidates.empty()) {
        return;
    }
    // The pass runs on a later turn of the main loop; a store used on another thread keeps
    // its values.
    if (!MainLoop::shared().isMainThread()) {
        for (const auto& data : m_dropCandidates) {
            data->dropQueued = false;
            data->dropWhenUnheld = false;
        }
        m_dropCandidates.clear();
        return;
    }
    m_dropScheduled = true;
    std::weak_ptr<Store> weak = weak_from_this();
    post([weak] {
        if (auto store = weak.lock()) {
            store->m_dropScheduled = false;
            store->dropUnheldValues();
        }
    });
}

void Store::dropUnheldValues() {
    // Inside a write, the commit schedules the pass again; a pending delivery runs it once its
    // handlers have seen the changes.
    if (m_inWrite || m_deliveryScheduled || m_deliverAfterWrite || m_closing || m_dropCandidates.empty()) {
        return;
    }
    std::unordered_set<const RecordData*> observed;
    for (const auto& observer : m_observers) {
        if (observer->active && observer->kind == Observer::Kind::Object && observer->record) {
            observed.insert(observer->record.get());
        }
    }
    // A record held now is queued again when its last holder lets go of it.
    std::vector<RecordData*> dropping;
    const std::vector<std::shared_ptr<RecordData>> candidates = std::move(m_dropCandidates);
    m_dropCandidates.clear();
    for (const std::shared_ptr<RecordData>& data : candidates) {
        data->dropQueued = false;
        if (data->state != RecordData::State::Managed || data->store != this || data->hollow ||
            data->txIndex >= 0 || data->isHeld() || observed.count(data.get()) != 0) {
            continue;
        }
        dropping.push_back(data.get());
        // A copy, made before any value goes: the id's own text lies among the values.
        data->hollowId.assign(std::get<std::string>(data->values[data->type->primaryKeyIndex()]));
    }
    for (RecordData* data : dropping) {
        m_droppedSinceTrim += Record::storedBytes(*data->type, data->values);
        // The links' backrefs stay in their targets, as for a record opened hollow.
        data->hollow = true;
        data->dropWhenUnheld = false;
        std::vector<StoredValue>().swap(data->values);
        data->derived.reset();
    }
    // Many values let go leave whole pages free: they go back to the system.
    if (m_droppedSinceTrim >= kStoreMemoryTrimAfterBytes) {
        m_droppedSinceTrim = 0;
        ::malloc_trim(0);
    }
}

std::vector<FieldValue> Store::fieldValues(const AnyList& list, std::size_t field) {
    RecordList records;
    const std::size_t count = list.count();
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back(list.dataAt(i));
    }
    return fieldValuesOf(records, field);
}

std::vector<FieldValue> Store::fieldValues(const AnyResults& results, std::size_t field) {
    return fieldValuesOf(results.records(), field);
}

std::vector<FieldValue> Store::fieldValuesOf(const RecordList& records, std::size_t field) {
    requireOwnThread("stored records were read");
    std::vector<FieldValue> values(records.size());
    // Values in memory are taken as they are; the hollow records' values come from the file,
    // per type in one query that looks the rows up by id.
    struct Pending {
        std::size_t position;
        RecordData* data;
    };
    std::unordered_map<const RecordType*, std::vector<Pending>> fromFile;
    for (std::size_t i = 0; i < records.size(); ++i) {
        RecordData& data = *resolveRecord(records[i]);
        const RecordType& type = *data.type;
        precondition(field < type.fields().size() && type.field(field).kind() != FieldKind::List,
                     "Store::fieldValues: the field must be one of the type's fields and not a list");
        if (data.hollow && field == type.primaryKeyIndex()) {
            values[i] = data.hollowId;
        } else if (data.hollow && data.store == this) {
            fromFile[&type].push_back(Pending{i, &data});
        } else {
            values[i] = Record::toFieldValue(type.field(field), loadRecordValues(data).values[field]);
        }
    }
    for (auto& [type, pending] : fromFile) {
        const Field& f = type->field(field);
        std::vector<const std::string*> ids;
        ids.reserve(pending.size());
        for (const Pending& p : pending) {
            ids.push_back(&p.data->hollowId);
        }
        std::vector<bool> read(pending.size(), false);
        auto stmt = m_db.prepare(
            "SELECT j.\"key\", r.\"_seq\", r." + storeQuotedName(f.name()) +
            " FROM json_each(?1) AS j CROSS JOIN " + storeQuotedName(type->name()) + " AS r ON r." +
            storeQuotedName(type->field(type->primaryKeyIndex()).name()) + " = j.\"value\"");
        if (stmt) {
            stmt->bindText(1, storeMemoryJsonArray(ids));
            while (stmt->step() == SQLITE_ROW) {
                const std::int64_t k = stmt->columnInt64(0);
                if (k < 0 || static_cast<std::size_t>(k) >= pending.size()) {
                    continue;
                }
                const auto index = static_cast<std::size_t>(k);
                // A row is the record's only while it has the record's seq (see fillHollow).
                if (stmt->columnInt64(1) != pending[index].data->seq) {
                    continue;
                }
                FieldValue& value = values[pending[index].position];
                if (stmt->columnIsNull(2)) {
                    value = Record::toFieldValue(
                        f, f.kind() == FieldKind::OptionalString || f.kind() == FieldKind::Link
                               ? StoredValue(std::monostate{})
                               : f.makeDefault());
                } else {
                    switch (f.kind()) {
                        case FieldKind::String:
                        case FieldKind::OptionalString:
                            value = std::string(stmt->columnText(2));
                            break;
                        case FieldKind::Link: {
                            const TypeTable& target = *m_tables[*schema().indexOf(f.targetType())];
                            const std::shared_ptr<RecordData>* found = target.byId.find(stmt->columnText(2));
                            value = found == nullptr ? FieldValue(std::monostate{})
                                                     : FieldValue((*found)->type->makeHandle(*found));
                            break;
                        }
                        case FieldKind::Bool:
                            value = stmt->columnInt64(2) != 0;
                            break;
                        case FieldKind::Int64:
                            value = stmt->columnInt64(2);
                            break;
                        case FieldKind::Double:
                        case FieldKind::Date:
                            value = stmt->columnDouble(2);
                            break;
                        case FieldKind::List:
                            break;
                    }
                }
                read[index] = true;
            }
        }
        // A row the query did not give (gone from the file, or the query failed) is read the
        // way a hollow record is, which takes a vanished record out of the store.
        for (std::size_t k = 0; k < pending.size(); ++k) {
            if (!read[k]) {
                RecordData& data = loadRecordValues(*pending[k].data);
                values[pending[k].position] = Record::toFieldValue(f, data.values[field]);
            }
        }
    }
    return values;
}

}  // namespace pf
