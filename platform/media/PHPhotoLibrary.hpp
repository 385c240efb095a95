// The photo-library permission (the system's SystemPermissions, kind photoLibrary).
// `requestAuthorization` reports the new status on the system queue, never on the main loop
// and never inside the call. Static functions; any thread.
#pragma once

#include <functional>

namespace pf {

enum class PHAuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

class PHPhotoLibrary {
public:
    static PHAuthorizationStatus authorizationStatus();
    static void requestAuthorization(std::function<void(PHAuthorizationStatus)> handler);
};

}  // namespace pf
