// Record types of the store's own tests: a parent with every field kind, a child that it
// links and lists (deeply), a tag that children link (deeply), and a loose record that the
// parent links without deep changes.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/store/Schema.hpp"
#include "platform/store/Store.hpp"

namespace pf::test {

// Declares four record types, the one schema that joins them, and a helper that makes records with
// a chosen id. Each type registers its name and field list through declaredType(), and its
// accessors reach the values by position in that list, using the type's own enum. Links and lists
// name their target type by string, and testSchema() gathers the declarations so that those names
// can be found together. The id source below hands out gen-1, gen-2 and so on from one counter for
// the whole process, which no test resets, so the exact number depends on what ran before.
inline std::string nextTestId() {
    static std::atomic<int> counter{0};
    return "gen-" + std::to_string(++counter);
}

// A fixed time, so that a test can compare a defaulted date exactly.
inline double testCreationTime() {
    return 1000.0;
}

class TTag : public Record {
public:
    // The enumerators are the positions of the fields in declaredType()'s list, so both must keep
    // the same order: kLabel is 1 because "label" is declared second.
    enum Field : std::size_t { kId, kLabel };
    static const RecordType& declaredType() {
        // The static makes the declaration run once, on the first call. nextTestId is passed as a
        // function, not called here. The pf:: is needed because Field alone means the enum inside
        // this class.
        static const RecordType& type = RecordType::declare<TTag>(
            "TTag", {pf::Field::string("id", nextTestId), pf::Field::string("label", "none")});
        return type;
    }
    TTag() : Record(declaredType()) {}
    explicit TTag(RecordHandle handle) : Record(std::move(handle)) {}

    std::string id() const { return stringField(kId); }
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    std::string label() const { return stringField(kLabel); }
    void setLabel(std::string v) { setStringField(kLabel, std::move(v)); }
};

class TChild : public Record {
public:
    enum Field : std::size_t { kId, kTitle, kTag };
    static const RecordType& declaredType() {
        static const RecordType& type = RecordType::declare<TChild>(
            "TChild", {pf::Field::string("id", nextTestId), pf::Field::string("title"),
                       pf::Field::link("tag", "TTag").deep()});
        return type;
    }
    TChild() : Record(declaredType()) {}
    explicit TChild(RecordHandle handle) : Record(std::move(handle)) {}

    std::string id() const { return stringField(kId); }
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    std::string title() const { return stringField(kTitle); }
    void setTitle(std::string v) { setStringField(kTitle, std::move(v)); }
    std::shared_ptr<TTag> tag() const { return linkFieldAs<TTag>(kTag); }
    // The tag need not be stored beforehand: a commit that changes the child also inserts a new
    // tag linked here.
    void setTag(const std::shared_ptr<TTag>& v) { setLinkField(kTag, v); }
};

class TLoose : public Record {
public:
    enum Field : std::size_t { kId, kValue };
    static const RecordType& declaredType() {
        static const RecordType& type = RecordType::declare<TLoose>(
            "TLoose", {pf::Field::string("id", nextTestId), pf::Field::int64("value")});
        return type;
    }
    TLoose() : Record(declaredType()) {}
    explicit TLoose(RecordHandle handle) : Record(std::move(handle)) {}

    std::string id() const { return stringField(kId); }
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    std::int64_t value() const { return int64Field(kValue); }
    void setValue(std::int64_t v) { setInt64Field(kValue, v); }
};

class TParent : public Record {
public:
    // kCount is the position of the "count" field (4), not the number of fields. Write checks
    // report a changed list by these positions too, so children is field 8.
    enum Field : std::size_t { kId, kName, kNote, kFlag, kCount, kRatio, kWhen, kChild, kChildren, kLoose };
    static const RecordType& declaredType() {
        // The name, flag, count and ratio defaults all differ from an empty or zero value, so a
        // default that was not applied shows up.
        static const RecordType& type = RecordType::declare<TParent>(
            "TParent",
            {pf::Field::string("id", nextTestId), pf::Field::string("name", "unnamed"),
             pf::Field::optionalString("note"), pf::Field::boolean("flag", true),
             pf::Field::int64("count", 7), pf::Field::real("ratio", 0.5),
             pf::Field::date("when", testCreationTime), pf::Field::link("child", "TChild").deep(),
             pf::Field::list("children", "TChild").deep(), pf::Field::link("loose", "TLoose")},
            {"computedThing"});
        return type;
    }
    TParent() : Record(declaredType()) {}
    explicit TParent(RecordHandle handle) : Record(std::move(handle)) {}

    std::string id() const { return stringField(kId); }
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    std::string name() const { return stringField(kName); }
    void setName(std::string v) { setStringField(kName, std::move(v)); }
    std::optional<std::string> note() const { return optionalStringField(kNote); }
    void setNote(std::optional<std::string> v) { setOptionalStringField(kNote, std::move(v)); }
    bool flag() const { return boolField(kFlag); }
    void setFlag(bool v) { setBoolField(kFlag, v); }
    std::int64_t count() const { return int64Field(kCount); }
    void setCount(std::int64_t v) { setInt64Field(kCount, v); }
    double ratio() const { return doubleField(kRatio); }
    void setRatio(double v) { setDoubleField(kRatio, v); }
    double when() const { return dateField(kWhen); }
    void setWhen(double v) { setDateField(kWhen, v); }
    std::shared_ptr<TChild> child() const { return linkFieldAs<TChild>(kChild); }
    void setChild(const std::shared_ptr<TChild>& v) { setLinkField(kChild, v); }
    // There is no setter: the returned List works on the record's own list, so appending to it or
    // emptying it changes the parent.
    List<TChild> children() const { return listFieldAs<TChild>(kChildren); }
    std::shared_ptr<TLoose> loose() const { return linkFieldAs<TLoose>(kLoose); }
    void setLoose(const std::shared_ptr<TLoose>& v) { setLinkField(kLoose, v); }
};

inline std::shared_ptr<const Schema> testSchema() {
    // Holds pointers to the static declarations, which outlive it. A type that a link or list
    // names belongs here as well, and each caller shares the same schema object.
    static const auto schema = std::make_shared<const Schema>(std::vector<const RecordType*>{
        &TParent::declaredType(), &TChild::declaredType(), &TTag::declaredType(), &TLoose::declaredType()});
    return schema;
}

// T can't be deduced from the id, so callers name it, as in makeRecord<TChild>("A"). It needs a
// default constructor and setId(), and the record is in no store until it is added or linked from
// one that is.
template <class T>
std::shared_ptr<T> makeRecord(std::string id) {
    auto record = std::make_shared<T>();
    record->setId(std::move(id));
    return record;
}

}  // namespace pf::test
