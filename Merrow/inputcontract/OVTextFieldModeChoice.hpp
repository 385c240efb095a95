// Which text traits the typed-text keyboard gives its field, named by the form builder's
// text-mode factory that makes them, with the `withContent` flag passed to the factories that
// take one (the field then declares its content type: given name, e-mail…).
//
// `decimalPad` is the plain mode with the decimal-pad keyboard. The factory that builds the
// text keyboard (InputObjectFactory) turns the choice into the form builder's mode. A plain
// value.
#pragma once

class OVTextFieldModeChoice {
public:
    enum class Factory { standardText, givenName, familyName, email, password, phone, decimalPad };

    static OVTextFieldModeChoice standardText() { return {Factory::standardText, false}; }
    static OVTextFieldModeChoice givenName(bool withContent) { return {Factory::givenName, withContent}; }
    static OVTextFieldModeChoice familyName(bool withContent) { return {Factory::familyName, withContent}; }
    static OVTextFieldModeChoice email(bool withContent) { return {Factory::email, withContent}; }
    static OVTextFieldModeChoice password(bool withContent) { return {Factory::password, withContent}; }
    static OVTextFieldModeChoice phone(bool withContent) { return {Factory::phone, withContent}; }
    static OVTextFieldModeChoice decimalPad() { return {Factory::decimalPad, false}; }

    Factory factory() const { return m_factory; }
    bool withContent() const { return m_withContent; }

    friend bool operator==(const OVTextFieldModeChoice&, const OVTextFieldModeChoice&) = default;

private:
    OVTextFieldModeChoice(Factory factory, bool withContent)
        : m_factory(factory), m_withContent(withContent) {}
    Factory m_factory;
    bool m_withContent;
};
