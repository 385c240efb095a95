// Which loading indicator an OVAnimatedImageView shows while it loads an image by URL: a
// centred activity indicator or a progress bar along the bottom edge, each in its colour, or
// none. Plain value.
#pragma once

#include <functional>
#include <optional>

#include "platform/gfx/UIColor.hpp"

class OVImageLoadingType {
public:
    enum class Kind { activityIndicator, progressIndicator, none };

    static OVImageLoadingType activityIndicator(pf::UIColor color) {
        return {Kind::activityIndicator, color};
    }
    static OVImageLoadingType progressIndicator(pf::UIColor color) {
        return {Kind::progressIndicator, color};
    }
    static OVImageLoadingType none() { return {Kind::none, std::nullopt}; }

    Kind kind() const { return m_kind; }
    // The indicator's colour; none for `none`.
    const std::optional<pf::UIColor>& color() const { return m_color; }

private:
    OVImageLoadingType(Kind kind, std::optional<pf::UIColor> color)
        : m_kind(kind), m_color(std::move(color)) {}
    Kind m_kind;
    std::optional<pf::UIColor> m_color;
};

// A tap action that the owner of an OVAnimatedImageView declares for it. Plain value.
class OVImageViewAction {
public:
    enum class Kind { customTap, openFullScreen, reloadWhenTapInError };

    static OVImageViewAction customTap(std::function<void()> actionBlock) {
        return {Kind::customTap, std::move(actionBlock)};
    }
    static OVImageViewAction openFullScreen() { return {Kind::openFullScreen, nullptr}; }
    static OVImageViewAction reloadWhenTapInError() { return {Kind::reloadWhenTapInError, nullptr}; }

    Kind kind() const { return m_kind; }
    // The block of a `customTap`; empty otherwise.
    const std::function<void()>& actionBlock() const { return m_actionBlock; }

private:
    OVImageViewAction(Kind kind, std::function<void()> block)
        : m_kind(kind), m_actionBlock(std::move(block)) {}
    Kind m_kind;
    std::function<void()> m_actionBlock;
};
