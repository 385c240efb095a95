/*
 * Builds the sample inputs group by group and finds an entry again from its id. The constructor
 * calls one builder per group, and each builder asks the registered factory for its input objects,
 * so the factory has to be registered before the first share(). After that the catalogue serves
 * from groupModel: a list shows the groups, and testObject() leads from a picked id back to the
 * entry with its input. Ids come from the entries' titles and subtitles, so changing a displayed
 * text also changes the id.
 */
#include "Merrow/chatscreen/OVTestInputManager.hpp"

#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputcontract/InputObjectFactory.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/values/Date.hpp"
#include "platform/values/Url.hpp"

namespace {

using Items = InputObjectFactory::Items;

// Items whose id and title are the given word.
Items words(const std::vector<std::string>& titles) {
    // Equal titles give items with equal ids, so a repeated word cannot be told from its twin by
    // id.
    Items items;
    items.reserve(titles.size());
    for (const auto& title : titles) {
        items.push_back(std::make_shared<OVSimpleObject>(title, title));
    }
    return items;
}

const std::vector<std::string> kSports{"Running", "Jumping", "Driving", "Climbing", "Rocking", "Dancing"};

// The subtitle comes last here, unlike in the OVTestObject constructor, so that entries without
// one can leave it out.
std::shared_ptr<OVTestObject> entry(std::string title, std::shared_ptr<OVInputType> input,
                                    std::optional<std::string> subtitle = std::nullopt) {
    return std::make_shared<OVTestObject>(std::move(title), std::move(subtitle), std::move(input));
}

}  // namespace

std::shared_ptr<OVTestInputManager> OVTestInputManager::share() {
    return pf::ServiceContext::current().get<OVTestInputManager>();
}

// The order of this list is both the display order and the search order of testObject(). The
// builders are virtual, but called from a constructor they run as defined in this class; a
// subclass's override is not used for this list.
OVTestInputManager::OVTestInputManager() {
    groupModel = {noKeyboardGroup(),    multipleCell(),    multipleButton(), tagPicker(),
                  imagePickerGroup(),   datePickerGroup(), durationPikcer(), distancePicker(),
                  customNumberPicker(), keyboardPicker(),  boolean()};
}

// The null input is meaningful: it marks the entry that removes the input. A caller of
// testObject() must therefore tell a found entry with a null input from a null entry, which means
// that the id is unknown.
std::shared_ptr<OVTestGroup> OVTestInputManager::noKeyboardGroup() {
    return std::make_shared<OVTestGroup>("None", std::vector{entry("Remove keyboard", nullptr)});
}

std::shared_ptr<OVTestGroup> OVTestInputManager::multipleCell() {
    Items items;
    // Counting starts at 1 because the number is shown: the first item has id "1", title "title 1"
    // and subtitle "subtitle 1". The number is also part of the picture address, so the items ask
    // for different pictures.
    for (int i = 1; i <= 4; ++i) {
        const auto n = std::to_string(i);
        items.push_back(std::make_shared<OVSimpleObject>(
            n, "title " + n, "subtitle " + n, std::nullopt,
            pf::Url::parse("https://picsum.photos/seed/sport" + n + "/200/200")));
    }
    auto& factory = InputObjectFactory::required();
    return std::make_shared<OVTestGroup>(
        "Multiple buttons",
        std::vector{entry("simple example", factory.basicInputPickerController(
                                                items, true, OVBasicInputLayoutMode::collection()))});
}

std::shared_ptr<OVTestGroup> OVTestInputManager::multipleButton() {
    std::vector<std::string> twenty;
    // Three rounds of the six sports make 18 items, and the two words added below bring the list
    // to the 20 that the entry's title promises. "Running" is then present three times under one
    // id, and "Rocking" four times.
    for (int round = 0; round < 3; ++round) {
        twenty.insert(twenty.end(), kSports.begin(), kSports.end());
    }
    twenty.push_back("Rocking");
    twenty.push_back("Lastone");
    auto& factory = InputObjectFactory::required();
    return std::make_shared<OVTestGroup>(
        "Multiple buttons",
        std::vector{
            entry("20 Buttons & search", factory.basicInputPickerController(
                                             words(twenty), true, OVBasicInputLayoutMode::list(true))),
            entry("3 buttons only",
                  factory.basicInputPickerController(words({"Running", "Jumping", "Driving"}), true,
                                                     OVBasicInputLayoutMode::list(false))),
            entry("6 buttons", factory.basicInputPickerController(words(kSports), true,
                                                                  OVBasicInputLayoutMode::list(false)))});
}

std::shared_ptr<OVTestGroup> OVTestInputManager::tagPicker() {
    return std::make_shared<OVTestGroup>(
        "Tag Picker",
        std::vector{entry("Tag test", InputObjectFactory::required().customTagPickerViewController(
                                          words(kSports), false, std::string("Add Sports")))});
}

std::shared_ptr<OVTestGroup> OVTestInputManager::imagePickerGroup() {
    return std::make_shared<OVTestGroup>(
        "Image", std::vector{entry("Image Picker", InputObjectFactory::required().photoInputKeyboard(
                                                       300.0, std::string("That's a shame.. No picture")))});
}

std::shared_ptr<OVTestGroup> OVTestInputManager::datePickerGroup() {
    auto& factory = InputObjectFactory::required();
    // Read once while the catalogue is built and shared by the three pickers, so an entry picked
    // much later still carries this moment and not the current time.
    const auto now = pf::Date::now();
    return std::make_shared<OVTestGroup>(
        "Date",
        std::vector{entry("Date picker",
                          factory.dateInputKeyboard(OVDateInputMode::date, now, std::nullopt, std::nullopt),
                          std::string("no min/max date")),
                    entry("Time Picker",
                          factory.dateInputKeyboard(OVDateInputMode::time, now, std::nullopt, std::nullopt)),
                    entry("Date & Time Picker", factory.dateInputKeyboard(OVDateInputMode::dateAndTime, now,
                                                                          std::nullopt, std::nullopt))});
}

// Both entries have the same title and differ in id only through their subtitles, so the subtitles
// must stay different. The group shares its title with the date group, which is harmless for the
// search because group titles are not part of an id. The start value is in seconds: 300.0 is five
// minutes.
std::shared_ptr<OVTestGroup> OVTestInputManager::durationPikcer() {
    auto& factory = InputObjectFactory::required();
    return std::make_shared<OVTestGroup>(
        "Date", std::vector{entry("Duration Picker", factory.durationInputKeyboard(300.0, 32, false),
                                  std::string("maxHours: 32, start= 300s, showSeconds: false")),
                            entry("Duration Picker", factory.durationInputKeyboard(0.0, 24, true),
                                  std::string("maxHours: 24, start= 0, showSeconds: true"))});
}

// The start value is in metres in both modes: 1000.0 is the 1 km of the first subtitle and the
// 1000 m of the second. The subtitles are written by hand, so they have to be changed along with
// the arguments.
std::shared_ptr<OVTestGroup> OVTestInputManager::distancePicker() {
    auto& factory = InputObjectFactory::required();
    return std::make_shared<OVTestGroup>(
        "Distance",
        std::vector{entry("Distance Picker",
                          factory.distanceInputKeyboard(ov::DistanceMode::kmMeter(100, 10), 1000.0),
                          std::string("maxKm:100 , stepMeter: 10, v: 1Km")),
                    entry("Altimeter Picker",
                          factory.distanceInputKeyboard(ov::DistanceMode::meter(10000, 100), 1000.0),
                          std::string("maxMeter:10000 , stepMeter: 100 , v = 1000m"))});
}

// Each start value lies on the steps counted from its minimum. From -20 in steps of 10, the value
// 0 is two steps up and 50 is seven; from 0 in steps of 2, the value 20 is ten steps up.
std::shared_ptr<OVTestGroup> OVTestInputManager::customNumberPicker() {
    auto& factory = InputObjectFactory::required();
    return std::make_shared<OVTestGroup>(
        "Custom Number Picker",
        std::vector{
            entry("Custom Number Picker",
                  factory.customNumberInputKeyboard(0, -20, 50, 10, "km", std::nullopt),
                  std::string("value: 0, min: -20, max: 50, step: 10, unit: km")),
            entry("Custom Number Picker",
                  factory.customNumberInputKeyboard(20, 0, 100, 2, "jambon", std::string("jambonnaux")),
                  std::string("value: 20, min: 0, max: 100, step: 2, unit: jambon , unitPluralForm: "
                              "jambonnaux"))});
}

std::shared_ptr<OVTestGroup> OVTestInputManager::keyboardPicker() {
    using K = OVChatInputKeyboardType;
    // Goes through the constructor that makes the input from the keyboard type, so a type without
    // an input stops the program while the catalogue is built, not when the entry is picked.
    auto keyboard = [](std::string title, std::string subtitle, const K& type) {
        return std::make_shared<OVTestObject>(std::move(title), std::move(subtitle), type);
    };
    return std::make_shared<OVTestGroup>(
        "Keyboard", std::vector{keyboard("Email keyboard", "suggestion on", K::email(true)),
                                keyboard("Given Name keyboard", "suggestion on", K::givenName(true)),
                                keyboard("Family Name keyboard", "suggestion on", K::familyName(true)),
                                keyboard("Password keyboard", "--", K::password(true)),
                                keyboard("Phone keyboard", "--", K::phoneNumber(true)),
                                keyboard("Text keyboard", "--", K::text())});
}

std::shared_ptr<OVTestGroup> OVTestInputManager::boolean() {
    return std::make_shared<OVTestGroup>(
        "Boolean",
        std::vector{
            entry("Boolean test", InputObjectFactory::required().booleanInputKeyboard(
                                      std::make_shared<OVSimpleObject>("positiveId", "Yes, super"),
                                      std::make_shared<OVSimpleObject>("negativeId", "Non, fait chier")))});
}

// A plain scan that stops at the first match: of two entries with equal ids, the later one could
// never be reached. The entry is returned shared with the catalogue, so changes made to it or its
// input are seen at the next pick.
std::shared_ptr<OVTestObject> OVTestInputManager::testObject(const std::optional<std::string>& id) const {
    if (!id) {
        return nullptr;
    }
    for (const auto& group : groupModel) {
        for (const auto& candidate : group->content) {
            if (candidate->id() == *id) {
                return candidate;
            }
        }
    }
    return nullptr;
}
