// A time zone by its IANA identifier ("UTC", "Europe/Paris"); the current one belongs to the
// service context. Unless set, it comes from TZ, else /etc/timezone, else the target of
// /etc/localtime, else "UTC". Calendar arithmetic on it lives in the values layer (ICU).
// Main thread.
#pragma once

#include <string>

namespace pf {

class TimeZone {
public:
    explicit TimeZone(std::string identifier);

    const std::string& identifier() const { return m_identifier; }
    friend bool operator==(const TimeZone&, const TimeZone&) = default;

    static TimeZone utc() { return TimeZone("UTC"); }
    static TimeZone current();
    static void setCurrent(TimeZone zone);

private:
    std::string m_identifier;
};

}  // namespace pf
