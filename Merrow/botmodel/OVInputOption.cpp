#include "Merrow/botmodel/OVInputOption.hpp"

#include "Merrow/botmodel/MerrowObjectID.hpp"

pf::Value OVInputOptionItemValueType::value() const {
    return std::visit([](const auto& payload) { return pf::Value(payload); }, m_payload);
}

OVInputOption::OVInputOption(std::string itemTitle, std::optional<std::string> itemSubtitle,
                             std::optional<std::string> imageUrl, const OVInputOptionItemValueType& itemValue)
    : id(ov::MerrowObjectID()),
      itemTitle(std::move(itemTitle)),
      itemSubtitle(std::move(itemSubtitle)),
      imageUrl(std::move(imageUrl)),
      itemValue(itemValue.value()) {}
