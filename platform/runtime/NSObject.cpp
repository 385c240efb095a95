/*
 * Derives a class name from an object's runtime type by demangling it and cutting off the outer
 * namespaces.
 */
#include "platform/runtime/NSObject.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace pf {

NSObject::~NSObject() = default;

std::string NSObject::className() const {
    return unqualifiedTypeName(typeid(*this));
}

std::string unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence the `free` deleter; on failure the raw name is
    // used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
    // Drop the namespaces of the outermost name, leaving template arguments as they are.
    std::size_t cut = 0;
    int depth = 0;
    // Only `::` outside brackets moves the cut: "pf::Box<pf::Item>" gives "Box<pf::Item>".
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (depth == 0 && c == ':' && name[i + 1] == ':') {
            cut = i + 2;
            ++i;
        }
    }
    return name.substr(cut);
}

}  // namespace pf
