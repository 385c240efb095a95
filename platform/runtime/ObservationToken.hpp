// Handle to one observation (a notification-centre registration, an Observable observer).
//
// Destroying the token ends the observation; so does invalidate(). The token holds its
// registration weakly: it may outlive the centre or the observed value, and then does
// nothing. Move-only. Used on the thread that registered it.
#pragma once

#include <memory>

namespace pf {

class ObservationToken {
public:
    // What a token points at; implemented by each observable thing.
    class Registration {
    public:
        virtual ~Registration() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };

    ObservationToken() = default;
    explicit ObservationToken(std::weak_ptr<Registration> registration)
        : m_registration(std::move(registration)) {}
    ObservationToken(ObservationToken&& other) noexcept = default;
    ObservationToken& operator=(ObservationToken&& other) noexcept {
        if (this != &other) {
            invalidate();
            m_registration = std::move(other.m_registration);
        }
        return *this;
    }
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;
    ~ObservationToken() { invalidate(); }

    void invalidate() {
        if (auto registration = m_registration.lock()) {
            registration->cancel();
        }
        m_registration.reset();
    }
    // True while the observation is in place.
    bool isActive() const {
        auto registration = m_registration.lock();
        return registration && registration->isActive();
    }

private:
    std::weak_ptr<Registration> m_registration;
};

}  // namespace pf
