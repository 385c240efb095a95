// An action named by a method: what a control, a gesture recogniser or a bar item calls on
// its target.
//
// Two selectors are the same action when their names are equal, whatever the class they
// were made from, so removing or replacing an action works by name. Performing a selector on
// an object of another class is a programming error. Plain value; main thread.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/NSObject.hpp"

namespace pf {

class Selector {
public:
    using Invoke = std::function<void(NSObject& target, NSObject& sender)>;
    using Accepts = std::function<bool(const NSObject& target)>;

    // A method without arguments.
    template <class T>
    Selector(std::string name, void (T::*method)())
        : m_name(std::move(name)),
          m_invoke([method, n = m_name](NSObject& target, NSObject&) { (cast<T>(target, n).*method)(); }),
          m_accepts(accepts<T>()) {}

    // A method that takes the sender (a control, a recogniser…).
    template <class T, class S>
    Selector(std::string name, void (T::*method)(S&))
        : m_name(std::move(name)),
          m_invoke([method, n = m_name](NSObject& target, NSObject& sender) {
              auto* typedSender = dynamic_cast<S*>(&sender);
              if (typedSender == nullptr) {
                  fatal("selector " + n + " sent by an object of the wrong class");
              }
              (cast<T>(target, n).*method)(*typedSender);
          }),
          m_accepts(accepts<T>()) {}

    // Any callable; `name` is its identity.
    Selector(std::string name, Invoke invoke)
        : m_name(std::move(name)),
          m_invoke(std::move(invoke)),
          m_accepts([](const NSObject&) { return true; }) {}

    const std::string& name() const { return m_name; }
    void perform(NSObject& target, NSObject& sender) const { m_invoke(target, sender); }
    // Whether `target` has this method (used to find the receiver of an action sent to no
    // target in particular).
    bool canPerform(const NSObject& target) const { return m_accepts(target); }

    friend bool operator==(const Selector& a, const Selector& b) { return a.m_name == b.m_name; }

private:
    template <class T>
    static T& cast(NSObject& target, const std::string& name) {
        auto* typed = dynamic_cast<T*>(&target);
        if (typed == nullptr) {
            fatal("unrecognized selector " + name + " sent to " + target.className());
        }
        return *typed;
    }

    template <class T>
    static Accepts accepts() {
        return [](const NSObject& target) { return dynamic_cast<const T*>(&target) != nullptr; };
    }

    std::string m_name;
    Invoke m_invoke;
    Accepts m_accepts;
};

}  // namespace pf

// PF_SELECTOR(MyCell, buttonTapped) names the method `buttonTapped` of `MyCell`.
#define PF_SELECTOR(Class, method) ::pf::Selector(#method, &Class::method)
