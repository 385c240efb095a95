// A text field that passes the focus on when return is pressed: to its next field when it
// has one, else to its chainable delegate, else nothing.
//
// Made with make() (its own return-key event needs the field's shared owner as target): the
// field then runs initSetup, which registers editingDidEndOnExit for the editing-did-end-on-
// exit event. The next field and the delegate are weak and read afresh at every press.
// Main thread.
#pragma once

#include <memory>

#include "platform/ui/core/UITextField.hpp"

class NKChainableTextField;

class NKChainableTextFieldDelegate {
public:
    virtual ~NKChainableTextFieldDelegate() = default;
    virtual void chainableTextFieldDidEndOnExit(NKChainableTextField& field) = 0;
};

class NKChainableTextField : public pf::UITextField {
protected:
    struct Key {
        explicit Key() = default;
    };

public:
    // Use make(); the key keeps the half-made field out of other hands.
    NKChainableTextField(Key, const pf::Rect& frame) : pf::UITextField(frame) {}
    static std::shared_ptr<NKChainableTextField> make(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<NKChainableTextField> nextField() const { return m_nextField.lock(); }
    void setNextField(const std::shared_ptr<NKChainableTextField>& field) { m_nextField = field; }
    std::shared_ptr<NKChainableTextFieldDelegate> chainableDelegate() const {
        return m_chainableDelegate.lock();
    }
    void setChainableDelegate(const std::shared_ptr<NKChainableTextFieldDelegate>& delegate) {
        m_chainableDelegate = delegate;
    }

    virtual void initSetup();
    virtual void editingDidEndOnExit(pf::NSObject& sender);

private:
    std::weak_ptr<NKChainableTextField> m_nextField;
    std::weak_ptr<NKChainableTextFieldDelegate> m_chainableDelegate;
};
