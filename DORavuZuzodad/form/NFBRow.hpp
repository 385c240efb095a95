// One row of a form: its texts, image, accessory, callbacks, validation rules and, for rows
// that edit a value, the value itself (text rows keep their text in `title`).
//
// Every concrete row kind derives from NFBRow and names its cell (nkfIdentifier: the cell's
// nib name and reuse identifier); the table controller dequeues that cell and the cell fills
// itself from the row. A row holds no reference to its controller or cell; the contexts handed
// to its callbacks refer to the controller weakly. Rows are shared (std::shared_ptr) and
// compare by identity. Main thread.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBCellDisclosure.hpp"
#include "DORavuZuzodad/form/NFBRowTheme.hpp"
#include "DORavuZuzodad/form/NFBStateMode.hpp"
#include "DORavuZuzodad/form/NFBValidationRow.hpp"
#include "DORavuZuzodad/values/NFBImageAttribute.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/values/Url.hpp"

class NFBCell;
class NFBRowContext;

class NFBRow : public pf::NSObject {
public:
    // Run when the row is tapped, with the completion that marks the data as changed and
    // reloads the row.
    using SelectionBlock =
        std::function<void(const std::shared_ptr<NFBRowContext>& context, std::function<void()> completion)>;
    // Run by value-editing cells with the new value (an empty std::any for none).
    using ValueChangedBlock = std::function<void(const std::any& value)>;
    // Run by the table controller on the row's cell right after the cell's own set-up.
    using UpdateCellBlock = std::function<void(const std::shared_ptr<NFBCell>& cell,
                                               const std::shared_ptr<NFBRowContext>& context)>;

    // Every field at its default: the shared row theme of this moment, a new six-character
    // hexadecimal rowId, selectionOutOfScope [readOnlyMode].
    NFBRow();
    explicit NFBRow(std::optional<std::string> title);
    NFBRow(std::optional<std::string> title, std::optional<std::string> subtitle,
           SelectionBlock selectionBlock);
    ~NFBRow() override;

    std::optional<std::string> nfbCellAccessibilityId;
    // Kept for the host; nothing in the library reads it.
    bool forceReadOnlyMode = false;
    // Nib name and reuse identifier used instead of the row class's own.
    std::optional<std::string> customXibName;
    std::shared_ptr<NFBRowTheme> theme;
    SelectionBlock selectionBlock;
    ValueChangedBlock valueChangedBlock;
    UpdateCellBlock updateCellBlock;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<pf::UIImage> image;
    std::optional<pf::Url> imageUrl;
    std::shared_ptr<NFBImageAttribute> imageAttribute;
    // None lets the cell choose its accessory.
    std::optional<NFBCellDisclosure> cellDisclosureIndicator;
    // Not guaranteed unique.
    std::string rowId;
    std::optional<std::string> tag;
    std::optional<pf::CGFloat> customInsetSeparator;
    // States of an editable form in which a tap does not select the row and its cell shows no
    // selection highlight.
    std::vector<NFBStateMode> selectionOutOfScope;
    std::any associatedObject;
    std::optional<std::vector<NFBValidationRow>> validation;
    // The message of the first failing rule at the last check; none when the row passed.
    std::optional<std::string> currentErrorMessage;

    // Runs checkValidation() only while the row holds an error message, so that a message
    // already shown follows the value and a row never checked shows none.
    virtual void recheckValidation();
    // Runs the rules in order; the first message found becomes currentErrorMessage (none when
    // every rule passes).
    virtual void checkValidation();
    // The cell's nib name and reuse identifier of the row class. Every concrete row overrides
    // it; reaching this one is a programming error.
    virtual std::string nkfIdentifier() const;
    // customXibName when set, else nkfIdentifier().
    virtual std::string nkfCellIdentifier() const;
    // nkfCellIdentifier().
    virtual std::string xibName() const;

    // Whether the row's value is set, for rows that keep it outside `title` (numbers, dates);
    // none for rows whose value is their title. The not-empty rule asks it.
    virtual std::optional<bool> valueIsSet() const { return std::nullopt; }
};
