// Whether the photo input may use the camera or the photo library now, asking the user when
// the system has not asked yet, and the alert that sends the user to the application's page
// of the system settings.
//
// Each check answers (granted, just asked): granted when the status is authorized, just
// asked when the system prompted the user during this check. An answer after a prompt, and
// every camera answer, arrives on a later turn of the main loop; an already-determined
// photo-library answer arrives before the check returns. Texts come from the host's main
// bundle. No state: every call reads the system's status anew. Subclasses may override any
// operation; the alert's Settings action holds the manager weakly (a plain manager opens the
// settings when the one that made the alert is gone). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controllers/UIViewController.hpp"

class OVPhotoAuthorizationsManager : public std::enable_shared_from_this<OVPhotoAuthorizationsManager> {
public:
    using Completion = std::function<void(bool granted, bool justAsked)>;

    OVPhotoAuthorizationsManager() = default;
    virtual ~OVPhotoAuthorizationsManager() = default;

    virtual void checkCameraAuthorization(Completion completion);
    virtual void checkPhotoLibraryAuthorization(Completion completion);
    virtual void showCameraAuthorizationAlert(const std::shared_ptr<pf::UIViewController>& controller);
    virtual void showPhotoLibraryAuthorizationAlert(const std::shared_ptr<pf::UIViewController>& controller);
    virtual void openiOSSettings();

protected:
    // The settings alert titled `text`: "Settings" (opens the settings page) then "Cancel".
    virtual void showAuthorizationAlert(const std::string& text,
                                        const std::shared_ptr<pf::UIViewController>& controller);
};
