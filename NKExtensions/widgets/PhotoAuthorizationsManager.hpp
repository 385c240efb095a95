// Camera and photo-library permission checks, and the alert that sends the user to the
// application's page of the system Settings.
//
// The checks report (granted, askedNow): askedNow is true only when this call showed the
// system prompt. The camera's answer always comes on a later main-loop turn; the photo
// library's comes on a later turn after a prompt, and at once, before the call returns, when
// the status was already decided. The operations are virtual so that a subclass can replace
// them; the Settings button calls openiOSSettings through the object. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class PhotoAuthorizationsManager : public pf::NSObject,
                                   public std::enable_shared_from_this<PhotoAuthorizationsManager> {
public:
    using Completion = std::function<void(bool granted, bool askedNow)>;

    PhotoAuthorizationsManager() = default;

    virtual void checkCameraAuthorization(Completion completion);
    virtual void checkPhotoLibraryAuthorization(Completion completion);
    // The Settings alert titled with the library's camera (photo-library) request text; not
    // shown without a controller.
    virtual void showCameraAuthorizationAlert(const std::shared_ptr<pf::UIViewController>& controller);
    virtual void showPhotoLibraryAuthorizationAlert(const std::shared_ptr<pf::UIViewController>& controller);
    // Opens the application's Settings page when it can be opened.
    virtual void openiOSSettings();

private:
    void showAuthorizationAlert(const std::string& text,
                                const std::shared_ptr<pf::UIViewController>& controller);
};
