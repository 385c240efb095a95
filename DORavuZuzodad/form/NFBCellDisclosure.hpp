// The accessory of a row's cell: a custom image (a tappable button running the action block
// when there is one, else a plain image), nothing, or one of the platform's accessories. A
// plain value; the image is a shared handle and the block is copied with it.
#pragma once

#include <functional>
#include <optional>

#include "platform/gfx/UIImage.hpp"

class NFBCellDisclosure {
public:
    enum class Kind { custom, none, disclosureIndicator, detailDisclosureButton, checkmark, detailButton };
    using ActionBlock = std::function<void()>;

    static NFBCellDisclosure custom(pf::UIImage image, ActionBlock actionBlock = nullptr) {
        NFBCellDisclosure disclosure(Kind::custom);
        disclosure.m_image = std::move(image);
        disclosure.m_actionBlock = std::move(actionBlock);
        return disclosure;
    }
    static NFBCellDisclosure none() { return NFBCellDisclosure(Kind::none); }
    static NFBCellDisclosure disclosureIndicator() { return NFBCellDisclosure(Kind::disclosureIndicator); }
    static NFBCellDisclosure detailDisclosureButton() {
        return NFBCellDisclosure(Kind::detailDisclosureButton);
    }
    static NFBCellDisclosure checkmark() { return NFBCellDisclosure(Kind::checkmark); }
    static NFBCellDisclosure detailButton() { return NFBCellDisclosure(Kind::detailButton); }

    Kind kind() const { return m_kind; }
    // The image of the custom case (none for the others).
    const std::optional<pf::UIImage>& image() const { return m_image; }
    // The action of the custom case; empty when the image is not tappable.
    const ActionBlock& actionBlock() const { return m_actionBlock; }

private:
    explicit NFBCellDisclosure(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::optional<pf::UIImage> m_image;
    ActionBlock m_actionBlock;
};
