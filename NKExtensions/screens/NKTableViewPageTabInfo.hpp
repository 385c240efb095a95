// A page or tab described as data: a title and the controller shown for it (held strongly).
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/NSObject.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class NKTableViewPageTabInfo : public pf::NSObject {
public:
    NKTableViewPageTabInfo() = default;
    NKTableViewPageTabInfo(std::string title, std::shared_ptr<pf::UIViewController> controller)
        : title(std::move(title)), controller(std::move(controller)) {}

    std::optional<std::string> title;
    std::shared_ptr<pf::UIViewController> controller;
};
