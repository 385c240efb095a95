// The device and user settings the framework reads, in one place.
//
// The settings themselves have their own classes (Clock, Locale, TimeZone, PlatformInfo,
// ContentSizeCategory); this header gathers them and adds the installation identifier: a
// UUID made once (libuuid) and kept in the sandbox as Library/installation-id, standing for
// the platform's per-vendor device identifier. A provider can replace it (a test, or a host
// that has an identifier of its own); a provider may give none, as the platform may.
// Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Clock.hpp"
#include "platform/runtime/ContentSizeCategory.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/TimeZone.hpp"

namespace pf {

class Environment {
public:
    using IdProvider = std::function<std::optional<std::string>()>;

    // The 36-character upper-case UUID of this installation; none when it cannot be read or
    // made (callers then show "??").
    static std::optional<std::string> installationId();
    // Replaces where the identifier comes from, for the current service context; an empty
    // function goes back to the sandbox file.
    static void setInstallationIdProvider(IdProvider provider);
};

}  // namespace pf
