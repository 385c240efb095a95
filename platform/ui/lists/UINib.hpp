// An interface file: a C++ factory registered under a name for a bundle in the resource
// registry (kind "nib"). Instantiating it makes the views it describes, then sends
// awakeFromNib to every view of each tree it made. Lists register nibs for their cells and
// supplementary views; controllers load their views from them.
//
// A UINib is a cheap value holding the factory it resolved; main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/ResourceRegistry.hpp"

namespace pf {

class UIResponder;
class UIView;

class UINib {
public:
    // Makes the top-level views of the file; `owner` is the file's owner (may be null), which
    // the factory may fill with outlets.
    using Factory =
        std::function<std::vector<std::shared_ptr<UIView>>(const std::shared_ptr<UIResponder>& owner)>;

    // Registers `factory` as the nib `name` of `bundle` (the main bundle when null).
    static void registerNib(std::string name, Factory factory,
                            const std::shared_ptr<Bundle>& bundle = nullptr);

    // init(nibName:bundle:): the nib `name` as `policy` finds it between the host's main bundle
    // and `bundle`; none when neither holds it.
    static std::optional<UINib> named(std::string_view name, const std::shared_ptr<Bundle>& bundle = nullptr,
                                      LookupPolicy policy = LookupPolicy::hostFirst);

    // A nib made from a factory directly (not registered anywhere).
    UINib(std::string name, Factory factory);

    const std::string& name() const { return m_name; }
    // The views the factory makes, after awakeFromNib has run on all of them.
    std::vector<std::shared_ptr<UIView>> instantiate(
        const std::shared_ptr<UIResponder>& owner = nullptr) const;

private:
    std::string m_name;
    Factory m_factory;
};

}  // namespace pf
