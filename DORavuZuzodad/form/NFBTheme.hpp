// The form library's process-wide look: a row theme, a section theme and a table theme, each
// replaceable by the host. Rows and sections take the row and section theme objects that
// `shared()` holds when they are made; table controllers the table theme. `shared()` lives in
// the service context, made on first use. Main thread.
#pragma once

#include <memory>

#include "DORavuZuzodad/form/NFBRowTheme.hpp"
#include "DORavuZuzodad/form/NFBSectionTheme.hpp"
#include "DORavuZuzodad/form/NFBTableViewTheme.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBTheme : public pf::NSObject {
public:
    NFBTheme();

    static std::shared_ptr<NFBTheme> shared();

    std::shared_ptr<NFBRowTheme> rowTheme;
    std::shared_ptr<NFBSectionTheme> sectionTheme;
    std::shared_ptr<NFBTableViewTheme> tableViewTheme;
};
