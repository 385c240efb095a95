// OVBotImportManager::addToLibrary(): the one place where a new bot file enters the bots
// directory, whoever brings it (a download, a copy of the host's bundle file).
#include <system_error>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/OVBotLibraryIndex.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/FileManager.hpp"

namespace {

namespace fs = std::filesystem;

// The bot and build a library file holds, as its refusal names it.
std::string describeHeld(const OVWMBot& held) {
    return "the bot " + pf::quotedExcerpt(held.uuid.value_or("")) + " (build " +
           (held.build ? std::to_string(*held.build) : std::string("none")) + ")";
}

}  // namespace

pf::Result<void> OVBotImportManager::addToLibrary(const OVWMBot& bot, const LibraryWrite& write) {
    // The library as it is now, with every file written before this one, also in this turn.
    reloadCache();
    if (auto taken = idTakenReason(bot, idHolders())) {
        return write.idTaken(*taken);
    }
    const Path target = botsDirectory() / write.name;
    LibraryWrite::Held held = LibraryWrite::Held::nothing;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        held = LibraryWrite::Held::damaged;
        // The reload above has read the file: a bot it reads (or is decoding) is compared by its
        // identity, without decoding the file again; a start registers every bundle file anew, and
        // its copy is usually there already.
        const OVBotLibraryIndex::Entry* known = m_index->find(target);
        if (known != nullptr && known->state != OVBotLibraryIndex::State::refused && known->bot) {
            if (known->bot->uuid != bot.uuid || known->bot->build != bot.build) {
                return write.nameTaken(target, describeHeld(*known->bot));
            }
            held = LibraryWrite::Held::thisBuild;
        } else if (auto text = pf::FileManager::readRegularFile(target, OVWMBot::documentLimits().maxBytes);
                   text.ok()) {
            // Decoded without the API version test: a newer build of the same bot is that bot all
            // the same.
            if (auto other = OVWMBot::decode(text.value()); other.ok()) {
                const OVWMBot& heldBot = *other.value();
                if (heldBot.uuid != bot.uuid || heldBot.build != bot.build) {
                    return write.nameTaken(target, describeHeld(heldBot));
                }
                // The reload's reason, when it refused the file.
                auto readable = known != nullptr && known->refusal ? pf::Result<BotPtr>(*known->refusal)
                                                                   : readBotFile(target);
                if (readable.ok() || isNewerApiVersion(readable.error())) {
                    held = LibraryWrite::Held::thisBuild;
                }
            }
        }
    }
    // The older build of this bot that holds the bot's id, if any: once this build is written,
    // the library keeps this one under that id instead.
    std::optional<std::int64_t> olderBuild;
    const std::string id = bot.id.value_or("");
    if (auto kept = m_cache.find(id);
        kept != m_cache.end() && kept->second->uuid == bot.uuid && kept->second->build < bot.build) {
        olderBuild = kept->second->build;
    }
    std::optional<pf::Error> failure = write.write(target, held);
    // The next writer checks against this file too.
    reloadCache();
    if (failure) {
        return *failure;
    }
    if (auto kept = m_cache.find(id);
        olderBuild && kept != m_cache.end() && kept->second->build == bot.build) {
        ov::logUngated(pf::LogLevel::Warning, pinsMoveMessage(bot, *olderBuild));
    }
    return pf::Result<void>::success();
}

std::string OVBotImportManager::pinsMoveMessage(const OVWMBot& bot, std::int64_t olderBuild) {
    const std::string build = std::to_string(bot.build.value_or(0));
    const std::string uuid = bot.uuid.value_or("");
    const std::string id = pf::quotedExcerpt(bot.id.value_or(""));
    return "Build " + build + " of the bot " + pf::quotedExcerpt(uuid) + " has the id " + id +
           " of its build " + std::to_string(olderBuild) + ": build " + build +
           " is played in its place from now on, and the conversations pinned to " + id + " move to build " +
           build + " (one that stands at a node build " + build +
           " does not have cannot go on). To keep each conversation on the build it started with, give each "
           "build "
           "an id of its own, as the sample bots do: \"<uuid>-<build>\" (here " +
           pf::quotedExcerpt(uuid + "-" + build) + ").";
}
