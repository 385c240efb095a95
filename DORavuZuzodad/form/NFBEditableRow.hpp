// The base of rows whose cell switches between a read state and an edit state (text fields,
// text views, pickers). It adds nothing to NFBRow: its class alone marks a row as editable, so
// that the editable form controller puts a tapped editable row without a selection block into
// edit mode instead of selecting it. Main thread.
#pragma once

#include "DORavuZuzodad/form/NFBRow.hpp"

class NFBEditableRow : public NFBRow {
public:
    using NFBRow::NFBRow;
};
