// How a duration is picked on wheels: hours (maxHours entries, 0 to maxHours − 1), minutes
// and seconds. A plain value.
#pragma once

#include <cstdint>

class DurationMode {
public:
    enum class Kind { hourMinuteSecond };

    static DurationMode hourMinuteSecond(std::int64_t maxHours) { return DurationMode(maxHours); }

    Kind kind() const { return Kind::hourMinuteSecond; }
    std::int64_t maxHours() const { return m_maxHours; }

    friend bool operator==(const DurationMode&, const DurationMode&) = default;

private:
    explicit DurationMode(std::int64_t maxHours) : m_maxHours(maxHours) {}
    std::int64_t m_maxHours;
};
