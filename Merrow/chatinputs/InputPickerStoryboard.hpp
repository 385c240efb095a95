// The storyboard "InputPicker" of the framework's bundle, which holds the screens of the
// chat's inputs. Storyboards are code here: each input screen adds its own scene (and the nib
// of its root view) with addInputPickerScene() the first time it is asked for, and
// inputPickerController() instantiates a scene as UIStoryboard.controller does. The
// registrations live in the service context's resource registry. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace ov {

inline constexpr const char* kInputPickerStoryboardName = "InputPicker";

// Adds to "InputPicker" the scene `sceneId`, made by `make`, and registers `rootView` as the
// nib of the same name in the framework's bundle (the scene's controller loads its view from
// it), unless the storyboard already holds that scene. The other scenes stay.
void addInputPickerScene(const std::string& sceneId,
                         std::function<std::shared_ptr<pf::UIViewController>()> make,
                         pf::UIViewController::ControllerNib rootView);

// The scene `sceneId` of "InputPicker" in the framework's bundle, as a T; a missing scene or
// a scene of another class is a programming error.
template <class T>
std::shared_ptr<T> inputPickerController(const std::string& sceneId);

std::shared_ptr<pf::UIViewController> inputPickerSceneController(const std::string& sceneId);

// The root view shared by the scenes that stack send bars: a white view holding a vertical
// stack view pinned to its four edges, so that the view is as tall as its bars. Returns the
// root view and stores the stack in `stack`.
std::shared_ptr<pf::UIView> makeBarStackSceneView(std::shared_ptr<pf::UIStackView>& stack);

template <class T>
std::shared_ptr<T> inputPickerController(const std::string& sceneId) {
    auto controller = std::dynamic_pointer_cast<T>(inputPickerSceneController(sceneId));
    if (!controller) {
        pf::fatal("The scene \"" + sceneId +
                  "\" of the storyboard \"InputPicker\" is not of the expected class");
    }
    return controller;
}

}  // namespace ov
