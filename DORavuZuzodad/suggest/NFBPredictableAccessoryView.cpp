/*
 * Keeps a row of suggestion views in step with the list its field supplies, and sends a choice
 * back to that field. A rebuild empties the stack, then loads one view per suggestion, makes the
 * bar its delegate and fills in its label. When a view reports a choice through didSelect, the bar
 * reads the suggestion stored on that view, so no index into the list is kept. Rebuilding and
 * changing the spacing need the stack outlet connected.
 */
#include "DORavuZuzodad/suggest/NFBPredictableAccessoryView.hpp"

#include "DORavuZuzodad/suggest/NFBSuggestResources.hpp"
#include "platform/runtime/Error.hpp"

namespace {

// The result is null when the nib yields no view or one of another class; add() then skips that
// suggestion.
template <class View>
std::shared_ptr<View> newPredictionView(const char* nibName, const std::shared_ptr<pf::UIResponder>& owner) {
    return std::dynamic_pointer_cast<View>(nfb::firstViewOfSuggestNib(nibName, owner));
}

}  // namespace

NFBPredictableAccessoryView::NFBPredictableAccessoryView(const pf::Rect& frame, Style style)
    : pf::UIInputView(frame, style) {}

void NFBPredictableAccessoryView::setSpacing(pf::CGFloat spacing) {
    m_spacing = spacing;
    requireStack()->setSpacing(spacing);
}

void NFBPredictableAccessoryView::shouldUpdate(const Predictions& predictions) {
    removeAllPredictions();
    add(predictions);
}

void NFBPredictableAccessoryView::removeAllPredictions() {
    auto stack = requireStack();
    // The list is copied because the loop takes views out of the stack while it walks them.
    const auto arranged = stack->arrangedSubviews();
    for (const auto& view : arranged) {
        stack->removeArrangedSubview(view);
        // Leaving the arranged list does not take a view out of the hierarchy, so without this
        // step old suggestions would stay on screen.
        view->removeFromSuperview();
    }
}

void NFBPredictableAccessoryView::add(const Predictions& predictions) {
    auto stack = requireStack();
    long added = 0;
    for (const auto& prediction : predictions) {
        auto field = textField.lock();
        const long limit = field ? field->maxPredictions() : kDefaultMaxPredictions;
        // Counts views placed, not suggestions read, so a skipped one uses up no slot. With a
        // limit of 3 and five suggestions that all load, the fourth pass finds added at 3 and
        // stops.
        if (added >= limit) {
            break;
        }
        std::shared_ptr<NFBPredictionView> view;
        if (field) {
            switch (field->predictionAppearence()) {
                case NFBPredictableTextFieldAppearence::keyStyle:
                    view = newKeyPredicitonView();
                    break;
                case NFBPredictableTextFieldAppearence::extensionStyle:
                    if (auto flat = newExtensionPredicitonView()) {
                        // The first view placed has nothing to its left to be divided from, so
                        // added is still 0 and it gets no line.
                        flat->setShouldDrawSeparator(added > 0);
                        view = flat;
                    }
                    break;
            }
        }
        if (!view) {
            continue;
        }
        view->delegate = std::static_pointer_cast<NFBPredictableAccessoryView>(shared_from_this());
        // The view carries its own suggestion because didSelect reads it back from there, and
        // stops the program if it is null.
        view->prediction = prediction;
        auto label = view->textLabel.lock();
        if (!label) {
            pf::fatal("NFBPredictionView: textLabel is not connected");
        }
        label->setText(prediction ? prediction->string : std::nullopt);
        stack->addArrangedSubview(view);
        ++added;
    }
}

std::shared_ptr<NFBKeyPredictionView> NFBPredictableAccessoryView::newKeyPredicitonView() {
    return newPredictionView<NFBKeyPredictionView>(nfb::kNFBKeyPredictionViewNibName, shared_from_this());
}

std::shared_ptr<NFBExtensionPredictionView> NFBPredictableAccessoryView::newExtensionPredicitonView() {
    return newPredictionView<NFBExtensionPredictionView>(nfb::kNFBExtensionPredictionViewNibName,
                                                         shared_from_this());
}

void NFBPredictableAccessoryView::didSelect(NFBPredictionView& view) {
    auto field = textField.lock();
    if (!field) {
        return;
    }
    if (!view.prediction) {
        pf::fatal("NFBPredictableAccessoryView: the chosen suggestion view has no prediction");
    }
    // A copy: the handler may rebuild the bar, dropping the view.
    auto prediction = view.prediction;
    // False means the field has no selection handler; only then does the bar write the text
    // itself. With a handler, changing the text is left to that handler.
    if (!field->runOnSelectHandler(prediction)) {
        field->setFieldText(prediction->string);
    }
}

void NFBPredictableAccessoryView::awakeFromNib() {
    pf::UIInputView::awakeFromNib();
    setAllowsSelfSizing(true);
}

std::shared_ptr<pf::UIStackView> NFBPredictableAccessoryView::requireStack() const {
    auto stack = stackView.lock();
    if (!stack) {
        pf::fatal("NFBPredictableAccessoryView: stackView is not connected");
    }
    return stack;
}
