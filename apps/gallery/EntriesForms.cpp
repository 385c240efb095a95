// Entries of the form builder: forms with every row kind, the choice list with search, the
// note editor, the month-and-year picker, the tag picker and the suggestion bar.
#include "DORavuZuzodad/choice/NFBChoiceController.hpp"
#include "DORavuZuzodad/choice/NFBMonthYearPickerViewController.hpp"
#include "DORavuZuzodad/choice/NFBNoteViewController.hpp"
#include "DORavuZuzodad/choice/NFBSimpleGroup.hpp"
#include "DORavuZuzodad/form/NFBSection.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "DORavuZuzodad/rows/NFBActionButtonRow.hpp"
#include "DORavuZuzodad/rows/NFBActionRow.hpp"
#include "DORavuZuzodad/rows/NFBDateRow.hpp"
#include "DORavuZuzodad/rows/NFBDistanceRow.hpp"
#include "DORavuZuzodad/rows/NFBDurationRow.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionRow.hpp"
#include "DORavuZuzodad/rows/NFBMultipleValuePickerRow.hpp"
#include "DORavuZuzodad/rows/NFBStandardAccessoryRow.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "DORavuZuzodad/rows/NFBStepperRow.hpp"
#include "DORavuZuzodad/rows/NFBSwitchRow.hpp"
#include "DORavuZuzodad/rows/NKPickerColumn.hpp"
#include "DORavuZuzodad/suggest/NFBPredictableTextField.hpp"
#include "DORavuZuzodad/suggest/NFBPredictableTextFieldRow.hpp"
#include "DORavuZuzodad/suggest/NFBPrediction.hpp"
#include "DORavuZuzodad/suggest/NFBTagPickerViewController.hpp"
#include "DORavuZuzodad/text/NFBDateTextFieldRow.hpp"
#include "DORavuZuzodad/text/NFBNumberTextFieldRow.hpp"
#include "DORavuZuzodad/text/NFBPasswordTextFieldRow.hpp"
#include "DORavuZuzodad/text/NFBPhoneRow.hpp"
#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"
#include "DORavuZuzodad/text/NFBTextViewRow.hpp"
#include "apps/gallery/GalleryEntries.hpp"
#include "apps/gallery/GallerySupport.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/values/Date.hpp"

namespace gallery {

namespace {

using Rows = std::vector<std::shared_ptr<NFBRow>>;

// A form screen over a fixed model.
class FormScreen : public NFBStandardTableViewController {
public:
    // The sections are built by the caller and moved into the screen, so the model is complete
    // before the table exists.
    FormScreen(std::string title, std::vector<std::shared_ptr<NFBSection>> model)
        : NFBStandardTableViewController(pf::UITableViewStyle::grouped), m_model(std::move(model)) {
        setTitle(std::move(title));
    }
    // Returns a copy of the vector, but the copy shares its sections and rows with m_model.
    // Building the model again therefore yields the same row objects, with whatever state they
    // hold, not fresh ones.
    std::vector<std::shared_ptr<NFBSection>> buildModel() override { return m_model; }

private:
    std::vector<std::shared_ptr<NFBSection>> m_model;
};

// Shared by the entries that draw rows. The screen is put in a navigation controller first, then
// updateUI is called on it, and settle comes last so that the stage catches up with the filled
// table. A caller that looks for a view, as suggestionBar does, can do so as soon as this returns.
void showForm(Stage& stage, const std::string& title, std::vector<std::shared_ptr<NFBSection>> model) {
    auto screen = std::make_shared<FormScreen>(title, std::move(model));
    stage.showInNavigation(screen);
    screen->updateUI();
    stage.settle();
}

// Passing std::nullopt as the title gives a section without one, as valueRows does for its two
// buttons. Rows are taken by value and moved on, so a braced list can be written at the call.
std::shared_ptr<NFBSection> section(std::optional<std::string> title, Rows rows) {
    return std::make_shared<NFBSection>(std::move(title), std::move(rows));
}

// Change handler for rows whose new value nobody needs: the entries only show a form, so the value
// is dropped.
void ignore(const std::any&) {}
// Selection handler for rows that would lead somewhere else. It neither reads the row's context
// nor calls the function it receives, so a selected row opens nothing.
void select(const std::shared_ptr<NFBRowContext>&, std::function<void()>) {}

// 12 March 2026 at noon, UTC.
pf::Date aDate() {
    // A fixed moment keeps the screens the same on every run, where the current time would not.
    // 1773316800 / 86400 is 20524.5: day 20524 after 1 January 1970 is 12 March 2026, and the half
    // day is noon. Noon leaves about twelve hours on either side, so the usual time zones on both
    // sides of UTC still show the 12th.
    return pf::Date(1773316800);
}

// Mixes filled and empty rows on purpose. The name, weight, birthday and notes get a value, while
// the password and phone number get std::nullopt, so both the look of a value and the look of a
// placeholder appear on one screen.
void textRows(Stage& stage) {
    showForm(stage, "Profile",
             {section("Who you are",
                      {std::make_shared<NFBTextFieldRow>("Ada Lovelace", "Your name", std::nullopt, ignore),
                       std::make_shared<NFBPasswordTextFieldRow>(
                           std::nullopt, "Password, at least 8 characters", std::nullopt, true, ignore),
                       std::make_shared<NFBPhoneRow>(std::nullopt, "Phone number", std::nullopt, ignore),
                       std::make_shared<NFBNumberTextFieldRow>(72.5, "Weight (kg)", std::nullopt, ignore),
                       std::make_shared<NFBDateTextFieldRow>(aDate(), std::nullopt, std::nullopt, "Birthday",
                                                             std::nullopt, "Clear", ignore)}),
              section("About you", {std::make_shared<NFBTextViewRow>(
                                       "Loves mathematics, poetry and long walks by the sea.",
                                       "A few words about you", std::nullopt, ignore)})});
}

void valueRows(Stage& stage) {
    // Each wheel is given its choices and the one selected at first. The selection is a string, so
    // it must be spelled as numberItems spells it: "7" here, although the row's text reads
    // "07:30".
    auto hours = std::make_shared<NKPickerColumn>(NKPickerColumn::numberItems(24), std::string("7"));
    auto minutes = std::make_shared<NKPickerColumn>(NKPickerColumn::numberItems(60), std::string("30"));
    // Several rows take a function that returns their text or state, where others take plain
    // values. These functions return constants, so what they return must be kept in step by hand
    // with the value beside them: "Reminders: 3" goes with the stepper's 3.
    showForm(
        stage, "Settings",
        {section(
             "Display",
             {std::make_shared<NFBStandardRow>("Language", "Choose", "English", select),
              std::make_shared<NFBStandardAccessoryRow>("Storage", "Conversations and images", std::nullopt,
                                                        "12 MB", "3 bots"),
              std::make_shared<NFBSwitchRow>(true, "Notifications", ignore),
              std::make_shared<NFBStepperRow>([] { return std::optional<std::string>("Reminders: 3"); },
                                              std::nullopt, 3, ignore),
              std::make_shared<NFBMultipleSelectionRow>([] { return std::optional<bool>(true); }, "Sounds",
                                                        "Play a sound for each message", ignore, select)}),
         section("Activity", {std::make_shared<NFBDateRow>(aDate(), std::nullopt, std::nullopt, "Start date",
                                                           std::nullopt, ignore),
                              std::make_shared<NFBDistanceRow>(5200, "Distance", std::nullopt, ignore),
                              std::make_shared<NFBDurationRow>(5400, "Duration", std::nullopt, ignore),
                              std::make_shared<NFBMultipleValuePickerRow>(
                                  NFBMultipleValuePickerRow::Columns{hours, minutes},
                                  [](const NFBMultipleValuePickerRow::Columns&) {
                                      // The columns are not read. The text is written out to match
                                      // the wheels above, 7 and 30, so a change to either
                                      // selection needs the same change here.
                                      return std::optional<std::string>("07:30");
                                  },
                                  "Wake up", std::nullopt, ignore)}),
         section(std::nullopt,
                 {std::make_shared<NFBActionRow>("Export the conversations", select),
                  std::make_shared<NFBActionButtonRow>("Save", NFBActionButtonStyle::rounded(8), [] {})})});
}

// The id is what the choice lists use to name a chosen item; the title is what the user reads.
// Each call makes a new object, so two items with the same id are still different objects.
std::shared_ptr<NFBSimpleObject> item(const std::string& id, const std::string& title,
                                      std::optional<std::string> subtitle = std::nullopt) {
    return std::make_shared<NFBSimpleObject>(id, title, std::move(subtitle));
}

// Eleven items, enough for a list worth searching. Kiwi alone has a subtitle, so a row with a
// second line can be compared with plain rows.
NFBChoiceController::Items fruits() {
    return {item("apple", "Apple"),   item("apricot", "Apricot"), item("banana", "Banana"),
            item("cherry", "Cherry"), item("grape", "Grape"),     item("kiwi", "Kiwi", "From New Zealand"),
            item("lemon", "Lemon"),   item("mango", "Mango"),     item("orange", "Orange"),
            item("peach", "Peach"),   item("pear", "Pear")};
}

void choiceList(Stage& stage) {
    // The chosen item is given by its id, "cherry", not by its title "Cherry"; it has to be one of
    // the ids in fruits(). The callback that would receive a new choice does nothing.
    stage.showInNavigation(NFBChoiceController::simpleChoiceController(
        std::string("Fruit"), fruits(), std::string("cherry"), true, true, pf::UITableViewStyle::plain,
        [](std::optional<std::string>) {}));
    stage.settle();
}

void multipleChoiceList(Stage& stage) {
    // The groups hold their own items instead of those of fruits(), and the chosen ids are matched
    // against them by text. One id comes from each group, "cherry" from the stone fruit and
    // "lemon" from the citrus, so both sections show a chosen row.
    stage.showInNavigation(NFBChoiceController::multipleChoiceController(
        std::string("Fruit"),
        NFBChoiceController::Groups{
            std::make_shared<NFBSimpleGroup>(
                "Stone fruit", NFBChoiceController::Items{item("apricot", "Apricot"),
                                                          item("cherry", "Cherry"), item("peach", "Peach")}),
            std::make_shared<NFBSimpleGroup>(
                "Citrus", NFBChoiceController::Items{item("lemon", "Lemon"), item("orange", "Orange")})},
        std::vector<std::string>{"cherry", "lemon"}, [](std::optional<std::vector<std::string>>) {}));
    stage.settle();
}

void noteEditor(Stage& stage) {
    // The line break splits the note into two paragraphs, so the editor shows more than a single
    // run of text.
    stage.showInNavigation(NFBNoteViewController::controller(
        std::string("Note"),
        std::string("Bring the blue folder to the meeting on Thursday.\nCall the garage about the tyres.")));
    stage.settle();
}

void monthYear(Stage& stage) {
    // The pair is month first, then year: {3, 2026} is March 2026, as the entry's description
    // says. The month counts from 1.
    stage.showInNavigation(NFBMonthYearPickerViewController::controller({3, 2026}, [](int, int) {}));
    stage.settle();
}

void tagPicker(Stage& stage) {
    const NFBTagPickerViewController::Tags tags{item("work", "Work"),       item("family", "Family"),
                                                item("sport", "Sport"),     item("travel", "Travel"),
                                                item("health", "Health"),   item("music", "Music"),
                                                item("reading", "Reading"), item("cooking", "Cooking")};
    // The chosen tags are taken from the full list by index, so they are the same objects and not
    // copies: 0 is Work and 3 is Travel. Reordering the list above changes which tags are chosen.
    stage.show(NFBTagPickerViewController::navController(NFBTagPickerViewController::Tags{tags[0], tags[3]},
                                                         tags, "Tags", std::string("Add a tag"),
                                                         [](const NFBTagPickerViewController::Tags&) {}));
    stage.settle();
}

void suggestionBar(Stage& stage) {
    // The row asks this function for suggestions with the text typed so far. It builds a new list
    // on each call and needs nothing from the field it is handed.
    auto row = std::make_shared<NFBPredictableTextFieldRow>(
        std::nullopt, "Where do you live?", std::nullopt, ignore,
        [](const std::string& text, NFBPredictableTextField&) {
            NFBPredictableTextField::Predictions predictions;
            for (const char* city : {"Paris", "Parma", "Pau", "Palermo"}) {
                // A search with rfind from position 0 can only match at the start, so this is a
                // prefix test, and it respects case. "Pa" keeps all four cities, "Par" keeps Paris
                // and Parma, "pa" keeps none, and an empty text keeps all four.
                if (std::string(city).rfind(text, 0) == 0) {
                    predictions.push_back(std::make_shared<NFBPrediction>(std::string(city)));
                }
            }
            return predictions;
        });
    showForm(stage, "Address", {section("Where", {row})});
    // With no condition the search accepts any text field, which is enough because the form has a
    // single row. It has to come after showForm, since before that the field is not in the window.
    auto field = findView<pf::UITextField>(stage.window());
    if (!field) {
        pf::fatal("the suggestion row shows no text field");
    }
    // The field takes the focus before the typing, as it would under a finger; the keyboard and
    // the bar above it belong to the focused field.
    field->becomeFirstResponder();
    pf::test::type(*field, "Pa");
    stage.settle();
}

}  // namespace

// Each entry pairs an identifier and a description with the function that draws it. Nothing is
// drawn here: the functions are only stored, and each needs a Stage when it is called. Entries are
// appended, so those already in the vector stay in front.
void addFormEntries(std::vector<Entry>& entries) {
    entries.push_back(
        {"form_text_rows", "A form of text rows: text, password, phone, number, date, notes", textRows, {}});
    entries.push_back({"form_value_rows",
                       "A form of value rows: standard, accessory, switch, stepper, selection, date, "
                       "distance, duration, wheels, action, button",
                       valueRows,
                       {}});
    entries.push_back({"choice_list", "The choice list with search, one item chosen", choiceList, {}});
    entries.push_back({"choice_list_multiple", "The multiple choice list in groups", multipleChoiceList, {}});
    entries.push_back({"note_editor", "The note editor", noteEditor, {}});
    entries.push_back({"month_year_picker", "The month and year picker on March 2026", monthYear, {}});
    entries.push_back({"tag_picker", "The tag picker with two tags chosen", tagPicker, {}});
    entries.push_back(
        {"suggestion_bar", "A suggestion text field with its bar over the keyboard", suggestionBar, {}});
}

}  // namespace gallery
