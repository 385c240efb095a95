// One suggestion of a suggestion text field: the text shown (and written into the field when
// it is chosen without a selection handler) and an opaque payload of the host's, handed back
// untouched. Shared between the code that made it and the suggestion view that shows it.
// Main thread.
#pragma once

#include <any>
#include <optional>
#include <string>

#include "platform/runtime/NSObject.hpp"

class NFBPrediction : public pf::NSObject {
public:
    // init(string:context:).
    explicit NFBPrediction(std::optional<std::string> string = std::nullopt, std::any context = {});

    std::optional<std::string> string;
    // The host's payload; the bar never reads it.
    std::any context;
};
