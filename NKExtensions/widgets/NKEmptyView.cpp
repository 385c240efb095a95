#include "NKExtensions/widgets/NKEmptyView.hpp"

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "NKExtensions/widgets/NKWidgetResources.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

void showPlain(const std::weak_ptr<pf::UILabel>& outlet, const std::optional<std::string>& text) {
    auto label = outlet.lock();
    if (!label) {
        return;
    }
    if (!text) {
        label->setHidden(true);
        return;
    }
    label->setHidden(false);
    label->setText(*text);
}

void showAttributed(const std::weak_ptr<pf::UILabel>& outlet,
                    const std::optional<pf::AttributedString>& text) {
    auto label = outlet.lock();
    if (!label) {
        return;
    }
    if (!text) {
        label->setHidden(true);
        return;
    }
    label->setHidden(false);
    label->setAttributedText(*text);
}

std::shared_ptr<NKEmptyView> load(const std::string& name, const std::shared_ptr<pf::Bundle>& bundle,
                                  pf::LookupPolicy policy) {
    auto nib = pf::UINib::named(name, bundle, policy);
    if (!nib) {
        pf::fatal("NKEmptyView: no interface file \"" + name + "\"");
    }
    auto views = nib->instantiate();
    auto view = views.empty() ? nullptr : std::dynamic_pointer_cast<NKEmptyView>(views.front());
    if (!view) {
        pf::fatal("NKEmptyView: the first view of \"" + name + "\" is not an NKEmptyView");
    }
    return view;
}

}  // namespace

std::shared_ptr<NKEmptyView> NKEmptyView::view() {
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
        setActionTitle(std::nullopt);
        actionBlock = nullptr;
    }
}

void NKEmptyView::setProgressIndicator(bool on) {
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

void NKEmptyView::setActionTitle(std::optional<std::string> title) {
    m_actionTitle = std::move(title);
    auto control = button.lock();
    if (!control) {
        return;
    }
    if (!m_actionTitle) {
        control->setHidden(true);
        return;
    }
    control->setHidden(false);
    control->setTitle(*m_actionTitle, pf::UIControlState::normal);
}

void NKEmptyView::setTitleStr(std::optional<std::string> text) {
    m_titleStr = std::move(text);
    showPlain(titleLabel, m_titleStr);
}

void NKEmptyView::setTitleAttrStr(std::optional<pf::AttributedString> text) {
    m_titleAttrStr = std::move(text);
    showAttributed(titleLabel, m_titleAttrStr);
}

void NKEmptyView::setImage(std::optional<pf::UIImage> image) {
    m_image = std::move(image);
    auto icon = iconView.lock();
    if (!icon) {
        return;
    }
    if (!m_image) {
        icon->setHidden(true);
        return;
    }
    icon->setHidden(false);
    icon->setImage(*m_image);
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
