// The ability of an input record to hold an ordered list of options (the choice and
// host-controller kinds).
//
// localizeChatInputOptions() appends one new option per bot option, in the bot's order,
// after the options already there: a store-unique id, the bot option's value text and image
// address, and a title and a subtitle drawn each on its own from the A/B texts `titleId` and
// `subtitleId` (absent when they cannot be resolved). A bot option without a value text gets
// the empty text, which reads as no value, and a warning is logged. Main thread; the new
// options enter the store with their input record.
#pragma once

#include <string_view>
#include <vector>

#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "platform/store/List.hpp"

class OVWMBot;
class OVWMInputOption;

class OVChatInputWithOptions {
public:
    virtual ~OVChatInputWithOptions() = default;

    virtual pf::List<OVChatInputOption> options() const = 0;

    void localizeChatInputOptions(const std::vector<OVWMInputOption>& botOptions,
                                  std::string_view languageCode, std::string_view defaultLanguageCode,
                                  const OVWMBot& bot);

    // The options not marked deleted, in list order.
    std::vector<std::shared_ptr<OVChatInputOption>> liveOptions() const;
};
