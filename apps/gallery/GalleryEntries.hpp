// The gallery's entries: every screen of the system in its main states. Each entry has a
// file name, a caption for the contact sheet and a function that builds its screen on a fresh
// stage and drives it to its state on the virtual clock. The checks of GalleryChecks hold
// over every entry; `checks` names what a screen cuts short on purpose.
//
// render() builds one entry on a fresh stage, draws it and runs the checks. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/gallery/GalleryChecks.hpp"
#include "apps/gallery/GalleryStage.hpp"

namespace gallery {

struct Entry {
    std::string name;
    std::string caption;
    std::function<void(Stage&)> build;
    CheckOptions checks;
};

// Every entry, in the order of the contact sheet; names are unique.
const std::vector<Entry>& entries();
const Entry* findEntry(const std::string& name);

struct Rendering {
    std::optional<pf::UIImage> picture;
    std::vector<std::string> faults;
    // Set when the entry could not be built (a programming error it raised).
    std::optional<std::string> failure;
};

Rendering render(const Entry& entry);

// The groups of entries, each in its own file.
void addChatEntries(std::vector<Entry>& entries);
void addInputEntries(std::vector<Entry>& entries);
void addChatScreenEntries(std::vector<Entry>& entries);
void addFormEntries(std::vector<Entry>& entries);
void addWidgetEntries(std::vector<Entry>& entries);
void addDemoEntries(std::vector<Entry>& entries);

}  // namespace gallery
