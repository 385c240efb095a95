// A push button: per-state title, title colour, image and background image, shown by a title
// label and an image view laid side by side (image first) in the middle of the content rect
// (the bounds less `contentEdgeInsets`).
//
// A state without a value of its own shows the normal state's. A system button's title takes
// the tint colour until a colour is set for the normal state; a custom button's is white. The
// tint starts from the appearance default for buttons. `isHighlighted` is observable: every
// assignment (touch tracking, drivers, code) notifies `highlightedObservable()` after the
// button has updated its content. The title label exists from the start; the image view is
// made on first use and sits below the title. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Observable.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIControl.hpp"

namespace pf {

class UIButton : public UIControl {
public:
    enum class ButtonType : int {
        custom = 0,
        system = 1,
        detailDisclosure = 2,
        infoLight = 3,
        infoDark = 4,
        contactAdd = 5,
        close = 7,
    };

    // init(type:) with a zero frame; init(frame:) makes a custom button.
    explicit UIButton(ButtonType type = ButtonType::custom, const Rect& frame = Rect::zero());
    explicit UIButton(const Rect& frame) : UIButton(ButtonType::custom, frame) {}

    ButtonType buttonType() const { return m_type; }

    void setTitle(std::optional<std::string> title, UIControlState state);
    std::optional<std::string> title(UIControlState state) const;
    void setTitleColor(std::optional<UIColor> color, UIControlState state);
    std::optional<UIColor> titleColor(UIControlState state) const;
    void setImage(std::optional<UIImage> image, UIControlState state);
    std::optional<UIImage> image(UIControlState state) const;
    void setBackgroundImage(std::optional<UIImage> image, UIControlState state);
    std::optional<UIImage> backgroundImage(UIControlState state) const;

    // The values for the current state.
    std::optional<std::string> currentTitle() const { return title(state()); }
    UIColor currentTitleColor() const;
    std::optional<UIImage> currentImage() const { return image(state()); }
    std::optional<UIImage> currentBackgroundImage() const { return backgroundImage(state()); }

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    // Made (and added) on first use.
    std::shared_ptr<UIImageView> imageView();
    // The image view when it exists, without making one.
    const std::shared_ptr<UIImageView>& existingImageView() const { return m_imageView; }

    const EdgeInsets& contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(const EdgeInsets& insets);

    Observable<bool>& highlightedObservable() { return m_highlightedObservable; }

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;
    void tintColorDidChange() override;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::optional<std::string> dumpText() const override { return currentTitle(); }

private:
    template <class T>
    using PerState = std::vector<std::pair<UIControlState, T>>;
    template <class T>
    static void store(PerState<T>& values, std::optional<T> value, UIControlState state);
    template <class T>
    static std::optional<T> lookUp(const PerState<T>& values, UIControlState state);

    void updateContent();
    void attachParts();
    Size titleSize() const;
    Size imageSize() const;

    ButtonType m_type;
    PerState<std::string> m_titles;
    PerState<UIColor> m_titleColors;
    PerState<UIImage> m_images;
    PerState<UIImage> m_backgroundImages;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIImageView> m_imageView;
    EdgeInsets m_contentEdgeInsets;
    Observable<bool> m_highlightedObservable{false};
};

}  // namespace pf
