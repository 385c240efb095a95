/*
 * Builds sections from a title, rows, an image or an accessory, and decides whether a header is
 * needed and which nibs to use. Every constructor ends up in the default one, which takes the
 * shared section theme of that moment by pointer.
 */
#include "DORavuZuzodad/form/NFBSection.hpp"

#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "platform/runtime/Bundle.hpp"

NFBSection::NFBSection() : theme(NFBTheme::shared()->sectionTheme) {}

NFBSection::NFBSection(std::optional<std::string> sectionTitle) : NFBSection() {
    title = std::move(sectionTitle);
}

NFBSection::NFBSection(std::vector<std::shared_ptr<NFBRow>> rows) : NFBSection() {
    content = std::move(rows);
}

NFBSection::NFBSection(std::optional<std::string> sectionTitle, std::string_view imageName)
    : NFBSection(std::move(sectionTitle)) {
    // The name is looked up in the main bundle, so the image must be among the application's own
    // resources.
    image = pf::UIImage::named(imageName, pf::Bundle::main());
}

NFBSection::NFBSection(std::optional<std::string> sectionTitle, std::vector<std::shared_ptr<NFBRow>> rows)
    : NFBSection(std::move(sectionTitle)) {
    content = std::move(rows);
}

NFBSection::NFBSection(std::optional<std::string> sectionTitle, std::vector<std::shared_ptr<NFBRow>> rows,
                       pf::UIImage accessory, AccessoryBlock accessoryClosure)
    : NFBSection(std::move(sectionTitle)) {
    content = std::move(rows);
    accessoryImage = std::move(accessory);
    accessorySelectionBlock = std::move(accessoryClosure);
}

bool NFBSection::needHeader() const {
    // An empty string still counts as a title, while an image or accessory alone does not ask for
    // a header.
    return title.has_value() || subtitle.has_value();
}

std::string NFBSection::headerXibName() const {
    return customHeaderXibName ? *customHeaderXibName : nkfHeaderIdentifier();
}

std::string NFBSection::footerXibName() const {
    return customFooterXibName ? *customFooterXibName : nkfFooterIdentifier();
}
