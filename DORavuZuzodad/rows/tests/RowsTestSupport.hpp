// Shared bits of the row tests: the form tests' screen that shows a given model, an editable
// one, and the form tests' window fixture on the virtual clock with an empty host bundle.
#pragma once

#include <optional>

#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"

namespace rowstest {

using nfbtest::FormScreen;
using nfbtest::Screen;

// An editable screen whose save and create do nothing.
struct EditableScreen : Screen<NFBEditableTableViewController> {
    using Screen<NFBEditableTableViewController>::Screen;
    void restoreData() override {}
    void saveData(DataCompletion completion) override { completion(std::nullopt); }
    void createData(DataCompletion completion) override { completion(std::nullopt); }
};

class RowsTest : public nfbtest::FormWindowTest {};

}  // namespace rowstest
