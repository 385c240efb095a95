// The haptic tick of a selection change. Nothing is felt here; the generator only counts
// what it was asked, so a test can see that the drawer holds one and uses it. Owned by its
// user; main thread.
#pragma once

#include "platform/runtime/NSObject.hpp"

namespace pf {

class UISelectionFeedbackGenerator : public NSObject {
public:
    void prepare() { ++m_prepared; }
    void selectionChanged() { ++m_selectionChanges; }

    int prepareCount() const { return m_prepared; }
    int selectionChangeCount() const { return m_selectionChanges; }

private:
    int m_prepared = 0;
    int m_selectionChanges = 0;
};

}  // namespace pf
