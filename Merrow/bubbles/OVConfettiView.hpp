// A shower of confetti over whatever lies below: a view, transparent to touches, whose
// startConfetti() adds an emitter layer along its top edge with one particle cell per colour of
// `colors`, every particle parameter scaled by `intensity`, and whose stopConfetti() stops the
// emission (particles already emitted live out their lifetime; nothing is removed). The fields
// are read only when a shower starts: changing them later leaves a running emitter as it is.
// The particles' random parts are seeded from the random source when a shower starts; the
// renderer draws them where they are at the clock's time.
//
// The view owns its emitter layer (through `emitter` and its own layer). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/core/CAEmitterCell.hpp"
#include "platform/ui/core/CAEmitterLayer.hpp"
#include "platform/ui/core/UIView.hpp"

class OVConfettiView : public pf::UIView {
public:
    // The particle shape: one of the framework's particle images, by name, or an image of the
    // caller's.
    class ConfettiType {
    public:
        enum class Kind { Confetti, Triangle, Star, Diamond, Image };

        static ConfettiType Confetti() { return ConfettiType(Kind::Confetti, std::nullopt); }
        static ConfettiType Triangle() { return ConfettiType(Kind::Triangle, std::nullopt); }
        static ConfettiType Star() { return ConfettiType(Kind::Star, std::nullopt); }
        static ConfettiType Diamond() { return ConfettiType(Kind::Diamond, std::nullopt); }
        static ConfettiType Image(pf::UIImage image) { return ConfettiType(Kind::Image, std::move(image)); }

        Kind kind() const { return m_kind; }
        // The caller's image of `Image`; none for the other kinds.
        const std::optional<pf::UIImage>& image() const { return m_image; }

        friend bool operator==(const ConfettiType&, const ConfettiType&) = default;

    private:
        ConfettiType(Kind kind, std::optional<pf::UIImage> image) : m_kind(kind), m_image(std::move(image)) {}
        Kind m_kind;
        std::optional<pf::UIImage> m_image;
    };

    // The five colours a new view starts with, in order.
    static std::vector<pf::UIColor> defaultColors();

    // Also the initialiser of views made from an interface file; both end with setup().
    explicit OVConfettiView(const pf::Rect& frame = pf::Rect::zero());

    // The emitter of the running or last shower; none before the first.
    std::shared_ptr<pf::CAEmitterLayer> emitter;
    // One particle cell per colour, in this order.
    std::optional<std::vector<pf::UIColor>> colors;
    // Scales every particle parameter (see confettiWithColor()).
    std::optional<float> intensity;
    std::optional<ConfettiType> type;

    // The default colours, intensity 0.5, the Confetti shape, inactive, and no user
    // interaction, so that touches reach what lies below.
    virtual void setup();
    // A new emitter along the top edge (a line as wide as the view, centred), with one cell per
    // colour, added to the view's layer; the view becomes active. Colours, intensity and type
    // must be set.
    virtual void startConfetti();
    // Sets the emitter's birth rate to 0 when there is one; the view becomes inactive.
    virtual void stopConfetti();
    // The framework's image "confetti", "triangle", "star" or "diamond" (the host application's
    // image of that name first), or the caller's image; none when no such image exists.
    virtual std::optional<pf::UIImage> imageForType(const ConfettiType& type) const;
    // A new particle cell of `color` scaled by `intensity` (products in single precision):
    // birth rate 6i per second, lifetime 14i s without range, velocity 350i ± 80i, emitted
    // downwards (longitude π) within π/4, spin 3.5i ± 4i, scale range i, scale speed -0.1i, the
    // type's image as contents (none when the image cannot be found), default scale.
    virtual pf::CAEmitterCell confettiWithColor(const pf::UIColor& color) const;
    // Whether a shower has been started and not stopped.
    virtual bool isActive() const;

private:
    std::optional<bool> m_active;
};
