/*
 * Lets an option's payload be made only through two named factories; the constructors behind them
 * stay private because a string literal given to that pair would pick bool over std::string. The
 * option keeps the payload's value, not its wrapper.
 */
#include "Merrow/botmodel/OVInputOption.hpp"

#include "Merrow/botmodel/MerrowObjectID.hpp"

OVInputOptionItemValueType OVInputOptionItemValueType::string(std::string text) {
    return OVInputOptionItemValueType(std::move(text));
}

OVInputOptionItemValueType OVInputOptionItemValueType::boolean(bool flag) {
    return OVInputOptionItemValueType(flag);
}

OVInputOption::OVInputOption(std::string itemTitle, std::optional<std::string> itemSubtitle,
                             std::optional<std::string> imageUrl, const OVInputOptionItemValueType& itemValue)
    : id(ov::MerrowObjectID()),
      itemTitle(std::move(itemTitle)),
      itemSubtitle(std::move(itemSubtitle)),
      imageUrl(std::move(imageUrl)),
      itemValue(itemValue.value()) {}
