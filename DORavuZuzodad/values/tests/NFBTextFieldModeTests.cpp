#include <gtest/gtest.h>

#include <functional>

#include "DORavuZuzodad/values/NFBTextFieldMode.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

using Cap = pf::UITextAutocapitalizationType;
using Correction = pf::UITextAutocorrectionType;
using Spelling = pf::UITextSpellCheckingType;
using Keyboard = pf::UIKeyboardType;
using Factory = std::function<std::shared_ptr<NFBTextFieldMode>(bool withContent)>;

// What a factory sets, and the content type it declares from which system on.
struct FactoryCase {
    const char* name;
    Factory make;
    Cap capitalisation;
    Correction correction;
    Spelling spelling;
    Keyboard keyboard;
    bool secure;
    std::optional<std::string> contentType;
    int contentSinceOs;
};

const FactoryCase kFactories[] = {
    {"standardText", [](bool) { return NFBTextFieldMode::standardText(); }, Cap::sentences,
     Correction::default_, Spelling::default_, Keyboard::default_, false, std::nullopt, 0},
    {"email", NFBTextFieldMode::email, Cap::none, Correction::no, Spelling::no, Keyboard::emailAddress, false,
     "emailAddress", 10},
    {"password", NFBTextFieldMode::password, Cap::none, Correction::no, Spelling::no, Keyboard::default_,
     true, "password", 11},
    {"familyName", NFBTextFieldMode::familyName, Cap::words, Correction::no, Spelling::no,
     Keyboard::asciiCapable, false, "familyName", 10},
    {"givenName", NFBTextFieldMode::givenName, Cap::words, Correction::no, Spelling::no,
     Keyboard::asciiCapable, false, "givenName", 10},
    {"phone", NFBTextFieldMode::phone, Cap::none, Correction::no, Spelling::no, Keyboard::phonePad, false,
     "telephoneNumber", 10},
};

class NFBTextFieldModeTest : public pf::test::VirtualClockTest {};

TEST_F(NFBTextFieldModeTest, plainModeHasThePlainTraits) {
    NFBTextFieldMode mode;
    EXPECT_EQ(mode.autocapitalizationType, Cap::sentences);
    EXPECT_EQ(mode.autocorrectionType, Correction::default_);
    EXPECT_EQ(mode.spellCheckingType, Spelling::default_);
    EXPECT_EQ(mode.keyboardType, Keyboard::default_);
    EXPECT_TRUE(mode.automaticReturnKeyManagement);
    EXPECT_EQ(mode.returnKeyType, pf::UIReturnKeyType::default_);
    EXPECT_FALSE(mode.isSecureTextEntry);
    EXPECT_EQ(mode.clearButtonMode, pf::UITextFieldViewMode::whileEditing);
    EXPECT_FALSE(mode.textContentType);
    EXPECT_EQ(mode.textInputTraits(), pf::TextInputTraits{});
}

TEST_F(NFBTextFieldModeTest, eachFactoryGivesItsTraitsOnEverySystemWithAndWithoutContent) {
    for (int os : {9, 10, 11, 13}) {
        pf::PlatformInfo::current().osMajor = os;
        for (const auto& c : kFactories) {
            for (bool withContent : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + " os " + std::to_string(os) +
                             (withContent ? " with content" : " without content"));
                auto mode = c.make(withContent);
                EXPECT_EQ(mode->autocapitalizationType, c.capitalisation);
                EXPECT_EQ(mode->autocorrectionType, c.correction);
                EXPECT_EQ(mode->spellCheckingType, c.spelling);
                EXPECT_EQ(mode->keyboardType, c.keyboard);
                EXPECT_EQ(mode->isSecureTextEntry, c.secure);
                EXPECT_TRUE(mode->automaticReturnKeyManagement);
                EXPECT_EQ(mode->returnKeyType, pf::UIReturnKeyType::default_);
                EXPECT_EQ(mode->clearButtonMode, pf::UITextFieldViewMode::whileEditing);
                const bool declared = withContent && c.contentType && os >= c.contentSinceOs;
                EXPECT_EQ(mode->textContentType, declared ? c.contentType : std::nullopt);
            }
        }
    }
}

TEST_F(NFBTextFieldModeTest, factoriesDeclareTheirContentByDefault) {
    pf::PlatformInfo::current().osMajor = 10;
    EXPECT_EQ(NFBTextFieldMode::email()->textContentType, "emailAddress");
    EXPECT_EQ(NFBTextFieldMode::phone()->textContentType, "telephoneNumber");
    EXPECT_EQ(NFBTextFieldMode::givenName()->textContentType, "givenName");
    EXPECT_EQ(NFBTextFieldMode::familyName()->textContentType, "familyName");
    // The password content type needs system 11: on 10 the default gives secure entry alone.
    auto password = NFBTextFieldMode::password();
    EXPECT_TRUE(password->isSecureTextEntry);
    EXPECT_FALSE(password->textContentType);
    pf::PlatformInfo::current().osMajor = 11;
    EXPECT_EQ(NFBTextFieldMode::password()->textContentType, "password");
}

TEST_F(NFBTextFieldModeTest, everyCallGivesANewModeAndTraitsFollowItsFields) {
    auto a = NFBTextFieldMode::standardText();
    auto b = NFBTextFieldMode::standardText();
    ASSERT_NE(a, b);
    a->keyboardType = Keyboard::decimalPad;
    a->returnKeyType = pf::UIReturnKeyType::next;
    EXPECT_EQ(b->keyboardType, Keyboard::default_);

    auto password = NFBTextFieldMode::password(true);
    password->returnKeyType = pf::UIReturnKeyType::done;
    const auto traits = password->textInputTraits();
    EXPECT_EQ(traits.autocapitalizationType, Cap::none);
    EXPECT_EQ(traits.autocorrectionType, Correction::no);
    EXPECT_EQ(traits.spellCheckingType, Spelling::no);
    EXPECT_EQ(traits.keyboardType, Keyboard::default_);
    EXPECT_EQ(traits.returnKeyType, pf::UIReturnKeyType::done);
    EXPECT_TRUE(traits.isSecureTextEntry);
    EXPECT_EQ(traits.textContentType, "password");
    EXPECT_EQ(traits.keyboardAppearance, pf::UIKeyboardAppearance::default_);
    EXPECT_FALSE(traits.enablesReturnKeyAutomatically);
}

}  // namespace
