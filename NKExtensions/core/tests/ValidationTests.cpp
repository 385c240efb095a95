/*
 * Table-driven tests that pin down which texts the nk string helpers take as e-mail addresses and
 * phone numbers. Each test holds an array of rows with an input and its expected results, and one
 * loop feeds the rows to the helpers. The rows share no state, so their order doesn't matter and a
 * new case needs only a new row.
 */
#include <gtest/gtest.h>

#include "NKExtensions/core/StringHelpers.hpp"

namespace {

TEST(Validation, emailAddresses) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A \x escape takes in all the hex digits that follow it. The rows here work because the next
    // letters are l, x and m; a text with a letter from a to f after the escape needs its literal
    // split in two.
    const Case cases[] = {
        {"user@example.com", true},
        {"first.last+tag@sub.example.co.uk", true},
        {"user@EXAMPLE.com", true},  // upper-case letters inside every label
        {"user@Sub.Example.COM", true},
        {"\xC3\xA9lodie@exemple.fr", true},       // a letter of another script in the local part
        {"user@\xC3\xA9xample.fr", true},         // and at a label's start
        {"user@ex\xC3\xA4mple.de", true},         // and inside a label
        {"\"john..doe\"@example.com", true},      // a quoted local part
        {"\"quoted space\"@example.com", false},  // blanks are not among the quoted characters
        {"user@[192.168.0.1]", true},             // a bracketed IPv4 literal
        {"user@[256.1.1.1]", false},
        {"user@localhost", false},  // needs a dot
        {"user@-example.com", false},
        {"user@example-.com", false},
        {"user@example..com", false},
        {".user@example.com", false},
        {"us er@example.com", false},
        {"user@@example.com", false},
        {"user", false},
        {"", false},
        {" user@example.com", false},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ records a failure and lets the loop go on, so one run reports all failing
        // rows. The streamed text tells which row failed.
        EXPECT_EQ(nk::isValidEmailAddress(c.text), c.valid) << c.text;
    }
}

TEST(Validation, phoneNumbers) {
    struct Case {
        const char* text;
        bool valid;
        bool french;
        bool internationalFrench;
        std::optional<std::string> internationalized;
    };
    // The helpers are of different strictness. "0612345678" passes as French and is rewritten by
    // putting +33 in place of its leading 0, while "1612345678", also ten digits, is valid but not
    // French and gives none. A number already in the international form comes back unchanged.
    // Blanks and a trailing newline are refused, not stripped.
    const Case cases[] = {
        {"0612345678", true, true, false, "+33612345678"},
        {"+33612345678", true, false, true, "+33612345678"},
        {"+44612345678", true, false, true, "+44612345678"},  // any country code passes
        {"+1234567890", true, false, false, std::nullopt},
        {"06 12 34 56 78", false, false, false, std::nullopt},
        {"06123456789", true, false, false, std::nullopt},  // eleven digits
        {"061234567", false, false, false, std::nullopt},
        {"1612345678", true, false, false, std::nullopt},
        {"+336123456789", true, false, false, std::nullopt},
        {"", false, false, false, std::nullopt},
        {"0612345678\n", false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::isValidPhoneNumber(c.text), c.valid) << c.text;
        EXPECT_EQ(nk::isValidFrenchPhoneNumber(c.text), c.french) << c.text;
        EXPECT_EQ(nk::isInternationalFrenchPhoneNumber(c.text), c.internationalFrench) << c.text;
        EXPECT_EQ(nk::internationalizedFrenchPhoneNumber(c.text), c.internationalized) << c.text;
    }
}

}  // namespace
