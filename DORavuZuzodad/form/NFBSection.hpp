// One section of a form: its rows in display order, the texts, image, accessory and callbacks
// of its header, and a footer text. The header and footer nibs are "NFBHeaderSection" and
// "NFBFooterSection" unless the section names its own. Sections are shared
// (std::shared_ptr) and keep the section theme object they were given. Main thread.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/form/NFBSectionTheme.hpp"
#include "DORavuZuzodad/values/NFBImageAttribute.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/values/Url.hpp"

class NFBHeaderSection;
class NFBSectionContext;

inline constexpr const char* kNFBHeaderSectionIdentifier = "NFBHeaderSection";
inline constexpr const char* kNFBFooterSectionIdentifier = "NFBFooterSection";

class NFBSection : public pf::NSObject {
public:
    using AccessoryBlock = std::function<void(const std::shared_ptr<NFBSectionContext>& context)>;
    using HeaderBlock = std::function<void(const std::shared_ptr<NFBHeaderSection>& header,
                                           const std::shared_ptr<NFBSectionContext>& context)>;

    // Every field at its default; the shared section theme of this moment.
    NFBSection();
    explicit NFBSection(std::optional<std::string> title);
    explicit NFBSection(std::vector<std::shared_ptr<NFBRow>> content);
    // The title, and the host application's image of that name (none when it has none).
    NFBSection(std::optional<std::string> title, std::string_view imageName);
    NFBSection(std::optional<std::string> title, std::vector<std::shared_ptr<NFBRow>> content);
    NFBSection(std::optional<std::string> title, std::vector<std::shared_ptr<NFBRow>> content,
               pf::UIImage accessoryImage, AccessoryBlock accessoryClosure);

    std::optional<std::string> customHeaderXibName;
    std::optional<std::string> customFooterXibName;
    std::shared_ptr<NFBSectionTheme> theme;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<pf::UIImage> image;
    std::optional<pf::Url> imageUrl;
    std::shared_ptr<NFBImageAttribute> imageAttribute;
    std::optional<pf::UIImage> accessoryImage;
    std::optional<std::string> accessoryTitle;
    AccessoryBlock accessorySelectionBlock;
    HeaderBlock willAppearHeaderBlock;
    HeaderBlock didDisappearHeaderBlock;
    std::vector<std::shared_ptr<NFBRow>> content;
    // The host's name or payload for the section.
    std::any tag;
    std::optional<std::string> footerTitle;

    // True when a title or a subtitle is set (an empty one counts); an image or an accessory
    // alone makes no header.
    virtual bool needHeader() const;
    virtual std::string nkfHeaderIdentifier() const { return kNFBHeaderSectionIdentifier; }
    virtual std::string headerXibName() const;
    virtual std::string nkfFooterIdentifier() const { return kNFBFooterSectionIdentifier; }
    virtual std::string footerXibName() const;
};
