/*
 * Sets a row's defaults, runs its validation rules and resolves its cell's name. The other
 * constructors delegate to the default one, so theme, rowId and selectionOutOfScope are set before
 * their arguments are stored.
 */
#include "DORavuZuzodad/form/NFBRow.hpp"

#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Error.hpp"

namespace {

// Six hexadecimal digits allow 16,777,216 different ids, so two rows can share one.
constexpr std::int64_t kRowIdLength = 6;

}  // namespace

NFBRow::NFBRow()
    : theme(NFBTheme::shared()->rowTheme),
      rowId(nk::randomHexStringWithLength(kRowIdLength)),
      selectionOutOfScope{NFBStateMode::readOnlyMode()} {}

NFBRow::NFBRow(std::optional<std::string> rowTitle) : NFBRow() {
    title = std::move(rowTitle);
}

NFBRow::NFBRow(std::optional<std::string> rowTitle, std::optional<std::string> rowSubtitle,
               SelectionBlock block)
    : NFBRow() {
    title = std::move(rowTitle);
    subtitle = std::move(rowSubtitle);
    selectionBlock = std::move(block);
}

NFBRow::~NFBRow() = default;

void NFBRow::recheckValidation() {
    // Once the value passes, the message is cleared and later calls do nothing until
    // checkValidation() is called directly.
    if (currentErrorMessage) {
        checkValidation();
    }
}

void NFBRow::checkValidation() {
    if (validation) {
        // A copy: a custom rule may change the row's rules while they run.
        const auto rules = *validation;
        for (const auto& rule : rules) {
            // A rule returns a message when it fails. If the first passes and the next two fail,
            // the second one's message is kept and the third never runs.
            if (auto message = rule.isValide(*this)) {
                currentErrorMessage = std::move(message);
                return;
            }
        }
    }
    currentErrorMessage = std::nullopt;
}

std::string NFBRow::nkfIdentifier() const {
    pf::fatal("");
}

std::string NFBRow::nkfCellIdentifier() const {
    return customXibName ? *customXibName : nkfIdentifier();
}

std::string NFBRow::xibName() const {
    return nkfCellIdentifier();
}
