// What a suggestion bar reads from and writes to the text field it serves: the most
// suggestions to show, their look, the field's selection handler and its text. The
// suggestion text field implements it; the bar knows its field through it, weakly (the field
// owns its bar). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/suggest/NFBPredictableTextFieldAppearence.hpp"

class NFBPrediction;

class NFBPredictionBarField {
public:
    virtual ~NFBPredictionBarField() = default;

    // The most suggestions the bar shows; read at every rebuild.
    virtual long maxPredictions() const = 0;
    // The look of the suggestion views; read at every rebuild.
    virtual NFBPredictableTextFieldAppearence predictionAppearence() const = 0;
    // Runs the field's selection handler with `prediction` and the field and answers true;
    // answers false, doing nothing, when the field has no selection handler.
    virtual bool runOnSelectHandler(const std::shared_ptr<NFBPrediction>& prediction) = 0;
    // Sets the field's text as a plain assignment: no editing event, no notification.
    virtual void setFieldText(std::optional<std::string> text) = 0;
};
