// The input test catalogue: a fixed list of sample inputs of every kind the chat offers,
// grouped by kind, which the conversation screen's Test menu shows so that each input can be
// tried without a bot.
//
// Built once per service context, on the first use of share(), through the registered
// input-object factory (the SDK registers it at start-up; a missing factory is a programming
// error). The input objects are made then and handed out again at every pick. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatscreen/OVTestGroup.hpp"
#include "platform/runtime/NSObject.hpp"

class OVTestInputManager : public pf::NSObject {
public:
    static std::shared_ptr<OVTestInputManager> share();

    OVTestInputManager();

    // The groups in display order: none, multiple cells, multiple buttons, tag picker,
    // picture, date, duration and distance, number wheel, typed text, yes/no.
    std::vector<std::shared_ptr<OVTestGroup>> groupModel;

    // Each makes a new group with new input objects.
    virtual std::shared_ptr<OVTestGroup> imagePickerGroup();
    virtual std::shared_ptr<OVTestGroup> noKeyboardGroup();
    virtual std::shared_ptr<OVTestGroup> datePickerGroup();
    virtual std::shared_ptr<OVTestGroup> durationPikcer();
    virtual std::shared_ptr<OVTestGroup> distancePicker();
    virtual std::shared_ptr<OVTestGroup> customNumberPicker();
    virtual std::shared_ptr<OVTestGroup> keyboardPicker();
    virtual std::shared_ptr<OVTestGroup> boolean();
    virtual std::shared_ptr<OVTestGroup> tagPicker();
    virtual std::shared_ptr<OVTestGroup> multipleButton();
    virtual std::shared_ptr<OVTestGroup> multipleCell();

    // The first entry (groups in order, entries in order) whose id is `id`; none for none.
    virtual std::shared_ptr<OVTestObject> testObject(const std::optional<std::string>& id) const;
};
