// Root class of the platform's and the framework's objects that report their class name.
//
// The name is used by lines such as "<Class> deallocated." and by debug dumps. The default is
// the unqualified name of the object's dynamic type (no namespace), so a subclass reports its
// own name without overriding anything. Plain data; no thread affinity.
#pragma once

#include <string>
#include <typeinfo>

namespace pf {

class NSObject {
public:
    NSObject() = default;
    NSObject(const NSObject&) = default;
    NSObject& operator=(const NSObject&) = default;
    virtual ~NSObject();

    virtual std::string className() const;
};

// The unqualified, demangled name of a type: "pf::UIView" gives "UIView".
std::string unqualifiedTypeName(const std::type_info& type);

}  // namespace pf
