// The host-controller input record: a question answered in a screen of the host. Fields
// after the shared ones: `canSkip`, `controllerId`, `autoDisplay`, `displayAfter` (seconds),
// `options` (their values title the open and skip buttons; a change of an option counts as
// a change of the input), `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/storemodel/OVChatInput.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "platform/store/List.hpp"

class OVChatInputCustomController : public OVChatInput {
public:
    enum Field : std::size_t {
        kId,
        kContextKey,
        kUpdatedAt,
        kCanSkip,
        kControllerId,
        kAutoDisplay,
        kDisplayAfter,
        kOptions,
        kGdpr,
        kDeleted
    };

    static const pf::RecordType& declaredType();
    OVChatInputCustomController() : OVChatInput(declaredType()) {}
    explicit OVChatInputCustomController(pf::RecordHandle handle) : OVChatInput(std::move(handle)) {}

    bool canSkip() const { return boolField(kCanSkip); }
    void setCanSkip(bool v) { setBoolField(kCanSkip, v); }
    std::string controllerId() const { return stringField(kControllerId); }
    void setControllerId(std::string v) { setStringField(kControllerId, std::move(v)); }
    bool autoDisplay() const { return boolField(kAutoDisplay); }
    void setAutoDisplay(bool v) { setBoolField(kAutoDisplay, v); }
    double displayAfter() const { return doubleField(kDisplayAfter); }
    void setDisplayAfter(double v) { setDoubleField(kDisplayAfter, v); }
    pf::List<OVChatInputOption> options() const { return listFieldAs<OVChatInputOption>(kOptions); }
    std::optional<std::string> gdpr() const { return optionalStringField(kGdpr); }
    void setGdpr(std::optional<std::string> v) { setOptionalStringField(kGdpr, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }
};
