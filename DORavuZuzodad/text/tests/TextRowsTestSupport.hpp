// Shared bits of the text rows' tests: an editable screen that records its data operations,
// over the form tests' window fixture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "DORavuZuzodad/text/NFBTextFieldCell.hpp"
#include "DORavuZuzodad/text/NFBTextNibs.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UIToolbar.hpp"

namespace nfbtest {

// Records which data operations the form asks for, in call order, and performs none of them. The
// completions passed to save and create are not called, so a test sees the request but nothing
// that would follow from a finished operation.
struct TextEditScreen : Screen<NFBEditableTableViewController> {
    using Screen::Screen;
    std::vector<std::string> events;
    void restoreData() override { events.push_back("restore"); }
    void saveData(DataCompletion) override { events.push_back("save"); }
    void createData(DataCompletion) override { events.push_back("create"); }
};

class TextRowsTest : public FormTest {
protected:
    // The text cells' nibs must be registered before a test shows its first row.
    TextRowsTest() { nfb::registerTextResources(); }

    std::shared_ptr<TextEditScreen> screen = std::make_shared<TextEditScreen>(pf::UITableViewStyle::grouped);

    // Returns null after recording a failure when the row has no cell of that class, so a caller
    // must not count on a result. The check is an EXPECT because a fatal ASSERT needs a function
    // returning void.
    template <class Cell = NFBTextFieldCell>
    std::shared_ptr<Cell> cell(long row, long sectionIndex = 0) {
        auto found = cellAt<Cell>(*screen, row, sectionIndex);
        EXPECT_TRUE(found) << "no cell of the expected class at row " << row;
        return found;
    }

    // The titles of the toolbar's items, flexible spaces as "|".
    static std::vector<std::string> toolbarItems(const std::shared_ptr<pf::UIView>& accessory) {
        std::vector<std::string> names;
        auto bar = std::dynamic_pointer_cast<pf::UIToolbar>(accessory);
        // No accessory and an accessory that is not a toolbar both give an empty list.
        if (!bar) {
            return names;
        }
        for (const auto& item : bar->items()) {
            names.push_back(item->systemItem() == pf::UIBarButtonSystemItem::flexibleSpace
                                ? "|"
                                : item->title().value_or(""));
        }
        return names;
    }
    // The action button follows the flexible space, as in "|", "Next", so the last item is the one
    // to tap. Null without a toolbar or items.
    static std::shared_ptr<pf::UIBarButtonItem> lastItem(const std::shared_ptr<pf::UIView>& accessory) {
        auto bar = std::dynamic_pointer_cast<pf::UIToolbar>(accessory);
        return bar && !bar->items().empty() ? bar->items().back() : nullptr;
    }
};

}  // namespace nfbtest
