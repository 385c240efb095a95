// A container whose background is a blur effect (dark or extra light; none for no effect).
// No blur is computed: the renderer lays a translucent veil of the effect's tone. Content goes
// into `contentView`, which fills the view. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/core/UIView.hpp"

namespace pf {

struct UIBlurEffect {
    enum class Style : int { extraLight = 0, light = 1, dark = 2 };
    Style style = Style::extraLight;

    friend bool operator==(const UIBlurEffect&, const UIBlurEffect&) = default;
};

class UIVisualEffectView : public UIView {
public:
    explicit UIVisualEffectView(std::optional<UIBlurEffect> effect = std::nullopt);

    const std::optional<UIBlurEffect>& effect() const { return m_effect; }
    void setEffect(std::optional<UIBlurEffect> effect);
    // Made on first use and added as the first subview, sized with the view.
    std::shared_ptr<UIView> contentView();

    void layoutSubviews() override;

private:
    void attachContentView();

    std::optional<UIBlurEffect> m_effect;
    std::shared_ptr<UIView> m_contentView;
};

}  // namespace pf
