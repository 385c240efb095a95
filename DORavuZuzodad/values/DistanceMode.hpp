// How a distance in metres is picked on wheels: a kilometre wheel of `maxKm` entries beside a
// metre wheel in steps of `stepMeter`, or one metre wheel below `maxMeter` in steps of
// `stepMeter`. A plain value.
//
// The form builder's distance row and the chat's distance input (through its input
// descriptions) both take it.
#pragma once

#include <cstdint>

class DistanceMode {
public:
    enum class Kind { kmMeter, meter };

    static DistanceMode kmMeter(std::int64_t maxKm, std::int64_t stepMeter) {
        return {Kind::kmMeter, maxKm, stepMeter};
    }
    static DistanceMode meter(std::int64_t maxMeter, std::int64_t stepMeter) {
        return {Kind::meter, maxMeter, stepMeter};
    }

    Kind kind() const { return m_kind; }
    // maxKm of kmMeter, maxMeter of meter.
    std::int64_t max() const { return m_max; }
    std::int64_t stepMeter() const { return m_stepMeter; }

    friend bool operator==(const DistanceMode&, const DistanceMode&) = default;

private:
    DistanceMode(Kind kind, std::int64_t max, std::int64_t step)
        : m_kind(kind), m_max(max), m_stepMeter(step) {}
    Kind m_kind;
    std::int64_t m_max;
    std::int64_t m_stepMeter;
};
