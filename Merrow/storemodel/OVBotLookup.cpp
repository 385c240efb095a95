/*
 * Keeps the look-up in a holder of the current service context, which both methods fetch anew on
 * each call.
 */
#include "Merrow/storemodel/OVBotLookup.hpp"

#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

struct BotLookupHolder {
    OVBotLookup::Function function;
};

}  // namespace

void OVBotLookup::setFunction(Function function) {
    pf::ServiceContext::current().get<BotLookupHolder>()->function = std::move(function);
}

std::shared_ptr<const OVWMBot> OVBotLookup::botForUuid(const std::string& botUuid) {
    auto holder = pf::ServiceContext::current().get<BotLookupHolder>();
    // Calling an empty std::function would throw, so it is tested first.
    return holder->function ? holder->function(botUuid) : nullptr;
}
