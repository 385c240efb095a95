/*
 * Hands a segue's destination to a navigation controller, to modal presentation or to containment,
 * as the segue's kind asks.
 */
#include "platform/ui/controllers/UIStoryboardSegue.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

UIStoryboardSegue::UIStoryboardSegue(std::optional<std::string> identifier,
                                     std::shared_ptr<UIViewController> source,
                                     std::shared_ptr<UIViewController> destination, Kind kind,
                                     std::shared_ptr<UIView> containerView)
    : m_identifier(std::move(identifier)),
      m_source(std::move(source)),
      m_destination(std::move(destination)),
      m_kind(kind),
      m_container(std::move(containerView)) {}

void UIStoryboardSegue::perform() {
    precondition(m_source && m_destination, "a segue without its controllers");
    switch (m_kind) {
        case Kind::show:
            // The search starts at the source's parent, so a source that is itself a navigation
            // controller, with none above it, presents.
            if (auto navigation = m_source->navigationController()) {
                navigation->pushViewController(m_destination, true);
                return;
            }
            m_source->present(m_destination, true);
            return;
        case Kind::present:
            m_source->present(m_destination, true);
            return;
        case Kind::embed: {
            precondition(m_container != nullptr, "an embed segue without a container view");
            // The child is linked before its view is asked for, so that a view loading here
            // already finds the bars of its ancestors when its layout guides are set. didMove
            // waits until the view is in the container, since addChild sends only willMove.
            m_source->addChild(m_destination);
            auto view = m_destination->view();
            view->setFrame(m_container->bounds());
            view->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
            m_container->addSubview(view);
            m_destination->didMove(m_source);
            return;
        }
    }
}

}  // namespace pf
