// The common part of the six input kinds. A kind derives from OVChatInputKind<Kind> (and,
// when it stores them, from OVChatInputStoredPlaceholder<Kind> and OVChatInputStoredOptions<Kind>),
// names its fields in an enum `Field` that holds `kGdpr` and `kDeleted` (and `kPlaceholder`,
// `kPlaceholderId`, `kOptions` where it has them), and declares its record type with
// declareKind(). Main thread, like every record.
#pragma once

#include <cassert>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Merrow/storemodel/OVChatInput.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/storemodel/OVChatInputWithGDPR.hpp"
#include "Merrow/storemodel/OVChatInputWithOptions.hpp"
#include "Merrow/storemodel/OVChatInputWithPlaceholder.hpp"
#include "platform/store/List.hpp"
#include "platform/store/RecordType.hpp"

// The constructors, and the privacy notice `gdpr` and the `deleted` flag that every kind
// stores after its own fields.
template <class Kind>
class OVChatInputKind : public OVChatInput, public OVChatInputWithGDPR {
public:
    OVChatInputKind() : OVChatInput(Kind::declaredType()) {}
    explicit OVChatInputKind(pf::RecordHandle handle) : OVChatInput(std::move(handle)) {}

    std::optional<std::string> gdpr() const override { return optionalStringField(Kind::kGdpr); }
    void setGdpr(std::optional<std::string> v) override { setOptionalStringField(Kind::kGdpr, std::move(v)); }
    bool deleted() const { return boolField(Kind::kDeleted); }
    void setDeleted(bool v) { setBoolField(Kind::kDeleted, v); }

protected:
    // The record type `name` of Kind: the shared fields, then `ownFields`, then `gdpr` and
    // `deleted`.
    static const pf::RecordType& declareKind(std::string name, std::vector<pf::Field> ownFields,
                                             std::vector<std::string> ignoredProperties = {}) {
        auto fields = baseFields();
        for (auto& field : ownFields) {
            fields.push_back(std::move(field));
        }
        fields.push_back(pf::Field::optionalString("gdpr"));
        fields.push_back(pf::Field::boolean("deleted"));
        assert(fields.size() == std::size_t{Kind::kDeleted} + 1 && Kind::kGdpr + 1 == Kind::kDeleted);
        return pf::RecordType::declare<Kind>(std::move(name), std::move(fields),
                                             std::move(ignoredProperties));
    }

    // The first step of every configureFor(): the privacy notice from the input's `gdprId`,
    // then, for the kinds that store them, the placeholder from its `placeholderId` and the
    // options from its `options`; each only when the input has it.
    void localizeSharedFields(const OVWMInput& input, std::string_view languageCode,
                              std::string_view defaultLanguageCode, const OVWMBot& bot) {
        if (input.gdprId) {
            localizeChatInputGDPR(input.gdprId, languageCode, defaultLanguageCode, bot);
        }
        if constexpr (std::is_base_of_v<OVChatInputWithPlaceholder, Kind>) {
            if (input.placeholderId) {
                static_cast<Kind&>(*this).localizePlaceholderId(input.placeholderId, languageCode,
                                                                defaultLanguageCode, bot);
            }
        }
        if constexpr (std::is_base_of_v<OVChatInputWithOptions, Kind>) {
            if (input.options) {
                static_cast<Kind&>(*this).localizeChatInputOptions(*input.options, languageCode,
                                                                   defaultLanguageCode, bot);
            }
        }
    }
};

// The placeholder text and the drawn variant's id, kept in Kind::kPlaceholder and
// Kind::kPlaceholderId.
template <class Kind>
class OVChatInputStoredPlaceholder : public OVChatInputWithPlaceholder {
public:
    std::optional<std::string> placeholder() const override {
        return kindRecord().optionalStringField(Kind::kPlaceholder);
    }
    void setPlaceholder(std::optional<std::string> v) override {
        kindRecord().setOptionalStringField(Kind::kPlaceholder, std::move(v));
    }
    std::optional<std::string> placeholderId() const override {
        return kindRecord().optionalStringField(Kind::kPlaceholderId);
    }
    void setPlaceholderId(std::optional<std::string> v) override {
        kindRecord().setOptionalStringField(Kind::kPlaceholderId, std::move(v));
    }

private:
    const Kind& kindRecord() const { return static_cast<const Kind&>(*this); }
    Kind& kindRecord() { return static_cast<Kind&>(*this); }
};

// The option records, in order, kept in the list field Kind::kOptions.
template <class Kind>
class OVChatInputStoredOptions : public OVChatInputWithOptions {
public:
    pf::List<OVChatInputOption> options() const override {
        return static_cast<const Kind&>(*this).template listFieldAs<OVChatInputOption>(Kind::kOptions);
    }
};
