/*
 * Works out the system's time zone once and keeps the current zone in a slot of the service
 * context, so a reset of the context drops a zone that was set. Reads and writes copy or replace
 * it under the slot's mutex.
 */
#include "platform/runtime/TimeZone.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string zoneFromSystem() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        // ":Europe/Paris" gives "Europe/Paris"; an absolute path names a file, not a zone, so it
        // falls through to the next source.
        std::string value = tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
        if (!value.empty() && value[0] != '/') {
            return value;
        }
    }
    if (std::ifstream file("/etc/timezone"); file) {
        std::string line;
        std::getline(file, line);
        line = trimmed(line);
        if (!line.empty()) {
            return line;
        }
    }
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/etc/localtime", ec).string();
    if (!ec) {
        const std::string marker = "zoneinfo/";
        // A target of "/usr/share/zoneinfo/Europe/Paris" gives "Europe/Paris"; one that ends at
        // the marker leaves no name and falls through to UTC.
        if (auto at = target.find(marker); at != std::string::npos && at + marker.size() < target.size()) {
            return target.substr(at + marker.size());
        }
    }
    return "UTC";
}

struct TimeZoneSlot {
    std::mutex mutex;
    TimeZone current{zoneFromSystem()};
};

}  // namespace

TimeZone::TimeZone(std::string identifier) : m_identifier(std::move(identifier)) {
    if (m_identifier.empty()) {
        m_identifier = "UTC";
    }
}

TimeZone TimeZone::current() {
    auto s = ServiceContext::current().get<TimeZoneSlot>();
    std::lock_guard lock(s->mutex);
    return s->current;
}

void TimeZone::setCurrent(TimeZone zone) {
    auto s = ServiceContext::current().get<TimeZoneSlot>();
    std::lock_guard lock(s->mutex);
    s->current = std::move(zone);
}

}  // namespace pf
