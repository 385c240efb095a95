/*
 * Turns a store record and the records it links to into a JSON-like value, and builds records back
 * from such a value. Both directions walk the fields the record type declares and switch on the
 * field's kind, so the two switches must stay in step: what one writes, the other has to accept.
 * Encoding passes errors up as results, while decoding throws inside the recursion and becomes a
 * result only at the public function.
 */
#include "Merrow/storemodel/ExportCoding.hpp"

#include <cmath>

#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/store/AnyList.hpp"

namespace ov {
namespace {

constexpr const char* kCodingDomain = "ov.exportcoding";

// Finds the record type that a link or list field points to. A name the schema lacks is a mistake
// in the declared types, not in the input, so it is fatal instead of a decoding error; the lookup
// below relies on not getting past that call.
const pf::RecordType& targetType(const pf::Field& field) {
    const pf::Schema& schema = *workflowManagerSchema();
    auto index = schema.indexOf(field.targetType());
    if (!index) {
        pf::fatal("export coding: " + field.targetType() + " is not a record type of the chat's store");
    }
    return *schema.types()[*index];
}

// Absent optional texts are left out, except the conversation's current node, written as null.
bool writesNullWhenAbsent(const pf::RecordType& type, std::size_t field) {
    // Field indexes count within one type, so the type must match as well; the same index in
    // another type is a different field.
    return &type == &OVChatConversation::declaredType() && field == OVChatConversation::kCurrentNodeId;
}

pf::Error encodingError(const std::string& what) {
    return pf::Error{kCodingDomain, 1, what};
}

// Recurses through links and lists, and the first error at any depth ends the whole encoding with
// no partial value. The records must form a tree: one that led back to itself would never finish,
// and one reached by two paths is written twice.
pf::Result<pf::Value> encodeRecord(const pf::Record& record) {
    const pf::RecordType& type = record.recordType();
    pf::Object object;
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        const pf::Field& field = type.field(f);
        const std::string& name = field.name();
        switch (field.kind()) {
            case pf::FieldKind::String:
                object[name] = record.stringField(f);
                break;
            case pf::FieldKind::OptionalString:
                if (auto text = record.optionalStringField(f)) {
                    object[name] = std::move(*text);
                } else if (writesNullWhenAbsent(type, f)) {
                    object[name] = nullptr;
                }
                break;
            case pf::FieldKind::Bool:
                object[name] = record.boolField(f);
                break;
            case pf::FieldKind::Int64:
                object[name] = record.int64Field(f);
                break;
            case pf::FieldKind::Double: {
                const double number = record.doubleField(f);
                // JSON has no way to write NaN or infinity, so such a number fails the export with
                // the type and field named.
                if (!std::isfinite(number)) {
                    return encodingError(type.name() + "." + name + " is not a finite number");
                }
                object[name] = number;
                break;
            }
            case pf::FieldKind::Date: {
                // The store holds seconds since 1970 and the export holds milliseconds: 1.5 is
                // written as 1500. A date that does not fit gives no value and ends the export.
                auto millis = pf::Date(record.dateField(f)).toMillis();
                if (!millis) {
                    return encodingError(type.name() + "." + name + " is outside the range of dates");
                }
                object[name] = *millis;
                break;
            }
            case pf::FieldKind::Link:
                // An unset link leaves its key out, which the decoder reads as no link.
                if (auto linked = record.linkField(f)) {
                    auto nested = encodeRecord(*linked);
                    if (!nested) {
                        return nested.error();
                    }
                    object[name] = std::move(nested.value());
                }
                break;
            case pf::FieldKind::List: {
                // An empty list is still written, as an empty array, because the decoder requires
                // the key.
                pf::Array elements;
                const pf::AnyList list = record.listField(f);
                for (std::size_t i = 0; i < list.count(); ++i) {
                    auto nested = encodeRecord(*list.at(i));
                    if (!nested) {
                        return nested.error();
                    }
                    elements.push_back(std::move(nested.value()));
                }
                object[name] = std::move(elements);
                break;
            }
        }
    }
    return pf::Value(std::move(object));
}

// Used for plain numbers and for date milliseconds, so neither can bring NaN or infinity into a
// record.
double finiteNumber(const pf::Value& object, const std::string& name) {
    const double number = pf::require<double>(object, name);
    if (!std::isfinite(number)) {
        throw pf::DecodingError("\"" + name + "\" is not a finite number");
    }
    return number;
}

// Builds the record from the type's default data and overwrites it field by field. Throws on the
// first bad value, at any depth, so a caller never receives a half-filled record.
std::shared_ptr<pf::Record> decodeRecord(const pf::RecordType& type, const pf::Value& object) {
    if (!object.isObject()) {
        throw pf::DecodingError("a " + type.name() + " must be an object");
    }
    // Starting from defaults matters for links: when the key is absent, the field is not touched
    // and keeps its default.
    std::shared_ptr<pf::Record> record = type.makeHandle(type.makeDefaultData());
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        const pf::Field& field = type.field(f);
        const std::string& name = field.name();
        switch (field.kind()) {
            case pf::FieldKind::String:
                record->setStringField(f, pf::require<std::string>(object, name));
                break;
            case pf::FieldKind::OptionalString:
                record->setOptionalStringField(f, pf::optional<std::string>(object, name));
                break;
            case pf::FieldKind::Bool:
                record->setBoolField(f, pf::require<bool>(object, name));
                break;
            case pf::FieldKind::Int64:
                record->setInt64Field(f, pf::require<std::int64_t>(object, name));
                break;
            case pf::FieldKind::Double:
                record->setDoubleField(f, finiteNumber(object, name));
                break;
            case pf::FieldKind::Date: {
                // A date that could not be written back would make the conversation impossible
                // to export, so reading takes only what writing gives.
                const pf::Date date = pf::Date::fromMillis(finiteNumber(object, name));
                if (!date.toMillis()) {
                    throw pf::DecodingError("\"" + name + "\" is outside the range of dates");
                }
                // Back to the seconds the store holds: 1500 in the input is stored as 1.5.
                record->setDateField(f, date.timeIntervalSince1970());
                break;
            }
            case pf::FieldKind::Link:
                if (auto nested = pf::optional<pf::Value>(object, name)) {
                    record->setLinkField(f, decodeRecord(targetType(field), *nested));
                }
                break;
            case pf::FieldKind::List: {
                const pf::Array elements = pf::require<pf::Array>(object, name);
                const pf::RecordType& elementType = targetType(field);
                // The elements are all decoded before the list is touched, then appended in one
                // call in their input order.
                std::vector<std::shared_ptr<pf::Record>> decoded;
                decoded.reserve(elements.size());
                for (const pf::Value& element : elements) {
                    decoded.push_back(decodeRecord(elementType, element));
                }
                record->listField(f).append(decoded);
                break;
            }
        }
    }
    return record;
}

}  // namespace

pf::Result<pf::Value> exportEncode(const pf::Record& record) {
    return encodeRecord(record);
}

pf::Result<std::shared_ptr<pf::Record>> exportDecode(const pf::RecordType& type, const pf::Value& object) {
    // The decoder's exceptions stop here: callers get an error in the result, and the partly built
    // records are released as the exception unwinds.
    return pf::decoding([&] { return decodeRecord(type, object); });
}

}  // namespace ov
