// The process-wide holder of the installed chat theme.
//
// The entry point installs a theme before it creates a conversation screen; chat views read
// it when they load or configure themselves. Lives in the service context; main thread.
#pragma once

#include <memory>

#include "Merrow/theme/OVAppearance.hpp"

class OVAppearanceManager {
public:
    static std::shared_ptr<OVAppearanceManager> shared();

    std::shared_ptr<OVAppearance> appearance;
};
