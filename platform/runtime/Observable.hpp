// A value whose changes can be observed (key-value observation of one property).
//
// observe() registers a handler called with (old, new) after each set(), in registration
// order; there is no call at registration. Every set() notifies, also when the value does
// not change. A handler removed during a notification is not called afterwards. The token
// ends the observation when destroyed; it may outlive the Observable. Owned by the object
// whose property it is; main thread.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/runtime/ObservationToken.hpp"

namespace pf {

template <class T>
class Observable {
public:
    using Handler = std::function<void(const T& oldValue, const T& newValue)>;

    Observable() : m_state(std::make_shared<State>()) {}
    explicit Observable(T value) : m_value(std::move(value)), m_state(std::make_shared<State>()) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    ~Observable() {
        for (auto& r : m_state->registrations) {
            r->active = false;
        }
    }

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }

    void set(T value) {
        T oldValue = std::exchange(m_value, std::move(value));
        const T newValue = m_value;
        auto targets = m_state->registrations;
        for (const auto& r : targets) {
            if (r->active) {
                r->handler(oldValue, newValue);
            }
        }
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    [[nodiscard]] ObservationToken observe(Handler handler) {
        auto r = std::make_shared<Reg>();
        r->state = m_state;
        r->handler = std::move(handler);
        m_state->registrations.push_back(r);
        return ObservationToken(std::weak_ptr<ObservationToken::Registration>(r));
    }

    std::size_t observerCount() const { return m_state->registrations.size(); }

private:
    struct Reg;
    struct State {
        std::vector<std::shared_ptr<Reg>> registrations;
    };
    struct Reg : ObservationToken::Registration {
        std::weak_ptr<State> state;
        Handler handler;
        bool active = true;
        void cancel() override {
            active = false;
            if (auto s = state.lock()) {
                auto& regs = s->registrations;
                for (auto it = regs.begin(); it != regs.end(); ++it) {
                    if (it->get() == this) {
                        regs.erase(it);
                        break;
                    }
                }
            }
        }
        bool isActive() const override { return active && !state.expired(); }
    };

    T m_value{};
    std::shared_ptr<State> m_state;
};

}  // namespace pf
