// The form's text field with a suggestion bar above the keyboard. Whenever its text changes
// and whenever it begins editing, it asks `predictionsHandler` for suggestions for its current
// text and shows up to `maxPredictions` of them in its bar (NFBPredictableAccessoryView), as
// flat items or keys (`predictionAppearence`). When the handler gives none but some text is
// typed, the typed text itself is the only suggestion; with no text and no suggestion the bar
// goes. A chosen suggestion goes to `onSelectHandler`, or, without one, becomes the text.
//
// The bar is loaded, and the field starts listening to its own text-change and begin-editing
// notifications, only when the field awakes from an interface file; awaking also queues one
// refresh for a later turn, so handlers set in the same turn are in place. A field made in
// code that never awakes has no bar and refreshes only when `predictionAppearence` is
// assigned. Every refresh ends by reloading the input views.
//
// The field owns its bar (the bar knows the field weakly) and its handlers. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/suggest/NFBPredictableAccessoryView.hpp"
#include "DORavuZuzodad/suggest/NFBPrediction.hpp"
#include "DORavuZuzodad/suggest/NFBPredictionBarField.hpp"
#include "DORavuZuzodad/text/NFBTextField.hpp"
#include "platform/runtime/ObservationToken.hpp"

class NFBPredictableTextField : public NFBTextField, public NFBPredictionBarField {
public:
    using Predictions = std::vector<std::shared_ptr<NFBPrediction>>;
    using PredictionsHandler =
        std::function<Predictions(const std::string& text, NFBPredictableTextField& field)>;
    using OnSelectHandler =
        std::function<void(const std::shared_ptr<NFBPrediction>&, NFBPredictableTextField& field)>;

    NFBPredictableTextField(Key key, const pf::Rect& frame) : NFBTextField(key, frame) {}
    ~NFBPredictableTextField() override;
    // init(frame:) and init(coder:): the field without its bar (see awakeFromNib).
    static std::shared_ptr<NFBPredictableTextField> make(const pf::Rect& frame = pf::Rect::zero());

    // The most suggestions the bar shows (3).
    long maxPredictions() const override { return m_maxPredictions; }
    void setMaxPredictions(long max) { m_maxPredictions = max; }
    // Whether the bar is the input accessory view; applied at once, without a reload.
    bool displayPredictions() const { return m_displayPredictions; }
    void setDisplayPredictions(bool display);
    // The look of the suggestions; every assignment refreshes at once.
    NFBPredictableTextFieldAppearence predictionAppearence() const override { return m_appearence; }
    void setPredictionAppearence(NFBPredictableTextFieldAppearence appearence);

    PredictionsHandler predictionsHandler;
    OnSelectHandler onSelectHandler;

    // predictions(_:) and onSelect(_:): store the handler, no refresh.
    void predictions(PredictionsHandler handler) { predictionsHandler = std::move(handler); }
    void onSelect(OnSelectHandler handler) { onSelectHandler = std::move(handler); }

    // The bar, once the field has awoken with the bar's file at hand.
    const std::shared_ptr<NFBPredictableAccessoryView>& predictableAccessoryView() const {
        return m_predictableAccessoryView;
    }

    // Turns autocorrection off, loads the bar, listens to the field's notifications and
    // queues one refresh.
    void awakeFromNib() override;

    // --- NFBPredictionBarField ---
    bool runOnSelectHandler(const std::shared_ptr<NFBPrediction>& prediction) override;
    void setFieldText(std::optional<std::string> text) override;

private:
    virtual std::shared_ptr<NFBPredictableAccessoryView> predictableAccessoryViewFrom();
    virtual void configureAccessoryView();
    virtual void observeForTextChange();
    // The refresh: asks the handler and rebuilds and installs the bar.
    virtual void textDidChange();

    std::shared_ptr<NFBPredictableTextField> self();

    long m_maxPredictions = 3;
    bool m_displayPredictions = true;
    NFBPredictableTextFieldAppearence m_appearence = NFBPredictableTextFieldAppearence::extensionStyle;
    std::shared_ptr<NFBPredictableAccessoryView> m_predictableAccessoryView;
    std::vector<pf::ObservationToken> m_observations;
};
