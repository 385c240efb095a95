// Small helpers the entries share to find their way around a screen.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/core/UIView.hpp"

namespace gallery {

// The first view of type T under `root` (depth first, `root` included) for which `match`
// holds; none when there is none.
template <class T>
std::shared_ptr<T> findView(const std::shared_ptr<pf::UIView>& root,
                            const std::function<bool(const T&)>& match = nullptr) {
    if (!root) {
        return nullptr;
    }
    if (auto view = std::dynamic_pointer_cast<T>(root); view && (!match || match(*view))) {
        return view;
    }
    for (const auto& child : root->subviews()) {
        if (auto found = findView<T>(child, match)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace gallery

#include "platform/ui/controllers/UIViewController.hpp"

namespace gallery {

// The first controller of type T among `root`, its children and what they present (depth
// first); none when there is none.
template <class T>
std::shared_ptr<T> findController(const std::shared_ptr<pf::UIViewController>& root) {
    if (!root) {
        return nullptr;
    }
    if (auto found = std::dynamic_pointer_cast<T>(root)) {
        return found;
    }
    for (const auto& child : root->children()) {
        if (auto found = findController<T>(child)) {
            return found;
        }
    }
    return findController<T>(root->presentedViewController());
}

}  // namespace gallery
