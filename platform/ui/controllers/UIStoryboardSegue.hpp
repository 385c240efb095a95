// One run of a storyboard segue: its identifier, the controller it starts from and the one it
// makes. `perform` shows the destination as the segue's kind says: `show` pushes it on the
// source's navigation controller (presents it without one), `present` presents it, `embed`
// makes it a child whose view fills the container view. The segue holds both controllers
// while it exists. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/NSObject.hpp"

namespace pf {

class UIView;
class UIViewController;

class UIStoryboardSegue : public NSObject {
public:
    enum class Kind { show, present, embed };

    UIStoryboardSegue(std::optional<std::string> identifier, std::shared_ptr<UIViewController> source,
                      std::shared_ptr<UIViewController> destination, Kind kind = Kind::show,
                      std::shared_ptr<UIView> containerView = nullptr);

    const std::optional<std::string>& identifier() const { return m_identifier; }
    const std::shared_ptr<UIViewController>& source() const { return m_source; }
    const std::shared_ptr<UIViewController>& destination() const { return m_destination; }
    Kind kind() const { return m_kind; }

    virtual void perform();

private:
    std::optional<std::string> m_identifier;
    std::shared_ptr<UIViewController> m_source;
    std::shared_ptr<UIViewController> m_destination;
    Kind m_kind;
    std::shared_ptr<UIView> m_container;
};

}  // namespace pf
