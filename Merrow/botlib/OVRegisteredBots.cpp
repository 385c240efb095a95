/*
 * Keeps the host's registration check as one replaceable function in the current service context:
 * setQuery() stores it and contains() calls it anew for each question, so no answer is cached
 * here.
 */
#include "Merrow/botlib/OVRegisteredBots.hpp"

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

struct RegisteredBotsQueryHolder {
    OVRegisteredBots::Query query;
};

}  // namespace

void OVRegisteredBots::setQuery(Query query) {
    pf::ServiceContext::current().get<RegisteredBotsQueryHolder>()->query = std::move(query);
}

// An empty query is tested for first, since calling an empty std::function throws
// std::bad_function_call.
bool OVRegisteredBots::contains(const std::string& botUuid) {
    auto holder = pf::ServiceContext::current().get<RegisteredBotsQueryHolder>();
    return holder->query ? holder->query(botUuid) : false;
}

pf::Error OVRegisteredBots::notRegisteredError(const std::string& botUuid) {
    return ov::localizedError(
        "This bot uuid " + pf::quotedExcerpt(botUuid) +
        " is not registered: the host registers it with OVManager::shared()->registerBot() before a "
        "conversation of it is created or restarted.");
}
