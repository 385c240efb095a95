/*
 * Builds an empty-state view from a nib and fills it one optional value at a time. Both loaders
 * end in load and differ only in file name, bundle and lookup policy. The text, image and
 * button-title setters store their value first and then pass the stored copy to showOrHide, so a
 * getter is up to date even when its outlet is not connected. A tap takes the other direction:
 * buttonAction runs whatever block is stored at that moment.
 */
#include "NKExtensions/widgets/NKEmptyView.hpp"

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "NKExtensions/widgets/NKWidgetResources.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

// Hides the outlet's view when `value` is none; else shows it and hands it the value.
template <class View, class Value, class Apply>
void showOrHide(const std::weak_ptr<View>& outlet, const std::optional<Value>& value, Apply apply) {
    // The outlet is weak, so the locked pointer keeps the view alive until `apply` has returned.
    auto view = outlet.lock();
    if (!view) {
        return;
    }
    view->setHidden(!value);
    if (value) {
        apply(*view, *value);
    }
}

void showPlain(const std::weak_ptr<pf::UILabel>& outlet, const std::optional<std::string>& text) {
    showOrHide(outlet, text, [](pf::UILabel& label, const std::string& value) { label.setText(value); });
}

void showAttributed(const std::weak_ptr<pf::UILabel>& outlet,
                    const std::optional<pf::AttributedString>& text) {
    showOrHide(outlet, text,
               [](pf::UILabel& label, const pf::AttributedString& value) { label.setAttributedText(value); });
}

std::shared_ptr<NKEmptyView> load(const std::string& name, const std::shared_ptr<pf::Bundle>& bundle,
                                  pf::LookupPolicy policy) {
    auto nib = pf::UINib::named(name, bundle, policy);
    if (!nib) {
        pf::fatal("NKEmptyView: no interface file \"" + name + "\"");
    }
    auto views = nib->instantiate();
    // Calling front() on an empty vector is undefined, so an empty nib becomes null first. The
    // cast also gives null for a view of another class, and the one check below covers both cases.
    auto view = views.empty() ? nullptr : std::dynamic_pointer_cast<NKEmptyView>(views.front());
    if (!view) {
        pf::fatal("NKEmptyView: the first view of \"" + name + "\" is not an NKEmptyView");
    }
    return view;
}

}  // namespace

std::shared_ptr<NKEmptyView> NKEmptyView::view() {
    // Registration comes before load, because load treats a nib it cannot find as fatal.
    nk::registerWidgetResources();
    return load(nk::kNKEmptyViewNibName, nk::NKExtensionsBundle(), pf::LookupPolicy::libraryOnly);
}

std::shared_ptr<NKEmptyView> NKEmptyView::view(const std::string& nibName) {
    return load(nibName, nullptr, pf::LookupPolicy::hostOnly);
}

NKEmptyView::NKEmptyView(const pf::Rect& frame) : pf::UIView(frame) {}

NKEmptyView::~NKEmptyView() {
    if (auto spinner = activityView.lock()) {
        spinner->stopAnimating();
    }
}

void NKEmptyView::buttonAction(pf::NSObject&) {
    // Calling an empty std::function throws std::bad_function_call, so a tap with no block set has
    // to stop here.
    if (actionBlock) {
        actionBlock();
    }
}

void NKEmptyView::animateIcon() {
    if (auto icon = iconView.lock()) {
        nk::animateSpring(*icon, 0.5, 0.0);
    }
}

void NKEmptyView::setAction(std::optional<std::string> title, ActionBlock block) {
    if (title) {
        setActionTitle(std::move(title));
        actionBlock = std::move(block);
    } else {
        // A block passed without a title is dropped, and clearing the stored one releases whatever
        // it captured.
        setActionTitle(std::nullopt);
        actionBlock = nullptr;
    }
}

void NKEmptyView::setProgressIndicator(bool on) {
    // Stored before the outlet is checked, so progressIndicator() reports the requested state even
    // without a spinner.
    m_progressIndicator = on;
    auto spinner = activityView.lock();
    if (!spinner) {
        return;
    }
    if (on) {
        spinner->setHidden(false);
        spinner->startAnimating();
    } else {
        spinner->setHidden(true);
        spinner->stopAnimating();
    }
}

// Touches the title only: with none the button is hidden but actionBlock stays set, whereas
// setAction without a title clears both.
void NKEmptyView::setActionTitle(std::optional<std::string> title) {
    m_actionTitle = std::move(title);
    showOrHide(button, m_actionTitle, [](pf::UIButton& control, const std::string& value) {
        control.setTitle(value, pf::UIControlState::normal);
    });
}

void NKEmptyView::setTitleStr(std::optional<std::string> text) {
    m_titleStr = std::move(text);
    showPlain(titleLabel, m_titleStr);
}

// The plain text is not cleared. After setTitleStr("A") and then this with no value, the label is
// hidden while titleStr() still returns "A". The subtitle and additional pairs behave the same
// way.
void NKEmptyView::setTitleAttrStr(std::optional<pf::AttributedString> text) {
    m_titleAttrStr = std::move(text);
    showAttributed(titleLabel, m_titleAttrStr);
}

void NKEmptyView::setImage(std::optional<pf::UIImage> image) {
    m_image = std::move(image);
    showOrHide(iconView, m_image,
               [](pf::UIImageView& icon, const pf::UIImage& value) { icon.setImage(value); });
}

void NKEmptyView::setSubtitleStr(std::optional<std::string> text) {
    m_subtitleStr = std::move(text);
    showPlain(subtitleLabel, m_subtitleStr);
}

void NKEmptyView::setSubtitleAttrStr(std::optional<pf::AttributedString> text) {
    m_subtitleAttrStr = std::move(text);
    showAttributed(subtitleLabel, m_subtitleAttrStr);
}

void NKEmptyView::setAdditionnalStr(std::optional<std::string> text) {
    m_additionnalStr = std::move(text);
    showPlain(additionnalLabel, m_additionnalStr);
}

void NKEmptyView::setAdditionnalAttrStr(std::optional<pf::AttributedString> text) {
    m_additionnalAttrStr = std::move(text);
    showAttributed(additionnalLabel, m_additionnalAttrStr);
}
