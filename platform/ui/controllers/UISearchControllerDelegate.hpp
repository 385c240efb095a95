// What a search controller tells its delegate when it becomes active or inactive. Every call
// is optional. Held weakly. Main thread.
#pragma once

namespace pf {

class UISearchController;

class UISearchControllerDelegate {
public:
    virtual ~UISearchControllerDelegate() = default;
    virtual void willPresentSearchController(UISearchController&) {}
    virtual void didPresentSearchController(UISearchController&) {}
    virtual void willDismissSearchController(UISearchController&) {}
    virtual void didDismissSearchController(UISearchController&) {}
};

}  // namespace pf
