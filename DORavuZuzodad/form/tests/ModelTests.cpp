/*
 * Exercises the form's rows, sections, validation rules and state modes as plain objects, with no
 * window or table involved. Small row types supply what the base row leaves to subclasses: a cell
 * name and, where needed, a value kept apart from the title. The validation tests share one path:
 * set a title or value, attach rules, run a check, then read the message the check left on the
 * row. Table-driven cases cover the combinations, so a new rule or state mode is best added as
 * another entry there.
 */
#include <gtest/gtest.h>

#include <set>

#include "DORavuZuzodad/form/NFBAppearanceOption.hpp"
#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/form/NFBSection.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

// A row whose cell is "ModelCell".
struct NamedRow : NFBRow {
    using NFBRow::NFBRow;
    // The base implementation throws, so a row without this override can be asked for its cell
    // name only once customXibName is set.
    std::string nkfIdentifier() const override { return "ModelCell"; }
};

// A row that keeps its value outside its title, as number and date rows do.
struct ValueRow : NamedRow {
    // An empty optional means no value was entered; 0 is a real entry.
    std::optional<double> number;
    // An engaged result makes the not-empty rule judge the row by this answer and not by its
    // title.
    std::optional<bool> valueIsSet() const override { return number.has_value(); }
};

class FormModelTest : public pf::test::VirtualClockTest {};

TEST_F(FormModelTest, aNewRowHasAHexIdAndIsInertOnlyInReadOnlyMode) {
    auto row = std::make_shared<NamedRow>();
    ASSERT_EQ(row->rowId.size(), 6u);
    // Checks only the shape of the id, six lower-case hex digits; uniqueness between rows is not
    // covered.
    EXPECT_EQ(row->rowId.find_first_not_of("abcdef0123456789"), std::string::npos);
    EXPECT_EQ(row->selectionOutOfScope, std::vector<NFBStateMode>{NFBStateMode::readOnlyMode()});
    EXPECT_FALSE(row->title || row->subtitle || row->cellDisclosureIndicator || row->validation ||
                 row->currentErrorMessage || row->selectionBlock);

    int selected = 0;
    NamedRow full("Title", "Sub", [&](const auto&, auto) { ++selected; });
    EXPECT_EQ(full.title, "Title");
    EXPECT_EQ(full.subtitle, "Sub");
    ASSERT_TRUE(full.selectionBlock);
    // The null row is harmless here because the lambda ignores both arguments; the second one is a
    // callable that takes nothing.
    full.selectionBlock(nullptr, [] {});
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(NamedRow(std::optional<std::string>("T")).title, "T");
}

TEST_F(FormModelTest, aCustomXibNameWinsOverTheRowClassAndTheBaseHasNoCell) {
    NamedRow named;
    EXPECT_EQ(named.nkfCellIdentifier(), "ModelCell");
    EXPECT_EQ(named.xibName(), "ModelCell");
    named.customXibName = "HostCell";
    EXPECT_EQ(named.nkfCellIdentifier(), "HostCell");
    EXPECT_EQ(named.xibName(), "HostCell");

    NFBRow base;
    // The cast to void marks the result as deliberately dropped, since only the throw matters.
    EXPECT_THROW((void)base.nkfIdentifier(), pf::ProgrammingError);
    base.customXibName = "Given";
    EXPECT_EQ(base.xibName(), "Given") << "nkfIdentifier is never asked then";
}

TEST_F(FormModelTest, rulesRunInOrderAndTheFirstMessageWins) {
    // One row title, the rules applied to it and the message expected afterwards; an empty message
    // means the title passes.
    struct Case {
        std::vector<NFBValidationRow> rules;
        std::optional<std::string> title;
        std::optional<std::string> message;
    };
    const std::string empty = "This field is required.";
    const std::string badMail = "This e-mail address is not valid.";
    const std::string badPhone = "This phone number is not valid.";
    // A custom rule gets the whole row and returns a message to reject it or nullopt to accept it.
    // A row without a title compares unequal to "x" and so passes.
    auto custom = NFBValidationRow::custom([](NFBRow& row) -> std::optional<std::string> {
        return row.title == "x" ? std::optional<std::string>("no x") : std::nullopt;
    });
    // Format rules accept a missing or empty title, so a required address needs both rules. With
    // isPhone before isNotEmpty and the title "", the phone rule passes and the second rule
    // supplies the message. A single space counts as not empty because nothing is trimmed, and a
    // custom rule built from nullptr accepts the row.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{NFBValidationRow::isNotEmpty(), NFBValidationRow::isEmail("Mail!")}, "text", "Mail!"},
        {{NFBValidationRow::isNotEmpty(), NFBValidationRow::isEmail("Mail!")}, "", empty},
        {{NFBValidationRow::isNotEmpty(), NFBValidationRow::isEmail("Mail!")}, std::nullopt, empty},
        {{NFBValidationRow::isNotEmpty(), NFBValidationRow::isEmail("Mail!")}, "a@b.fr", std::nullopt},
        {{NFBValidationRow::isEmail()}, std::nullopt, std::nullopt},
        {{NFBValidationRow::isEmail()}, "", std::nullopt},
        {{NFBValidationRow::isEmail()}, "jean@exemple.fr", std::nullopt},
        {{NFBValidationRow::isEmail()}, "jean@", badMail},
        {{NFBValidationRow::isPhone()}, std::nullopt, std::nullopt},
        {{NFBValidationRow::isPhone()}, "", std::nullopt},
        {{NFBValidationRow::isPhone(), NFBValidationRow::isNotEmpty()}, "", empty},
        {{NFBValidationRow::isPhone()}, "+33 6 12 34 56 78", std::nullopt},
        {{NFBValidationRow::isPhone("Call?")}, "12", "Call?"},
        {{NFBValidationRow::isNotEmpty("Say it")}, " ", std::nullopt},
        {{NFBValidationRow::isNotEmpty("Say it")}, std::nullopt, "Say it"},
        {{custom}, "x", "no x"},
        {{custom, NFBValidationRow::isEmail()}, "y", badMail},
        {{NFBValidationRow::custom(nullptr)}, "x", std::nullopt},
    };
    for (const auto& c : cases) {
        NamedRow row;
        row.title = c.title;
        row.validation = c.rules;
        // Seeding an old message proves that a passing check clears it, even with an empty rule
        // list; otherwise a check that did nothing would satisfy the cases expecting no message.
        row.currentErrorMessage = "stale";
        row.checkValidation();
        EXPECT_EQ(row.currentErrorMessage, c.message) << (c.title ? *c.title : "<none>");
    }
}

TEST_F(FormModelTest, notEmptyAsksRowsWithAValueOfTheirOwnAndIgnoresTheirTitle) {
    ValueRow row;
    row.validation = std::vector{NFBValidationRow::isNotEmpty()};
    row.title = "text";
    row.checkValidation();
    // The title is filled but number is empty, so the rule still fails.
    EXPECT_EQ(row.currentErrorMessage, "This field is required.");
    row.number = 0;
    row.title = std::nullopt;
    row.checkValidation();
    EXPECT_FALSE(row.currentErrorMessage) << "zero is a value";
}

TEST_F(FormModelTest, recheckingValidatesOnlyARowThatShowsAMessage) {
    NamedRow row;
    row.validation = std::vector{NFBValidationRow::isEmail()};
    row.title = "nope";
    row.recheckValidation();
    EXPECT_FALSE(row.currentErrorMessage) << "never checked: nothing shown";
    row.checkValidation();
    EXPECT_EQ(row.currentErrorMessage, "This e-mail address is not valid.");
    row.title = "a@b.fr";
    // The message left by the check above is what lets this recheck run the rules again; the
    // corrected title then clears it.
    row.recheckValidation();
    EXPECT_FALSE(row.currentErrorMessage);
}

TEST_F(FormModelTest, aHeaderIsNeededForATitleOrASubtitleOnly) {
    struct Case {
        std::optional<std::string> title;
        std::optional<std::string> subtitle;
        bool image;
        bool accessory;
        bool needed;
    };
    // Presence decides, not length: an empty string still asks for a header, while an image or
    // accessory title alone does not.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false, false},
        {std::nullopt, std::nullopt, true, false, false},
        {std::nullopt, std::nullopt, false, true, false},
        {"", std::nullopt, false, false, true},
        {std::nullopt, "", false, false, true},
        {"Title", "Sub", true, true, true},
    };
    for (const auto& c : cases) {
        NFBSection section;
        section.title = c.title;
        section.subtitle = c.subtitle;
        if (c.image) {
            section.image = pf::UIImage();
        }
        if (c.accessory) {
            section.accessoryTitle = "More";
        }
        EXPECT_EQ(section.needHeader(), c.needed);
    }
}

TEST_F(FormModelTest, sectionsNameTheirHeaderAndFooterNibs) {
    NFBSection section;
    EXPECT_EQ(section.headerXibName(), "NFBHeaderSection");
    EXPECT_EQ(section.footerXibName(), "NFBFooterSection");
    section.customHeaderXibName = "MyHeader";
    section.customFooterXibName = "MyFooter";
    EXPECT_EQ(section.headerXibName(), "MyHeader");
    EXPECT_EQ(section.footerXibName(), "MyFooter");
    // The identifier keeps its default although customHeaderXibName is set, unlike a row's
    // nkfCellIdentifier, which follows the custom name.
    EXPECT_EQ(section.nkfHeaderIdentifier(), "NFBHeaderSection");
}

TEST_F(FormModelTest, sectionInitialisersFillTheirFields) {
    auto row = std::make_shared<NamedRow>();
    pf::UIImage hostIcon(std::make_shared<pf::Bitmap>(2, 2));
    // The icon must be registered under the main bundle's name before the section below is built,
    // because the constructor looks it up by name.
    pf::ResourceRegistry::shared()->add(pf::kImageKind, pf::Bundle::main()->name(), "icon",
                                        std::any(hostIcon));

    EXPECT_EQ(NFBSection("T").title, "T");
    EXPECT_EQ(NFBSection(std::vector<std::shared_ptr<NFBRow>>{row}).content.front(), row);
    NFBSection withImage("T", std::string_view("icon"));
    EXPECT_EQ(withImage.image, hostIcon);
    // An unknown image name leaves the section without an image and does not throw.
    EXPECT_FALSE(NFBSection("T", std::string_view("missing")).image);
    // The same row given twice is kept twice; content is not reduced to distinct rows.
    NFBSection both("T", std::vector<std::shared_ptr<NFBRow>>{row, row});
    EXPECT_EQ(both.content.size(), 2u);
    int taps = 0;
    NFBSection accessory("T", {row}, hostIcon, [&](const auto&) { ++taps; });
    EXPECT_EQ(accessory.accessoryImage, hostIcon);
    accessory.accessorySelectionBlock(nullptr);
    EXPECT_EQ(taps, 1);
}

TEST_F(FormModelTest, stateModesAreEqualByCaseAndCreationPayload) {
    // Every entry must differ from the others in its case or in its creation payload, since the
    // loops expect equality only on the diagonal. The first two differ just in the flag, the third
    // and fourth just in the string.
    const NFBStateMode modes[] = {
        NFBStateMode::creationMode(std::nullopt, false),
        NFBStateMode::creationMode(std::nullopt, true),
        NFBStateMode::creationMode("a", false),
        NFBStateMode::creationMode("b", false),
        NFBStateMode::readMode(),
        NFBStateMode::readOnlyMode(),
        NFBStateMode::editMode(),
        NFBStateMode::none(),
    };
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        for (std::size_t j = 0; j < std::size(modes); ++j) {
            EXPECT_EQ(modes[i] == modes[j], i == j) << i << " " << j;
        }
    }
    // The diagonal above compares each object with itself, so two separately built modes are
    // needed to show equality by value.
    EXPECT_EQ(NFBStateMode::creationMode("a", true), NFBStateMode::creationMode("a", true));
    std::set<NFBAppearanceOption> options{NFBAppearanceOption::showEditDoneButtonAtRowLevel};
    EXPECT_EQ(options.count(NFBAppearanceOption::showEditDoneButtonAtRowLevel), 1u);
}

}  // namespace
