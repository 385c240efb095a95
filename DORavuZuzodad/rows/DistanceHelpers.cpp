/*
 * Splits a distance by truncation, the metre part being what the whole kilometres leave.
 */
#include "DORavuZuzodad/rows/DistanceHelpers.hpp"

#include <cmath>

namespace nfb {

double km(double metres) {
    return std::trunc(metres / 1000);
}

double meterComponent(double metres) {
    return metres - 1000 * km(metres);
}

}  // namespace nfb
