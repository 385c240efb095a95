// The suggestion bar: the input accessory view of a suggestion text field, showing up to the
// field's `maxPredictions` suggestions as a row of suggestion views in `stackView`, in list
// order, of the kind the field's look chooses (keys, or flat items with a separator on every
// item but the first). A suggestion the user chooses goes to the field's selection handler,
// or, without one, becomes the field's text. The field decides when the row is rebuilt.
//
// The field owns its bar and is known here weakly (`textField`, set once by the field); the
// bar owns its suggestion views through the stack and is their delegate. Every rebuild makes
// fresh views from the form builder's own files "NFBKeyPredictionView" and
// "NFBExtensionPredictionView" (never the host's). A bar without a field shows nothing. The
// bar itself comes from the file "NFBPredictableAccessoryView" (see
// nfb::loadPredictableAccessoryView). Main thread.
#pragma once

#include <memory>
#include <vector>

#include "DORavuZuzodad/suggest/NFBExtensionPredictionView.hpp"
#include "DORavuZuzodad/suggest/NFBKeyPredictionView.hpp"
#include "DORavuZuzodad/suggest/NFBPrediction.hpp"
#include "DORavuZuzodad/suggest/NFBPredictionBarField.hpp"
#include "DORavuZuzodad/suggest/NFBPredictionViewDelegate.hpp"
#include "platform/ui/controls/UIInputView.hpp"
#include "platform/ui/core/UIStackView.hpp"

class NFBPredictableAccessoryView : public pf::UIInputView, public NFBPredictionViewDelegate {
public:
    using Predictions = std::vector<std::shared_ptr<NFBPrediction>>;

    // The most suggestions shown by a bar that has no field (which shows none, having no look).
    static constexpr long kDefaultMaxPredictions = 3;

    // init(frame:inputViewStyle:).
    explicit NFBPredictableAccessoryView(const pf::Rect& frame = pf::Rect::zero(),
                                         Style style = Style::keyboard);

    // --- outlet ---
    std::weak_ptr<pf::UIStackView> stackView;

    // The field the bar serves.
    std::weak_ptr<NFBPredictionBarField> textField;

    // The spacing last assigned here (8 until then). Assigning copies it to the stack at once;
    // the field's refresh sets the stack's spacing directly, so it lasts until then.
    pf::CGFloat spacing() const { return m_spacing; }
    void setSpacing(pf::CGFloat spacing);

    // shouldUpdate(with:): empties the row (what the file put there too) and fills it again.
    virtual void shouldUpdate(const Predictions& predictions);

    // A suggestion view was chosen: the field's selection handler runs with its suggestion,
    // else the suggestion's string becomes the field's text. Nothing without a field.
    void didSelect(NFBPredictionView& view) override;

    void awakeFromNib() override;

private:
    virtual void removeAllPredictions();
    virtual void add(const Predictions& predictions);
    // A new suggestion view of its class from its file, or none.
    virtual std::shared_ptr<NFBKeyPredictionView> newKeyPredicitonView();
    virtual std::shared_ptr<NFBExtensionPredictionView> newExtensionPredicitonView();

    std::shared_ptr<pf::UIStackView> requireStack() const;

    pf::CGFloat m_spacing = 8.0;
};
