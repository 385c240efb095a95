/*
 * Gathers the groups of entries into one list, finds entries by name and turns an entry into a
 * picture with its faults. The list is built on first use and then stays unchanged, so pointers to
 * its entries remain valid. A rendering keeps nothing of its stage, which ends with the call.
 */
#include "apps/gallery/GalleryEntries.hpp"

#include <exception>
#include <set>

#include "apps/gallery/GalleryChrome.hpp"
#include "apps/gallery/GalleryPicture.hpp"
#include "platform/runtime/Error.hpp"

namespace gallery {

const std::vector<Entry>& entries() {
    static const std::vector<Entry> all = [] {
        std::vector<Entry> list;
        addChatEntries(list);
        addInputEntries(list);
        addChatScreenEntries(list);
        addFormEntries(list);
        addWidgetEntries(list);
        addDemoEntries(list);
        std::set<std::string> names;
        // Names also serve as the PNG files' names, so a second entry of the same name would
        // overwrite the first one's picture.
        for (const auto& entry : list) {
            if (!names.insert(entry.name).second) {
                pf::fatal("two gallery entries are named " + entry.name);
            }
        }
        return list;
    }();
    return all;
}

const Entry* findEntry(const std::string& name) {
    for (const auto& entry : entries()) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

Rendering render(const Entry& entry) {
    Rendering result;
    Stage stage;
    try {
        entry.build(stage);
    } catch (const std::exception& error) {
        result.failure = error.what();
        return result;
    }
    // Layout comes first because the chrome takes its frames from the laid-out bounds; the chrome
    // must be in place before both drawing and checks.
    stage.window()->layoutIfNeeded();
    addChrome(stage.window()->rootViewController(), stage.window());
    result.picture = picture(stage);
    if (!result.picture) {
        result.failure = "the window could not be drawn";
        return result;
    }
    result.faults = checkScreen(surfaces(stage), *result.picture, entry.checks);
    return result;
}

}  // namespace gallery
