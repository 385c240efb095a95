// The host-controller input record: a question answered in a screen of the host. Fields
// after the shared ones: `canSkip`, `controllerId`, `autoDisplay`, `displayAfter` (seconds),
// `options` (their values title the open and skip buttons; a change of an option counts as
// a change of the input), `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/inputcontract/OVMessageInputType.hpp"
#include "Merrow/storemodel/OVChatInput.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/storemodel/OVChatInputWithGDPR.hpp"
#include "Merrow/storemodel/OVChatInputWithOptions.hpp"
#include "platform/store/List.hpp"

class OVChatInputCustomController : public OVChatInput,
                                    public OVChatInputWithOptions,
                                    public OVChatInputWithGDPR {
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
    pf::List<OVChatInputOption> options() const override { return listFieldAs<OVChatInputOption>(kOptions); }
    std::optional<std::string> gdpr() const override { return optionalStringField(kGdpr); }
    void setGdpr(std::optional<std::string> v) override { setOptionalStringField(kGdpr, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }

    void configureFor(const OVWMInput& input, std::string_view languageCode,
                      std::string_view defaultLanguageCode, const OVWMBot& bot) override;

    // How the host's screen opens: by itself after `displayAfter` seconds when `autoDisplay`;
    // else from a button titled by the first live option valued true ("??" without a title),
    // with, when `canSkip`, a skip button titled by the first live option valued false. None
    // (with a warning logged) for a record without such options: without an option valued
    // true, or, with `canSkip`, without exactly two live options valued true and false.
    std::optional<OVCustomPickerTriggerType> triggerOption() const;
    // `customPicker` with `controllerId` and triggerOption(); `none` when there is no trigger.
    OVMessageInputType messageInputType() const;
};
