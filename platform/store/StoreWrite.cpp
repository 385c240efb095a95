// Write transactions: changing records in memory, keeping what each touched record was,
// writing the changes to the file at commit, and putting everything back when that fails.
#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <limits>

#include "platform/store/StoreInternals.hpp"

namespace pf {

namespace {

// Errors of single statements go through errorOf in writeChangesToFile() instead, which can also
// answer with Refused.
Error commitError(std::string text) {
    return Error{kStoreErrorDomain, static_cast<std::int64_t>(StoreErrorCode::CommitFailed), std::move(text)};
}

const std::string& idOf(const RecordData& data) {
    return storeRecordId(data);
}

// Puts a value into the column form the file holds: a bool as 0 or 1, a date as a double, a link
// as the id of its target. An optional string or a link without a value becomes NULL. The plain
// std::get calls throw std::bad_variant_access when the value does not have the type its field
// kind calls for.
void bindValue(SqliteStatement& stmt, int index, const Field& field, const StoredValue& value) {
    switch (field.kind()) {
        case FieldKind::String:
        case FieldKind::OptionalString:
            if (auto s = std::get_if<std::string>(&value)) {
                stmt.bindText(index, *s);
            } else {
                stmt.bindNull(index);
            }
            return;
        case FieldKind::Bool:
            stmt.bindInt64(index, std::get<bool>(value) ? 1 : 0);
            return;
        case FieldKind::Int64:
            stmt.bindInt64(index, std::get<std::int64_t>(value));
            return;
        case FieldKind::Double:
        case FieldKind::Date:
            stmt.bindDouble(index, std::get<double>(value));
            return;
        case FieldKind::Link:
            if (auto target = std::get_if<std::shared_ptr<RecordData>>(&value); target && *target) {
                stmt.bindText(index, idOf(**target));
            } else {
                stmt.bindNull(index);
            }
            return;
        // A list has no column; writeChangesToFile() writes its elements as rows of their own.
        case FieldKind::List:
            break;
    }
}

}  // namespace

// ---- helpers ----

std::size_t Store::typeIndex(const RecordType& type) const {
    // The lookup goes by the address of the RecordType, so another object with the same name is
    // not found.
    auto it = m_typeIndex.find(&type);
    if (it == m_typeIndex.end()) {
        fatal("Store: the record type " + type.name() + " is not in this store's schema");
    }
    return it->second;
}

Store::TypeTable& Store::table(const RecordType& type) const {
    return *m_tables[typeIndex(type)];
}

// Both indexes change together, and the record needs its id and seq before it goes in, since it is
// found again through them.
void Store::insertIntoTable(const std::shared_ptr<RecordData>& data) {
    TypeTable& t = table(*data->type);
    t.byId.put(data);
    t.bySeq.insert(data);
}

// Needs the id and seq the record was put in with. Code that changes seq therefore erases first,
// as moveNewRecordsPastFile() and rollbackMemory() do.
void Store::eraseFromTable(const RecordData& data) {
    TypeTable& t = table(*data.type);
    t.byId.erase(data);
    t.bySeq.erase(data);
}

// A target has one entry for a link field that points at it and one for a list slot that holds it,
// so a list with the same record twice gives two equal entries. The owner is a raw pointer, which
// does not keep it alive.
void Store::addBackref(RecordData& target, RecordData& owner, std::size_t field) {
    target.owners.push_back(RecordBackref{&owner, static_cast<std::uint32_t>(field)});
}

// Takes out a single matching entry and stops there, so a record that sits in a list twice needs
// two calls.
void Store::removeBackref(RecordData& target, const RecordData& owner, std::size_t field) {
    auto& owners = target.owners;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (owners[i].owner == &owner && owners[i].field == field) {
            // The last entry fills the gap, so the order of owners means nothing: removing A from
            // [A, B, C] leaves [C, B].
            owners[i] = owners.back();
            owners.pop_back();
            return;
        }
    }
}

// Adds the backrefs that detachOutgoing() takes away. Running it twice on one record would double
// the entries and upset the slot count in listRemoveOccurrences().
void Store::attachOutgoing(RecordData& data) {
    precondition(!data.hollow, "Store: the backrefs of a hollow record are in place already");
    const RecordType& type = *data.type;
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        const FieldKind kind = type.field(f).kind();
        if (kind == FieldKind::Link) {
            if (auto target = std::get_if<std::shared_ptr<RecordData>>(&data.values[f]); target && *target) {
                addBackref(**target, data, f);
            }
        } else if (kind == FieldKind::List) {
            for (auto& element : std::get<RecordList>(data.values[f])) {
                addBackref(*element, data, f);
            }
        }
    }
}

void Store::detachOutgoing(RecordData& data) {
    // The targets are found through the values, so a hollow record is loaded first. The values
    // themselves stay in place; just the backrefs in the targets go.
    loadRecordValues(data);
    const RecordType& type = *data.type;
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        const FieldKind kind = type.field(f).kind();
        if (kind == FieldKind::Link) {
            if (auto target = std::get_if<std::shared_ptr<RecordData>>(&data.values[f]); target && *target) {
                removeBackref(**target, data, f);
            }
        } else if (kind == FieldKind::List) {
            for (auto& element : std::get<RecordList>(data.values[f])) {
                removeBackref(*element, data, f);
            }
        }
    }
}

// ---- reads ----

std::shared_ptr<Record> Store::object(const RecordType& type, std::string_view id) const {
    // Reads the tables in memory, which addData() and deleteData() change at once, so a running
    // transaction sees its own additions and deletions before the commit.
    const TypeTable& t = table(type);
    const std::shared_ptr<RecordData>* found = t.byId.find(id);
    if (found == nullptr) {
        return nullptr;
    }
    return type.makeHandle(*found);
}

AnyResults Store::objects(const RecordType& type) {
    return AnyResults(shared_from_this(), type);
}

// ---- transactions ----

void Store::requireWrite(const char* what) const {
    if (!m_inWrite) {
        fatal(std::string("Store: ") + what + " needs a write transaction");
    }
    requireOwnThread("a stored record was changed");
}

void Store::beginWrite() {
    requireOwnThread("a write transaction was begun");
    if (m_inWrite) {
        fatal("Store: a write transaction was begun inside another one");
    }
    m_inWrite = true;
    m_writeFailure.reset();
    // One number per table, in the order of m_tables. rollbackMemory() puts them back by position,
    // so the numbers a dropped write gave out are used again.
    m_nextSeqBefore.clear();
    for (auto& t : m_tables) {
        m_nextSeqBefore.push_back(t->nextSeq);
    }
}

// Commits when the body returns and rolls back when it throws. The exception goes on to the
// caller; a failed commit comes back as the Result.
Result<void> Store::write(const std::function<void()>& body) {
    beginWrite();
    try {
        body();
    } catch (...) {
        // The body may have ended the transaction before it threw, and cancelWrite() would then
        // stop the program.
        if (m_inWrite) {
            cancelWrite();
        }
        throw;
    }
    if (!m_inWrite) {
        return Result<void>::success();  // the body ended the transaction itself
    }
    return commitWrite();
}

// Undoes the changes and ends the transaction at once, while failWrite() leaves both to the
// commit.
void Store::cancelWrite() {
    if (!m_inWrite) {
        fatal("Store: cancelWrite() without a write transaction");
    }
    dropWrite();
}

// Marks the transaction as failed without interrupting the body. Later changes still go into
// memory until commitWrite() undoes them all and returns the error. Of several failures the first
// is the one reported.
void Store::failWrite(Error error) {
    if (!m_inWrite) {
        fatal("Store: failWrite() without a write transaction");
    }
    if (!m_writeFailure) {
        m_writeFailure = std::move(error);
    }
}

// Memory is put back before the transaction ends, because endWrite() may schedule a delivery,
// which should find the restored records.
void Store::dropWrite() {
    rollbackMemory();
    endWrite();
}

void Store::setWriteCheck(std::shared_ptr<StoreWriteCheck> check) {
    if (m_inWrite) {
        fatal("Store: setWriteCheck() inside a write transaction");
    }
    m_writeCheck = std::move(check);
}

// Tells the check what the commit is about to store, before the file is touched. Records deleted
// in the transaction are left out, and so are incoming ones that were merged into a stored record
// and stayed Unmanaged.
void Store::runWriteCheck(StoreWriteCheck& check) {
    std::vector<StoreChange> changes;
    changes.reserve(m_tx.size());
    for (const TxEntry& entry : m_tx) {
        const std::shared_ptr<RecordData>& data = entry.record;
        if (data->state != RecordData::State::Managed) {
            continue;
        }
        StoreChange change;
        change.record = data->type->makeHandle(data);
        // What counts is the state at the first touch: a record that was not Managed then is new
        // to the store, and its bytes before are not computed.
        change.inserted = entry.stateBefore != RecordData::State::Managed;
        change.bytesAfter = Record::storedBytes(*data->type, data->values);
        if (!change.inserted) {
            // The values before, but for the lists: a list counts in none of its owner's bytes,
            // and copying one (a conversation's messages) would cost each commit its length.
            std::vector<StoredValue> before;
            before.reserve(data->values.size());
            for (std::size_t i = 0; i < data->values.size(); ++i) {
                if (data->type->field(i).kind() == FieldKind::List) {
                    // The empty value holds the list's place, so that the positions in before
                    // still match the field numbers.
                    before.emplace_back(std::monostate{});
                } else if (i < entry.valuesBefore.size() && entry.valuesBefore[i]) {
                    before.push_back(*entry.valuesBefore[i]);
                } else {
                    // No old value was saved, so the field has not changed and its present value
                    // is also the one before.
                    before.push_back(data->values[i]);
                }
            }
            change.bytesBefore = Record::storedBytes(*data->type, before);
            for (const StoreListSnapshot& snapshot : entry.lists) {
                // touch() makes a snapshot for each list of the record, changed or not, so the
                // flag picks out the ones to report.
                if (entry.changed[snapshot.field]) {
                    change.lists.push_back({snapshot.field, snapshot.oldSize, snapshot.untouchedPrefix()});
                }
            }
        }
        changes.push_back(std::move(change));
    }
    check.willCommit(*this, changes);
}

// Runs the check, then writes the file, then records the change set for observers, then ends the
// transaction. Until the file is written everything can still be undone, and a failure up to that
// point goes through dropWrite().
Result<void> Store::commitWrite() {
    if (!m_inWrite) {
        fatal("Store: commitWrite() without a write transaction");
    }
    // The check is held for the commit: one that sets another check meanwhile is told of this
    // commit all the same.
    std::shared_ptr<StoreWriteCheck> check = m_writeFailure ? nullptr : m_writeCheck;
    // check is null when none is set and also when the write has failed already. In both cases
    // neither willCommit() nor didCommit() is called.
    if (check) {
        runWriteCheck(*check);
    }
    // Looked at after the check has run, because willCommit() is given the store and may call
    // failWrite() on it.
    if (m_writeFailure) {
        // Moved out first, since dropWrite() ends in endWrite(), which resets m_writeFailure.
        Error error = std::move(*m_writeFailure);
        dropWrite();
        // The check hears of the failure when the records have their old values again.
        if (check) {
            check->didCommit(false);
        }
        return error;
    }
    if (auto written = writeChangesToFile(); !written) {
        dropWrite();
        if (check) {
            check->didCommit(false);
        }
        return written.error();
    }
    // Has to run while m_tx still holds the entries, as the change set is built from their states
    // and values before.
    recordCommit();
    keepWrittenForDropping();
    // touch() reads a txIndex of 0 or more as a position in m_tx. One left over from this
    // transaction would make the next one use another record's entry or reach past the end.
    for (auto& entry : m_tx) {
        entry.record->txIndex = -1;
    }
    m_tx.clear();
    endWrite();
    // Told after endWrite(), so no transaction is open any more when didCommit() runs.
    if (check) {
        check->didCommit(true);
    }
    return Result<void>::success();
}

void Store::endWrite() {
    m_inWrite = false;
    m_writeFailure.reset();
    // A delivery that was put off is scheduled now, whether the write was committed or dropped.
    if (m_deliverAfterWrite) {
        m_deliverAfterWrite = false;
        scheduleDelivery();
    }
    if (!m_forgetting) {
        forgetVanishedAfterWrite();
    }
}

// Gives the record its entry in the transaction, made on the first call and returned again on
// later ones. It has to run before the record changes, since the entry takes the state, store, seq
// and forward that a rollback puts back. Field values are not copied here; saveBefore() does that
// for the single field about to change.
Store::TxEntry& Store::touch(const std::shared_ptr<RecordData>& data) {
    if (data->txIndex >= 0) {
        return m_tx[static_cast<std::size_t>(data->txIndex)];
    }
    // A hollow record has no list lengths to take yet, so its values are loaded before the
    // snapshots are made.
    loadRecordValues(*data);
    const RecordType& type = *data->type;
    TxEntry entry;
    entry.record = data;
    entry.stateBefore = data->state;
    entry.storeBefore = data->store;
    entry.seqBefore = data->seq;
    entry.forwardBefore = data->forward;
    // Being touched does not count as a change: the flags start out false, and a stored record
    // that keeps them so is not reported as modified.
    entry.changed.assign(type.fields().size(), false);
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        if (type.field(f).kind() == FieldKind::List) {
            StoreListSnapshot snapshot;
            snapshot.field = f;
            // Just the length is kept, not the elements. As long as the list is only appended to,
            // its first oldSize elements are the old list; other edits are logged by the methods
            // that make them.
            snapshot.oldSize = std::get<RecordList>(data->values[f]).size();
            entry.lists.push_back(std::move(snapshot));
        }
    }
    // The index is the place the entry is about to take: with two records touched already, the
    // third gets 2.
    data->txIndex = static_cast<std::int32_t>(m_tx.size());
    m_tx.push_back(std::move(entry));
    return m_tx.back();
}

// Must be called before the value is overwritten, since the old value is read from the record
// itself.
void Store::willChangeField(const std::shared_ptr<RecordData>& data, std::size_t field) {
    requireWrite("changing a stored record");
    TxEntry& entry = touch(data);
    entry.saveBefore(*data, field);
    entry.changed[field] = true;
    ++m_changeCounter;
    journal(data);
}

// Returns the snapshot so that the caller can log its edit there. Passing true for appendOnly
// promises that the caller adds at the end and does nothing else to the list. The reference points
// into the transaction's entry, so listAppend() adopts its targets, which can add entries, before
// it asks for it.
StoreListSnapshot& Store::willChangeList(const std::shared_ptr<RecordData>& data, std::size_t field,
                                         bool appendOnly) {
    TxEntry& entry = touch(data);
    entry.changed[field] = true;
    ++m_changeCounter;
    journal(data);
    StoreListSnapshot& snapshot = entry.listSnapshot(field);
    if (!appendOnly && snapshot.appendOnly) {
        // The appends made so far become the log's first edit.
        const std::size_t appended = std::get<RecordList>(data->values[field]).size() - snapshot.oldSize;
        // A list of 3 that has grown to 5 by appends gets a first edit of 2 appended elements.
        // Without it, undoing the later edits would leave those two in the list. From here on
        // listAppend() logs its appends as well.
        if (appended > 0) {
            snapshot.edits.push_back(StoreListEdit{StoreListEdit::Kind::Append, 0, appended, {}});
        }
        snapshot.appendOnly = false;
    }
    return snapshot;
}

// ---- adding ----

std::shared_ptr<RecordData> Store::adopt(const std::shared_ptr<RecordData>& target, bool update) {
    // The record to link may be another than the one given: an incoming record that was merged
    // into a stored one resolves to the stored one, and the caller has to link what is returned.
    const std::shared_ptr<RecordData>& resolved = resolveRecord(target);
    switch (resolved->state) {
        case RecordData::State::Managed:
            if (resolved->store != this) {
                fatal("Store: a record of another store cannot be linked");
            }
            return resolved;
        case RecordData::State::Deleted:
        case RecordData::State::Detached:
            fatal("Store: a deleted or closed record cannot be linked or added");
        case RecordData::State::Unmanaged:
            break;
    }
    if (!update) {
        // A new record never takes over a stored one: the write fails instead. The stored
        // record stands in for it until the write is rolled back.
        const std::shared_ptr<RecordData>* stored = table(*resolved->type).byId.find(idOf(*resolved));
        if (stored != nullptr) {
            // A linked record with a taken id fails the write as a whole, while the same clash on
            // the record passed to add() stops the program in addData().
            failWrite(commitError("a new " + resolved->type->name() + " has the id \"" + idOf(*resolved) +
                                  "\" of a stored one"));
            return *stored;
        }
    }
    return addData(resolved, update);
}

void Store::add(const std::shared_ptr<Record>& record, bool update) {
    requireWrite("add()");
    precondition(record != nullptr, "Store::add: null record");
    const std::shared_ptr<RecordData>& data = record->data();
    if (data->state == RecordData::State::Managed && data->store == this) {
        // Adding a record that this store holds already does nothing, whatever update says.
        return;
    }
    if (data->state != RecordData::State::Unmanaged) {
        fatal("Store::add: the record is deleted, closed or belongs to another store");
    }
    addData(data, update);
}

// Stores a record and everything it reaches through links and lists: adopt() comes back here for
// each linked record that is not managed yet. Returns the record that now stands in the store,
// which is the given one or, when update finds its id taken, the stored one with the given values.
std::shared_ptr<RecordData> Store::addData(const std::shared_ptr<RecordData>& incoming, bool update) {
    std::shared_ptr<RecordData> data = resolveRecord(incoming);
    if (data->state == RecordData::State::Managed) {
        if (data->store != this) {
            fatal("Store: a record of another store cannot be added");
        }
        return data;
    }
    if (data->state != RecordData::State::Unmanaged) {
        fatal("Store: a deleted or closed record cannot be added");
    }
    const RecordType& type = *data->type;
    TypeTable& t = table(type);
    ++m_changeCounter;
    journal(data);

    const std::shared_ptr<RecordData>* existingIt = t.byId.find(idOf(*data));
    if (existingIt != nullptr) {
        if (!update) {
            fatal("Store::add: a " + type.name() + " with id " + idOf(*data) + " is stored already");
        }
        // A copy of the pointer, because adopting the linked records below can change the table
        // that existingIt points into.
        std::shared_ptr<RecordData> existing = *existingIt;
        // The incoming state now stands for the stored one; its handles follow.
        touch(data);
        // Set before the fields are followed, so that a linked record that points back at the
        // incoming one resolves to the stored one and the recursion ends.
        setRecordForward(*data, existing);
        touch(existing);
        for (std::size_t f = 0; f < type.fields().size(); ++f) {
            // The stored record was found by this very id, so there is nothing to copy.
            if (f == type.primaryKeyIndex()) {
                continue;
            }
            const FieldKind kind = type.field(f).kind();
            if (kind == FieldKind::Link) {
                std::shared_ptr<RecordData> target;
                if (auto link = std::get_if<std::shared_ptr<RecordData>>(&data->values[f]); link && *link) {
                    // Adopted here with the caller's update. setLink() adopts with false, which
                    // would fail the write for a linked record whose id is stored already.
                    target = adopt(*link, update);
                }
                setLink(existing, f, std::move(target));
            } else if (kind == FieldKind::List) {
                // The new elements are gathered before the stored list is emptied. A stored [A, B]
                // updated with [B, C] logs a Clear that holds [A, B] and then an Append of 2.
                RecordList elements;
                for (const auto& element : std::get<RecordList>(data->values[f])) {
                    elements.push_back(adopt(element, update));
                }
                listRemoveAll(existing, f);
                listAppend(existing, f, elements);
            } else {
                willChangeField(existing, f);
                existing->values[f] = data->values[f];
            }
        }
        return existing;
    }

    touch(data);
    // The record is managed and in the table before its links are followed. In a cycle where A
    // links B and B links A, adopt() then finds A managed and returns it, instead of adding it
    // without end.
    data->state = RecordData::State::Managed;
    data->store = this;
    // With nextSeq at 8 the record gets 8 and the table moves on to 9. Records of the same type
    // that are pulled in through its links come after it.
    data->seq = t.nextSeq++;
    insertIntoTable(data);
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        const FieldKind kind = type.field(f).kind();
        if (kind == FieldKind::Link) {
            auto link = std::get_if<std::shared_ptr<RecordData>>(&data->values[f]);
            if (link == nullptr || !*link) {
                continue;
            }
            std::shared_ptr<RecordData> target = adopt(*link, update);
            // adopt() gave back another record than the one linked. The link as the caller set it
            // is saved, so that a rollback returns the incoming record as it was. The entry is
            // looked up by txIndex at this point because adopt() may have added entries to m_tx.
            if (target != *link) {
                m_tx[static_cast<std::size_t>(data->txIndex)].saveBefore(*data, f);
                data->values[f] = target;
            }
            addBackref(*target, *data, f);
        } else if (kind == FieldKind::List) {
            auto& elements = std::get<RecordList>(data->values[f]);
            for (std::size_t i = 0; i < elements.size(); ++i) {
                std::shared_ptr<RecordData> element = adopt(elements[i], update);
                if (element != elements[i]) {
                    // Logs the element that is swapped out with its position, so that a rollback
                    // can put the caller's own element back into slot i.
                    willChangeList(data, f, false)
                        .edits.push_back(StoreListEdit{StoreListEdit::Kind::Replace, i, 1, {elements[i]}});
                    elements[i] = element;
                }
                addBackref(*element, *data, f);
            }
        }
    }
    return data;
}

// ---- links and lists of managed records ----

void Store::setLink(const std::shared_ptr<RecordData>& owner, std::size_t field,
                    std::shared_ptr<RecordData> target) {
    requireWrite("changing a stored record");
    if (target) {
        // Linking is enough to store an unmanaged target, together with all it links. The adopted
        // record takes the place of the given one from here on.
        target = adopt(target, false);
    }
    willChangeField(owner, field);
    StoredValue& slot = owner->values[field];
    // The old target loses its backref before the new one gets its own. Setting the same target
    // again takes one entry out and puts one in, so the count stays right.
    if (auto old = std::get_if<std::shared_ptr<RecordData>>(&slot); old && *old) {
        removeBackref(**old, *owner, field);
    }
    if (target) {
        addBackref(*target, *owner, field);
        slot = std::move(target);
    } else {
        // A link to nothing is stored as the empty value, which bindValue() writes as NULL.
        slot = std::monostate{};
    }
}

void Store::listAppend(const std::shared_ptr<RecordData>& owner, std::size_t field,
                       const RecordList& targets) {
    requireWrite("changing a stored list");
    RecordList adopted;
    adopted.reserve(targets.size());
    // All targets are adopted before the list is touched, and one that is not stored yet is added
    // to the store on the way.
    for (const auto& target : targets) {
        adopted.push_back(adopt(target, false));
    }
    StoreListSnapshot& snapshot = willChangeList(owner, field, true);
    // While the list is only appended to, oldSize and the present length tell what was added, so
    // nothing is logged. Once another kind of edit has been made, appends need a place in the log
    // too. An empty append logs nothing but still marks the field as changed.
    if (!snapshot.appendOnly && !adopted.empty()) {
        snapshot.edits.push_back(StoreListEdit{StoreListEdit::Kind::Append, 0, adopted.size(), {}});
    }
    auto& elements = std::get<RecordList>(owner->values[field]);
    for (auto& element : adopted) {
        addBackref(*element, *owner, field);
        elements.push_back(std::move(element));
    }
}

void Store::listRemoveAll(const std::shared_ptr<RecordData>& owner, std::size_t field) {
    requireWrite("changing a stored list");
    StoreListSnapshot& snapshot = willChangeList(owner, field, false);
    auto& elements = std::get<RecordList>(owner->values[field]);
    // One backref goes per slot, so a record listed twice loses both of its entries.
    for (auto& element : elements) {
        removeBackref(*element, *owner, field);
    }
    // The old elements move into the log, which keeps them alive for a rollback without copying
    // the list.
    snapshot.edits.push_back(StoreListEdit{StoreListEdit::Kind::Clear, 0, 0, std::move(elements)});
    // A container that was moved from may still hold something, so it is emptied expressly.
    elements.clear();
}

void Store::listRemoveOccurrences(const std::shared_ptr<RecordData>& owner, std::size_t field,
                                  const RecordData* target) {
    // The target holds a backref for each slot of the list that holds it, so the search ends
    // once that many are found. It runs from the end, where the recent elements are: taking
    // out a message just appended costs what lies after it, not the length of the list.
    std::size_t slots = 0;
    for (std::size_t i = 0; i < target->owners.size(); ++i) {
        if (target->owners[i].owner == owner.get() && target->owners[i].field == field) {
            ++slots;
        }
    }
    StoreListSnapshot& snapshot = willChangeList(owner, field, false);
    auto& elements = std::get<RecordList>(owner->values[field]);
    // Removed from the back, each logged position is where the element stood just before its
    // removal, as the log's undo in reverse order needs.
    for (std::size_t i = elements.size(); i > 0 && slots > 0; --i) {
        // Taking A out of [A, B, A] logs position 2 and then position 0. Undone in reverse, A goes
        // back in at 0, giving [A, B], and then at 2.
        const std::size_t position = i - 1;
        if (elements[position].get() != target) {
            continue;
        }
        --slots;
        removeBackref(*elements[position], *owner, field);
        // The log takes its own reference before the element is erased, so the record stays alive
        // while the loop goes on comparing with target.
        snapshot.edits.push_back(
            StoreListEdit{StoreListEdit::Kind::Remove, position, 1, {elements[position]}});
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(position));
    }
}

// ---- deleting ----

void Store::deleteData(const std::shared_ptr<RecordData>& data) {
    // Touched while it is still managed, so that the entry keeps the state, store and seq that the
    // file deletion and a rollback need.
    touch(data);
    ++m_changeCounter;
    journal(data);
    // Everything that links or lists it lets go of it.
    const std::vector<RecordBackref> owners = data->owners.toVector();
    // Walks a copy, since the calls below take entries out of data->owners. An owner that lists
    // the record twice comes up twice here: the first pass empties both slots and the second finds
    // no slot left.
    for (const RecordBackref& ref : owners) {
        const std::shared_ptr<RecordData> owner = ref.owner->shared_from_this();
        // The owner may be hollow, and its link cannot be compared before its values are loaded.
        loadRecordValues(*owner);
        if (owner->type->field(ref.field).kind() == FieldKind::Link) {
            auto link = std::get_if<std::shared_ptr<RecordData>>(&owner->values[ref.field]);
            if (link != nullptr && link->get() == data.get()) {
                setLink(owner, ref.field, nullptr);
            }
        } else {
            listRemoveOccurrences(owner, ref.field, data.get());
        }
    }
    // Now the record's own targets forget it. A link to itself is gone already, because the loop
    // above treated the record as one of its owners.
    detachOutgoing(*data);
    eraseFromTable(*data);
    // The values stay as they are: writeChangesToFile() still reads the id from them to delete the
    // rows of the record's lists.
    data->state = RecordData::State::Deleted;
    data->store = nullptr;
}

void Store::delete_(const std::shared_ptr<Record>& record) {
    precondition(record != nullptr, "Store::delete_: null record");
    delete_(std::vector<std::shared_ptr<Record>>{record});
}

void Store::delete_(const std::vector<std::shared_ptr<Record>>& records) {
    requireWrite("delete_()");
    std::vector<std::shared_ptr<RecordData>> targets;
    targets.reserve(records.size());
    for (const auto& record : records) {
        precondition(record != nullptr, "Store::delete_: null record");
        const std::shared_ptr<RecordData>& data = record->data();
        if (data->state != RecordData::State::Managed || data->store != this) {
            // The same record listed twice in one call is deleted once.
            const bool deletedEarlierInCall = std::any_of(
                targets.begin(), targets.end(), [&](const auto& t) { return t.get() == data.get(); });
            if (deletedEarlierInCall) {
                continue;
            }
            fatal("Store::delete_: the record is not stored in this store");
        }
        targets.push_back(data);
    }
    for (const auto& data : targets) {
        // A record listed twice is in targets twice. The first pass leaves it Deleted, so the
        // second one skips it.
        if (data->state == RecordData::State::Managed) {
            deleteData(data);
        }
    }
}

void Store::delete_(const AnyList& list) {
    requireWrite("delete_()");
    std::vector<std::shared_ptr<Record>> records;
    // Copied out first, because deleting a record takes it out of the lists that hold it, and the
    // list walked here may be one of them.
    for (std::size_t i = 0; i < list.count(); ++i) {
        records.push_back(list.at(i));
    }
    delete_(records);
}

void Store::deleteAll() {
    requireWrite("deleteAll()");
    for (auto& t : m_tables) {
        // deleteData() erases from bySeq, so the loop that deletes runs over a copy.
        std::vector<std::shared_ptr<RecordData>> all;
        all.reserve(t->bySeq.size());
        for (const auto& data : t->bySeq) {
            all.push_back(data);
        }
        for (auto& data : all) {
            if (data->state == RecordData::State::Managed) {
                deleteData(data);
            }
        }
    }
}

// ---- commit ----

Result<void> Store::writeChangesToFile() {
    // A transaction that touched nothing does not lock or write the file, though recordCommit()
    // still counts it.
    if (m_tx.empty()) {
        return Result<void>::success();
    }
    // SQLite refuses a BEGIN inside an open transaction, so a shared read is ended first.
    // IMMEDIATE takes the write lock right away, so a file that another connection is writing to
    // fails here and not halfway through the records.
    endSharedRead();
    if (auto r = m_db.exec("BEGIN IMMEDIATE"); !r) {
        return commitError("cannot begin writing: " + r.error().localizedDescription);
    }
    // The mask reduces an extended result code to its primary one: SQLITE_CONSTRAINT_PRIMARYKEY is
    // 1555, and 1555 & 0xff is 19, which is SQLITE_CONSTRAINT. That gives Refused; a full disk or
    // a busy file gives CommitFailed.
    auto errorOf = [this](int rc, const char* what) {
        Error e = m_db.error(rc, what, StoreErrorCode::CommitFailed);
        // A constraint of the file fails the same change again; any other failure (a full
        // disk, an I/O error, a busy file) may pass.
        e.code = static_cast<std::int64_t>((rc & 0xff) == SQLITE_CONSTRAINT ? StoreErrorCode::Refused
                                                                            : StoreErrorCode::CommitFailed);
        return e;
    };
    // Undoes the file side alone; commitWrite() puts memory back when it sees the error. The
    // result of the ROLLBACK is dropped so that the first error is the one returned.
    auto failWith = [this](Error e) -> Result<void> {
        (void)m_db.exec("ROLLBACK");
        return e;
    };
    // The error is built before failWith() runs its ROLLBACK, since SQLite keeps just the latest
    // error of a connection.
    auto fail = [&](int rc, const char* what) -> Result<void> { return failWith(errorOf(rc, what)); };
    // Prepares a statement when it is first needed and keeps it in its slot for later commits. A
    // failed prepare returns null without its code, which is why the callers report SQLITE_ERROR.
    auto prepared = [this](std::optional<SqliteStatement>& slot, const std::string& sql) -> SqliteStatement* {
        if (!slot) {
            auto stmt = m_db.prepare(sql);
            if (!stmt) {
                return nullptr;
            }
            slot.emplace(std::move(stmt.value()));
        }
        return &*slot;
    };

    // Deletions first, so that a record deleted and added again under its id fits.
    for (const TxEntry& entry : m_tx) {
        const RecordData& data = *entry.record;
        // A record both added and deleted in this transaction was not Managed before, so the file
        // has no row of it to delete.
        if (entry.stateBefore != RecordData::State::Managed || data.state == RecordData::State::Managed) {
            continue;
        }
        TypeTable& t = table(*data.type);
        SqliteStatement* remove = prepared(t.remove, t.deleteSql);
        if (remove == nullptr) {
            return fail(SQLITE_ERROR, "cannot prepare a deletion");
        }
        // The row is looked up by the number the record had when the transaction first touched it.
        remove->bindInt64(1, entry.seqBefore);
        if (const int rc = remove->run(); rc != SQLITE_DONE) {
            return fail(rc, "cannot delete a record");
        }
        const std::string& id = idOf(data);
        for (std::size_t slot = 0; slot < t.listFields.size(); ++slot) {
            SqliteStatement* trim = prepared(t.listTrim[slot], t.listTrimSql[slot]);
            if (trim == nullptr) {
                return fail(SQLITE_ERROR, "cannot prepare a list deletion");
            }
            trim->bindText(1, id);
            // Trimming from position 0 on removes the whole list.
            trim->bindInt64(2, 0);
            if (const int rc = trim->run(); rc != SQLITE_DONE) {
                return fail(rc, "cannot delete a list");
            }
        }
    }

    for (TxEntry& entry : m_tx) {
        RecordData& data = *entry.record;
        // Besides the deleted records this passes over incoming ones that were merged into a
        // stored record; their values are written through the stored one's entry.
        if (data.state != RecordData::State::Managed) {
            continue;
        }
        const RecordType& type = *data.type;
        TypeTable& t = table(type);
        const bool inserted = entry.stateBefore != RecordData::State::Managed;
        // A stored record that changed in none of its columns, but in a list, keeps its row as it
        // is. A new record needs its row in any case.
        if (inserted || entry.anyColumnChanged(type)) {
            SqliteStatement* stmt =
                inserted ? prepared(t.insert, t.insertSql) : prepared(t.update, t.updateSql);
            if (stmt == nullptr) {
                return fail(SQLITE_ERROR, "cannot prepare a record write");
            }
            // Binds everything anew at each call, so that the second try below picks up a changed
            // data.seq. Parameter 1 is the row number, and the columns follow from 2 in the order
            // of columnFields.
            auto run = [&] {
                stmt->bindInt64(1, data.seq);
                int index = 2;
                for (std::size_t f : t.columnFields) {
                    bindValue(*stmt, index++, type.field(f), data.values[f]);
                }
                return stmt->run();
            };
            int rc = run();
            if (inserted && rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
                // The row number is taken: another program (one that ignores the store's lock)
                // added a row under it. The new records move past the file's rows, once.
                Error taken = errorOf(rc, "cannot write a record");
                // The error for the taken number is built before this call, because the move runs
                // a statement of its own on the same connection.
                auto moved = moveNewRecordsPastFile(t, data.seq);
                if (!moved) {
                    return failWith(moved.error());
                }
                // The records could not be renumbered, so the write fails with the original clash.
                if (!*moved) {
                    return failWith(std::move(taken));
                }
                // Tried again just once. The new records of this type that come later have been
                // moved as well and go in under their new numbers.
                rc = run();
            }
            if (rc != SQLITE_DONE) {
                return fail(rc, "cannot write a record");
            }
        }
        const std::string& id = idOf(data);
        for (std::size_t slot = 0; slot < t.listFields.size(); ++slot) {
            const std::size_t f = t.listFields[slot];
            if (!inserted && !entry.changed[f]) {
                continue;
            }
            const auto& elements = std::get<RecordList>(data.values[f]);
            // Rows before `keep` are the same as before; the rest are written again.
            std::size_t keep = 0;
            // A new record has no list rows yet, so keep stays 0 and nothing is trimmed.
            if (!inserted) {
                const StoreListSnapshot& snapshot = entry.listSnapshot(f);
                keep = snapshot.untouchedPrefix();
                // The rows of a list noted here cannot be matched to positions in memory, so none
                // of them is kept.
                if (t.irregularLists.count({&data, f}) != 0) {
                    keep = 0;
                }
                // Say the old list had 5 elements, the first 3 are untouched and there are 6 now:
                // the rows from position 3 on are deleted and 3, 4 and 5 are inserted. With 2
                // elements appended to an untouched 5, keep is 5, nothing is deleted and just 5
                // and 6 are inserted. With keep at 0 the trim runs whatever oldSize says.
                if (keep < snapshot.oldSize || keep == 0) {
                    SqliteStatement* trim = prepared(t.listTrim[slot], t.listTrimSql[slot]);
                    if (trim == nullptr) {
                        return fail(SQLITE_ERROR, "cannot prepare a list change");
                    }
                    trim->bindText(1, id);
                    trim->bindInt64(2, static_cast<std::int64_t>(keep));
                    if (const int rc = trim->run(); rc != SQLITE_DONE) {
                        return fail(rc, "cannot change a list");
                    }
                }
            }
            SqliteStatement* insert = prepared(t.listInsert[slot], t.listInsertSql[slot]);
            if (insert == nullptr) {
                return fail(SQLITE_ERROR, "cannot prepare a list change");
            }
            for (std::size_t i = keep; i < elements.size(); ++i) {
                insert->bindText(1, id);
                insert->bindInt64(2, static_cast<std::int64_t>(i));
                // The row names the element by its id, so moveNewRecordsPastFile() can change row
                // numbers without any list row going wrong.
                insert->bindText(3, idOf(*elements[i]));
                if (const int rc = insert->run(); rc != SQLITE_DONE) {
                    return fail(rc, "cannot write a list");
                }
            }
        }
    }

    // A COMMIT that fails, on a busy file for example, can leave the transaction open. The
    // ROLLBACK closes it, as the next BEGIN would be refused otherwise.
    if (auto r = m_db.exec("COMMIT"); !r) {
        (void)m_db.exec("ROLLBACK");
        return commitError("cannot commit: " + r.error().localizedDescription);
    }
    // A list written whole matches its rows now; a list the commit did not write keeps its
    // rows as they were, irregular ones included, and is still written whole at its next change.
    for (const TxEntry& entry : m_tx) {
        // Done after COMMIT has succeeded: a rolled back write leaves the old rows in the file,
        // and the marks must then stay.
        if (entry.record->state == RecordData::State::Managed) {
            TypeTable& t = table(*entry.record->type);
            const bool inserted = entry.stateBefore != RecordData::State::Managed;
            for (std::size_t f : t.listFields) {
                if (inserted || entry.changed[f]) {
                    t.irregularLists.erase({entry.record.get(), f});
                }
            }
        }
    }
    return Result<void>::success();
}

// Gives the transaction's new records of one type fresh numbers above the file's rows when another
// program has used theirs. It changes memory alone; the caller repeats the insert, and
// rollbackMemory() restores the old numbers if the write fails later.
Result<bool> Store::moveNewRecordsPastFile(TypeTable& t, std::int64_t taken) {
    // Read inside the write transaction, so no other connection can add a row between this and the
    // repeated insert.
    auto last = m_db.prepare("SELECT max(\"_seq\") FROM " + storeQuotedName(t.type->name()));
    if (!last) {
        return last.error();
    }
    if (const int rc = last->step(); rc != SQLITE_ROW) {
        return m_db.error(rc, "cannot read the last row number", StoreErrorCode::CommitFailed);
    }
    // max() over a table without rows is NULL, which counts as 0 here.
    const std::int64_t lastInFile = last->columnIsNull(0) ? 0 : last->columnInt64(0);
    // The transaction's new records of the type from `taken` on, in their order. Their numbers
    // were given out one after another from the table's next number, so none of them is
    // written yet, and every other record of the type has a lower number.
    std::vector<std::shared_ptr<RecordData>> moving;
    for (const TxEntry& entry : m_tx) {
        const RecordData& data = *entry.record;
        if (data.type == t.type && data.state == RecordData::State::Managed &&
            entry.stateBefore != RecordData::State::Managed && data.seq >= taken) {
            moving.push_back(entry.record);
        }
    }
    // m_tx is in the order of first touch; sorting by seq makes sure that the records keep their
    // order under the new numbers.
    std::sort(moving.begin(), moving.end(), [](const auto& a, const auto& b) { return a->seq < b->seq; });
    const auto count = static_cast<std::int64_t>(moving.size());
    if (lastInFile > std::numeric_limits<std::int64_t>::max() - count ||
        t.nextSeq > std::numeric_limits<std::int64_t>::max() - count) {
        return false;  // no number is left above the file's rows
    }
    // With 12 as the last row in the file, new records 9 and 10 and nextSeq at 11, they become 13
    // and 14 and nextSeq 15. With 9 as the last row, new records 9, 10 and 11 and nextSeq at 12,
    // numbering starts at 12: starting at 10 would give the first record a number that the second
    // still has in bySeq.
    std::int64_t next = std::max(lastInFile + 1, t.nextSeq);
    for (const auto& data : moving) {
        // Taken out under the old number and put back under the new one, because bySeq could not
        // find a record whose seq changed while it was inside.
        t.bySeq.erase(*data);
        data->seq = next++;
        t.bySeq.insert(data);
    }
    t.nextSeq = next;
    return true;
}

void Store::rollbackMemory() {
    ++m_changeCounter;
    // Records go back to their places and values: live results compute their matches anew.
    m_journal.clear();
    m_journalFloor = m_changeCounter;
    // 1. Let go of everything the touched records link now.
    for (TxEntry& entry : m_tx) {
        // Runs over all entries before any value is put back, since backrefs and table places can
        // be found just through the present links, ids and numbers.
        RecordData& data = *entry.record;
        if (data.state == RecordData::State::Managed) {
            detachOutgoing(data);
            eraseFromTable(data);
        }
    }
    // 2. Put their values and states back.
    for (TxEntry& entry : m_tx) {
        RecordData& data = *entry.record;
        const RecordType& type = *data.type;
        for (std::size_t f = 0; f < type.fields().size(); ++f) {
            if (type.field(f).kind() == FieldKind::List) {
                const StoreListSnapshot& snapshot = entry.listSnapshot(f);
                auto& elements = std::get<RecordList>(data.values[f]);
                snapshot.restore(elements);
            } else if (!entry.valuesBefore.empty() && entry.valuesBefore[f]) {
                data.values[f] = std::move(*entry.valuesBefore[f]);
            }
        }
        data.state = entry.stateBefore;
        data.store = entry.storeBefore;
        data.seq = entry.seqBefore;
        // Handles of an incoming record that had been merged into a stored one go back to the
        // record they had before.
        setRecordForward(data, entry.forwardBefore);
        data.txIndex = -1;
    }
    // 3. Link again what the restored records link.
    for (TxEntry& entry : m_tx) {
        // Waits until all records have their old states and values. One that the transaction added
        // is not Managed any more and stays out; one that it deleted is Managed again and goes
        // back in. touch() loaded the values, so the precondition of attachOutgoing() holds.
        if (entry.record->state == RecordData::State::Managed) {
            insertIntoTable(entry.record);
            attachOutgoing(*entry.record);
        }
    }
    for (std::size_t t = 0; t < m_tables.size() && t < m_nextSeqBefore.size(); ++t) {
        m_tables[t]->nextSeq = m_nextSeqBefore[t];
    }
    m_tx.clear();
}

// ---- change sets for observers ----

void Store::recordCommit() {
    ++m_commitCount;
    // The change set is for observers alone, so without any the commit is just counted.
    if (m_observers.empty()) {
        return;
    }
    auto commit = std::make_shared<CommitChanges>();
    commit->number = m_commitCount;
    commit->typesTouched.assign(m_tables.size(), false);
    std::deque<RecordData*> queue;
    for (TxEntry& entry : m_tx) {
        const std::shared_ptr<RecordData>& data = entry.record;
        const bool before = entry.stateBefore == RecordData::State::Managed;
        const bool after = data->state == RecordData::State::Managed;
        // Sorted by the state before and after the transaction. A record that was added and
        // deleted within it was stored at neither point, so it reaches the else branch and is not
        // reported.
        if (!before && after) {
            commit->inserted.emplace(data.get(), data);
        } else if (before && !after) {
            commit->deleted.emplace(data.get(), data);
        } else if (before && after &&
                   std::find(entry.changed.begin(), entry.changed.end(), true) != entry.changed.end()) {
            StoreRecordChange change;
            change.record = data;
            change.fields = entry.changed;
            // Starts out equal to fields, but the walk below adds to fields alone. The difference
            // tells a record's own changes from those that reach it through what it holds.
            change.written = entry.changed;
            change.listRewritten.assign(entry.changed.size(), false);
            change.listKept.assign(entry.changed.size(), 0);
            for (const StoreListSnapshot& snapshot : entry.lists) {
                // An append leaves the old elements in place, so it does not count as rewriting
                // the list.
                change.listRewritten[snapshot.field] = entry.changed[snapshot.field] && !snapshot.appendOnly;
                change.listKept[snapshot.field] = snapshot.untouchedPrefix();
            }
            change.before.resize(entry.changed.size());
            for (std::size_t f = 0; f < entry.valuesBefore.size(); ++f) {
                if (entry.valuesBefore[f]) {
                    // Can be moved out because the file is committed by now and no rollback will
                    // ask for the old values.
                    change.before[f] = std::move(*entry.valuesBefore[f]);
                }
            }
            commit->modified.emplace(data.get(), std::move(change));
            queue.push_back(data.get());
        } else {
            continue;
        }
        commit->typesTouched[typeIndex(*data->type)] = true;
    }
    // A change reaches the records that hold the changed one through a deep relation.
    while (!queue.empty()) {
        // When C changed, B holds C through a deep field and A holds B the same way, C's turn adds
        // B and B's turn adds A, both without written fields. A record is queued once, when it
        // first enters modified, so a cycle of deep relations ends too.
        RecordData* changed = queue.front();
        queue.pop_front();
        for (std::size_t i = 0; i < changed->owners.size(); ++i) {
            const RecordBackref ref = changed->owners[i];
            RecordData* owner = ref.owner;
            // Inserted and deleted owners are in the change set already, and the change is not
            // passed on through them.
            if (!owner->type->field(ref.field).isDeep() || commit->inserted.count(owner) != 0 ||
                commit->deleted.count(owner) != 0) {
                continue;
            }
            auto it = commit->modified.find(owner);
            if (it == commit->modified.end()) {
                StoreRecordChange change;
                change.record = owner->shared_from_this();
                change.fields.assign(owner->type->fields().size(), false);
                change.written.assign(owner->type->fields().size(), false);
                change.listRewritten.assign(owner->type->fields().size(), false);
                it = commit->modified.emplace(owner, std::move(change)).first;
                commit->typesTouched[typeIndex(*owner->type)] = true;
                queue.push_back(owner);
            }
            // Also set for an owner that was modified already, so that its change names the field
            // through which the deeper change came.
            it->second.fields[ref.field] = true;
        }
    }
    m_commits.push_back(std::move(commit));
    scheduleDelivery();
}

}  // namespace pf
