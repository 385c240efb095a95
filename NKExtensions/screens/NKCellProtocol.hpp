// The face shared by the framework's base cells (NKTableViewCell, NKCollectionViewCell): the
// optional title, subtitle and image outlets and the controller that owns the list. Main
// thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"

class NKCellProtocol {
public:
    virtual ~NKCellProtocol() = default;

    virtual std::shared_ptr<pf::UILabel> nkTitleLabel() const = 0;
    virtual void setNkTitleLabel(std::shared_ptr<pf::UILabel> label) = 0;
    virtual std::shared_ptr<pf::UILabel> nkSubTitleLabel() const = 0;
    virtual void setNkSubTitleLabel(std::shared_ptr<pf::UILabel> label) = 0;
    virtual std::shared_ptr<pf::UIImageView> nkImageView() const = 0;
    virtual void setNkImageView(std::shared_ptr<pf::UIImageView> imageView) = 0;
    virtual std::shared_ptr<pf::UIViewController> parentController() const = 0;
    virtual void setParentController(const std::shared_ptr<pf::UIViewController>& controller) = 0;
};

// Adopted by a list's controller that decides whether its collection cells play their appear
// animation when they are set up.
class NKCollectionViewCellProtocol {
public:
    virtual ~NKCollectionViewCellProtocol() = default;
    virtual bool shouldAnimateCell() = 0;
};
