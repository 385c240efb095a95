// Told when the user chooses a suggestion view (a touch that ends inside it). The suggestion
// bar adopts it; a view holds its delegate weakly. Main thread.
#pragma once

class NFBPredictionView;

class NFBPredictionViewDelegate {
public:
    virtual ~NFBPredictionViewDelegate() = default;

    // didSelect(view:).
    virtual void didSelect(NFBPredictionView& view) = 0;
};
