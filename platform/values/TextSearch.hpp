// Case- and diacritic-insensitive search, the search of list filters and highlighted matches.
//
// Both texts are folded the same way, one code point at a time: canonical decomposition
// (NFD), nonspacing marks (Mn) dropped, then full lower case in the root locale. A match in
// the folded text is mapped back to the UTF-16 range of the original code points it came
// from, widened over the combining marks that follow it, so "Cafe" found in "cafe\u0301"
// covers the accent too. An empty needle, or one that folds to nothing, is never found.
//
// Stateless free functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

#include "platform/values/Range.hpp"

namespace pf::text {

// The folded form the search compares.
std::string foldedForSearch(std::string_view text);

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view needle);

// The UTF-16 range, in `text`, of the first match of `needle`; `Range::notFound()` when none.
Range rangeIgnoringCaseAndDiacritics(std::string_view text, std::string_view needle);

}  // namespace pf::text
