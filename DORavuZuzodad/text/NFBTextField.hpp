// The form builder's single-line text field, base of the number, phone and suggestion fields.
//
// The field is always its own platform delegate. What callers assign through `setDelegate` is
// a second delegate, held weakly, that `delegate()` gives back; the field forwards it the seven
// calls it receives (should-change, should-begin, did-begin, should-end, did-end, should-clear,
// should-return) with the same arguments and takes its answer, or answers yes when that
// delegate is gone or does not implement the question.
//
// Owning the delegate slot lets the field see every edit. A change allowed into the empty field
// at position 0 (a first typed character, a paste or an autofill) marks the edit; the editing-
// changed event that follows trims the text of spaces and tabs at both ends and, while
// `goToNextFieldAfterAutocomplete` holds, hands the trimmed text to
// nfb::triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser, which asks the
// forwarded delegate to return 0.1 s later when the field declares a content type and the text
// is longer than two characters, so that chained fields move on as after a return press.
//
// Made with make() (in code or by an interface file): the field is built, then `setup()` runs,
// since making itself the platform delegate and the target of its own editing-changed event
// needs the field's shared owner. Subclasses build through makeField and extend setup(),
// textDidChanged() and the change filter, calling these. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextFieldDelegate.hpp"

class NFBTextField : public pf::UITextField, public pf::UITextFieldDelegate {
protected:
    struct Key {
        explicit Key() = default;
    };

    // Makes a field of class T (constructed with the key and `args`), then runs its setup().
    template <class T, class... Args>
    static std::shared_ptr<T> makeField(Args&&... args) {
        auto field = std::make_shared<T>(Key{}, std::forward<Args>(args)...);
        field->setup();
        return field;
    }

public:
    // Use make(); the key keeps the half-made field out of other hands.
    NFBTextField(Key, const pf::Rect& frame);
    // init(frame:) and init(coder:).
    static std::shared_ptr<NFBTextField> make(const pf::Rect& frame = pf::Rect::zero());

    // After an autofill or a paste into the empty field, ask for the return (see above).
    bool goToNextFieldAfterAutocomplete = true;
    // Set by an allowed insertion into the empty field at position 0; cleared by the next
    // textDidChanged().
    bool autocompleteFeatureHasBeenDetected = false;

    // Makes the field its own platform delegate (bypassing the override below) and the target
    // of its editing-changed event with textDidChanged.
    virtual void setup();
    // The editing-changed handler: trims a detected first insertion and may ask for the return.
    virtual void textDidChanged();

    // The forwarded delegate: reading gives what was assigned (not the field), assigning never
    // changes the platform delegate, which stays the field.
    std::shared_ptr<pf::UITextFieldDelegate> delegate() const override { return m_nkdelegate.lock(); }
    void setDelegate(const std::shared_ptr<pf::UITextFieldDelegate>& delegate) override {
        m_nkdelegate = delegate;
    }

    // --- the platform delegate's calls, forwarded ---
    std::optional<bool> textField(pf::UITextField& field, pf::Range range,
                                  const std::string& replacement) override;
    std::optional<bool> textFieldShouldBeginEditing(pf::UITextField& field) override;
    void textFieldDidBeginEditing(pf::UITextField& field) override;
    std::optional<bool> textFieldShouldEndEditing(pf::UITextField& field) override;
    void textFieldDidEndEditing(pf::UITextField& field) override;
    std::optional<bool> textFieldShouldClear(pf::UITextField& field) override;
    std::optional<bool> textFieldShouldReturn(pf::UITextField& field) override;

private:
    std::weak_ptr<pf::UITextFieldDelegate> m_nkdelegate;
};
