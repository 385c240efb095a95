/*
 * Files nib factories in the shared resource registry under a bundle's name, finds them again by
 * name, and runs them to make view trees. An empty factory is fatal at registration and at
 * construction, so instantiate calls its factory without checking.
 */
#include "platform/ui/lists/UINib.hpp"

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

namespace {

void awakeTree(UIView& view) {
    // Copy: a view may change its subviews when it wakes.
    const auto subviews = view.subviews();
    for (const auto& sub : subviews) {
        awakeTree(*sub);
    }
    // Children wake first, so a view's awakeFromNib can rely on its subviews having woken.
    view.awakeFromNib();
}

}  // namespace

void UINib::registerNib(std::string name, Factory factory, const std::shared_ptr<Bundle>& bundle) {
    if (!factory) {
        fatal("UINib: the nib \"" + name + "\" has no factory");
    }
    auto target = bundle ? bundle : Bundle::main();
    ResourceRegistry::shared()->add(kNibKind, target->name(), std::move(name), std::move(factory));
}

std::optional<UINib> UINib::named(std::string_view name, const std::shared_ptr<Bundle>& bundle,
                                  LookupPolicy policy) {
    auto factory = ResourceRegistry::shared()->resolve<Factory>(kNibKind, name, bundle, policy);
    if (!factory) {
        return std::nullopt;
    }
    return UINib(std::string(name), std::move(*factory));
}

UINib::UINib(std::string name, Factory factory) : m_name(std::move(name)), m_factory(std::move(factory)) {
    if (!m_factory) {
        fatal("UINib: the nib \"" + m_name + "\" has no factory");
    }
}

std::vector<std::shared_ptr<UIView>> UINib::instantiate(const std::shared_ptr<UIResponder>& owner) const {
    auto views = m_factory(owner);
    for (const auto& view : views) {
        // A factory may return null entries; they wake nothing but stay in the result.
        if (view) {
            awakeTree(*view);
        }
    }
    return views;
}

}  // namespace pf
