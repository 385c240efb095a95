/*
 * Drives the suggestion bar from the field's text. Awakening loads the bar, subscribes to the
 * field's notifications and queues a first refresh; from then on the notifications and a change of
 * look lead to textDidChange. That method asks the handler, decides whether the bar is installed,
 * refills it and reloads the input views. The bar calls back through runOnSelectHandler and
 * setFieldText when a suggestion is chosen.
 */
#include "DORavuZuzodad/suggest/NFBPredictableTextField.hpp"

#include "DORavuZuzodad/suggest/NFBSuggestResources.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/NotificationCenter.hpp"

NFBPredictableTextField::~NFBPredictableTextField() {
    m_observations.clear();
}

std::shared_ptr<NFBPredictableTextField> NFBPredictableTextField::make(const pf::Rect& frame) {
    return makeField<NFBPredictableTextField>(frame);
}

std::shared_ptr<NFBPredictableTextField> NFBPredictableTextField::self() {
    return std::static_pointer_cast<NFBPredictableTextField>(shared_from_this());
}

void NFBPredictableTextField::setDisplayPredictions(bool display) {
    // The choice is stored as well as applied, because a refresh installs the accessory view again
    // and would otherwise bring a hidden bar back.
    m_displayPredictions = display;
    setInputAccessoryView(display ? m_predictableAccessoryView : nullptr);
}

void NFBPredictableTextField::setPredictionAppearence(NFBPredictableTextFieldAppearence appearence) {
    m_appearence = appearence;
    textDidChange();
}

void NFBPredictableTextField::awakeFromNib() {
    NFBTextField::awakeFromNib();
    setAutocorrectionType(pf::UITextAutocorrectionType::no);
    configureAccessoryView();
    observeForTextChange();
    // The weak capture lets the field be destroyed before the queued turn comes; the refresh is
    // then dropped.
    pf::post([weak = std::weak_ptr<NFBPredictableTextField>(self())] {
        if (auto field = weak.lock()) {
            field->textDidChange();
        }
    });
}

std::shared_ptr<NFBPredictableAccessoryView> NFBPredictableTextField::predictableAccessoryViewFrom() {
    return nfb::loadPredictableAccessoryView(self());
}

void NFBPredictableTextField::configureAccessoryView() {
    // If the bar cannot be loaded the member stays null, and refreshes go on without filling a
    // row.
    if (auto bar = predictableAccessoryViewFrom()) {
        bar->textField = std::static_pointer_cast<NFBPredictionBarField>(self());
        m_predictableAccessoryView = bar;
    }
}

void NFBPredictableTextField::observeForTextChange() {
    // Only this field's own notifications refresh it.
    auto center = pf::NotificationCenter::defaultCenter();
    // The field owns the observations, so a strong capture here could keep the field alive through
    // its own callbacks.
    std::weak_ptr<NFBPredictableTextField> weak = self();
    auto refresh = [weak](const pf::Notification&) {
        if (auto field = weak.lock()) {
            field->textDidChange();
        }
    };
    for (const char* name :
         {pf::kUITextFieldTextDidChangeNotification, pf::kUITextFieldTextDidBeginEditingNotification}) {
        m_observations.push_back(center->addObserver(weak, name, pf::senderIdentity(this), refresh));
    }
}

void NFBPredictableTextField::textDidChange() {
    // Holds the field until the refresh ends, since the handler is host code and may release the
    // last other reference to it.
    auto keep = self();
    if (predictionsHandler) {
        const std::string current = text();
        // Called through a copy, so a handler that replaces predictionsHandler does not destroy
        // the function while it is running.
        auto handler = predictionsHandler;
        Predictions list = handler(current, *this);
        if (m_predictableAccessoryView) {
            auto stack = m_predictableAccessoryView->stackView.lock();
            if (!stack) {
                pf::fatal("NFBPredictableAccessoryView: stackView is not connected");
            }
            // Keys stand 6 points apart, while flat items touch and are divided by their
            // separators.
            stack->setSpacing(m_appearence == NFBPredictableTextFieldAppearence::keyStyle ? 6.0 : 0.0);
        }
        setInputAccessoryView(m_displayPredictions ? m_predictableAccessoryView : nullptr);
        // With "ab" typed and no suggestions the row shows "ab" itself. With no text either, the
        // bar installed just above is taken away again.
        if (list.empty()) {
            if (!current.empty()) {
                list.push_back(std::make_shared<NFBPrediction>(current));
            } else {
                setInputAccessoryView(nullptr);
            }
        }
        if (m_predictableAccessoryView) {
            // Runs for an empty list too, which clears out the views of the previous refresh.
            m_predictableAccessoryView->shouldUpdate(list);
        }
    } else {
        setInputAccessoryView(nullptr);
    }
    reloadInputViews();
}

bool NFBPredictableTextField::runOnSelectHandler(const std::shared_ptr<NFBPrediction>& prediction) {
    if (!onSelectHandler) {
        return false;
    }
    auto handler = onSelectHandler;
    handler(prediction, *this);
    return true;
}

void NFBPredictableTextField::setFieldText(std::optional<std::string> newText) {
    setText(std::move(newText));
}
