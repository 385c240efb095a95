// Whole kilometres and the metres beyond them, of a distance in metres; the distance row and
// the chat's distance keyboard split distances with them. Stateless; any thread.
#pragma once

namespace nfb {

// Double.km(): the whole kilometres, truncated toward zero (1999 gives 1, −1500 gives −1).
double km(double metres);
// Double.meterComponent(): metres − 1000 · km(metres) (1234.5 gives 234.5, −1500 gives −500).
double meterComponent(double metres);

}  // namespace nfb
