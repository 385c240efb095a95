/*
 * Runs a particle shower on a view of its own. The constructor calls setup for the defaults;
 * callers may then change colours, intensity or type before startConfetti, which turns them into
 * cells through confettiWithColor and imageForType and adds a fresh emitter to the view's layer.
 * stopConfetti works on the emitter stored by the last start, and isActive reports the flag that
 * both calls set.
 */
#include "Merrow/bubbles/OVConfettiView.hpp"

#include <numbers>

#include "Merrow/botmodel/MerrowBundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/ui/core/CALayer.hpp"

std::vector<pf::UIColor> OVConfettiView::defaultColors() {
    return {
        pf::UIColor{0.95, 0.4, 0.27, 1.0},  pf::UIColor{1.0, 0.78, 0.36, 1.0},
        pf::UIColor{0.48, 0.78, 0.64, 1.0}, pf::UIColor{0.3, 0.76, 0.85, 1.0},
        pf::UIColor{0.58, 0.39, 0.55, 1.0},
    };
}

OVConfettiView::OVConfettiView(const pf::Rect& frame) : pf::UIView(frame) {
    // Not virtual here: the view is not complete yet, so a subclass's setup() is not reached.
    OVConfettiView::setup();
}

void OVConfettiView::setup() {
    colors = defaultColors();
    intensity = 0.5f;
    type = ConfettiType::Confetti();
    m_active = false;
    setUserInteractionEnabled(false);
}

void OVConfettiView::startConfetti() {
    // The three settings are public optionals that a caller can clear, and the code below
    // dereferences them on the strength of this check.
    if (!colors || !intensity || !type) {
        pf::fatal("OVConfettiView: colours, intensity and type must be set before a shower starts");
    }
    emitter = std::make_shared<pf::CAEmitterLayer>();
    // The line takes the frame's width at this moment, so the view needs its final size before a
    // shower starts. A view 320 wide gives a line centred at x = 160.
    const pf::CGFloat width = frame().size.width;
    emitter->emitterPosition = pf::Point{width / 2, 0};
    emitter->emitterShape = pf::CAEmitterLayerShape::line;
    emitter->emitterSize = pf::Size{width, 1};
    std::vector<pf::CAEmitterCell> cells;
    cells.reserve(colors->size());
    for (const auto& color : *colors) {
        cells.push_back(confettiWithColor(color));
    }
    emitter->emitterCells = std::move(cells);
    emitter->seed = pf::RandomSource::current()->next32();
    layer()->addSublayer(emitter);
    m_active = true;
}

void OVConfettiView::stopConfetti() {
    // A second stop finds the rate at 0 and leaves the end time of the first in place.
    if (emitter && emitter->birthRate > 0) {
        emitter->birthRate = 0;
        emitter->emissionEndTime = pf::CACurrentMediaTime();
    }
    m_active = false;
}

std::optional<pf::UIImage> OVConfettiView::imageForType(const ConfettiType& confettiType) const {
    switch (confettiType.kind()) {
        case ConfettiType::Kind::Confetti:
            return ov::MerrowImage("confetti");
        case ConfettiType::Kind::Triangle:
            return ov::MerrowImage("triangle");
        case ConfettiType::Kind::Star:
            return ov::MerrowImage("star");
        case ConfettiType::Kind::Diamond:
            return ov::MerrowImage("diamond");
        case ConfettiType::Kind::Image:
            return confettiType.image();
    }
    return std::nullopt;
}

pf::CAEmitterCell OVConfettiView::confettiWithColor(const pf::UIColor& color) const {
    if (!intensity || !type) {
        pf::fatal("OVConfettiView: intensity and type must be set to make a particle cell");
    }
    // At the default 0.5 a cell emits 3 particles a second, which live 7 seconds and move at 175 ±
    // 40, so five colours make 15 a second together. The scale speed of -0.05 takes 0.35 off a
    // particle's scale over its lifetime.
    const float i = *intensity;
    pf::CAEmitterCell cell;
    cell.birthRate = 6.0f * i;
    cell.lifetime = 14.0f * i;
    cell.lifetimeRange = 0;
    cell.color = color.cgColor();
    cell.velocity = static_cast<double>(350.0f * i);
    cell.velocityRange = static_cast<double>(80.0f * i);
    cell.emissionLongitude = std::numbers::pi;
    cell.emissionRange = std::numbers::pi / 4;
    cell.spin = static_cast<double>(3.5f * i);
    cell.spinRange = static_cast<double>(4.0f * i);
    cell.scaleRange = static_cast<double>(i);
    cell.scaleSpeed = static_cast<double>(-0.1f * i);
    cell.contents = imageForType(*type);
    return cell;
}

bool OVConfettiView::isActive() const {
    return m_active.value_or(false);
}
