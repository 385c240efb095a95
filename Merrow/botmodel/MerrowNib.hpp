// The nib of the chat framework named `name`: the host application's when its main bundle
// holds a compiled nib of that name, else the framework's. Only the bundle is chosen here;
// the nib's contents (a factory registered in pf::ResourceRegistry under kind "nib") are
// made when it is instantiated. A nib found nowhere still names the framework's bundle, and
// instantiating it then finds nothing. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"

namespace ov {

class MerrowNibHandle {
public:
    MerrowNibHandle(std::shared_ptr<pf::Bundle> bundle, std::string name)
        : m_bundle(std::move(bundle)), m_name(std::move(name)) {}

    const std::shared_ptr<pf::Bundle>& bundle() const { return m_bundle; }
    const std::string& name() const { return m_name; }

    // The nib's registered contents as a T; none when the bundle has none of that name.
    template <class T>
    std::optional<T> contents() const {
        return pf::ResourceRegistry::shared()->get<T>(pf::kNibKind, m_bundle->name(), m_name);
    }

private:
    std::shared_ptr<pf::Bundle> m_bundle;
    std::string m_name;
};

MerrowNibHandle MerrowNib(std::string_view name);

}  // namespace ov
