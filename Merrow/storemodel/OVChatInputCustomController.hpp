// The host-controller input record: a question answered in a screen of the host. Fields
// after the shared ones: `canSkip`, `controllerId`, `autoDisplay`, `displayAfter` (seconds),
// `options` (their values title the open and skip buttons; a change of an option counts as
// a change of the input), `gdpr`, `deleted`. Main thread.
#pragma once

#include "Merrow/inputcontract/OVMessageInputType.hpp"
#include "Merrow/storemodel/OVChatInputKind.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "platform/store/List.hpp"

class OVChatInputCustomController : public OVChatInputKind<OVChatInputCustomController>,
                                    public OVChatInputStoredOptions<OVChatInputCustomController> {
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
    using OVChatInputKind::OVChatInputKind;

    bool canSkip() const { return boolField(kCanSkip); }
    void setCanSkip(bool v) { setBoolField(kCanSkip, v); }
    std::string controllerId() const { return stringField(kControllerId); }
    void setControllerId(std::string v) { setStringField(kControllerId, std::move(v)); }
    bool autoDisplay() const { return boolField(kAutoDisplay); }
    void setAutoDisplay(bool v) { setBoolField(kAutoDisplay, v); }
    double displayAfter() const { return doubleField(kDisplayAfter); }
    void setDisplayAfter(double v) { setDoubleField(kDisplayAfter, v); }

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
