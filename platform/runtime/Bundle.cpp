/*
 * Finds an app's strings, files and images by name within a bundle, which has a directory on disk
 * or lives in memory alone. Things registered by hand share a map with those read from disk or are
 * asked first, so they take precedence. String tables and the directory listing are loaded on
 * first use and kept under the bundle's m_mutex. The main and named bundles belong to the current
 * service context, whereas the image loader is one for the whole process.
 */
#include "platform/runtime/Bundle.hpp"

#include <algorithm>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace fs = std::filesystem;

namespace pf {

namespace {

// Localisation tables are small; a bigger file is not one of ours.
constexpr std::size_t kMaxTableBytes = 4u << 20;
// How deep url() looks below a directory bundle.
constexpr int kMaxResourceDepth = 4;

// Main starts as an empty in-memory bundle and setMain asks for a non-null one, so it can be used
// without a null check. mainSet tells a bundle set on purpose from this default.
struct BundleSlot {
    std::mutex mutex;
    std::shared_ptr<Bundle> main = Bundle::inMemory("main", "");
    bool mainSet = false;
    std::map<std::string, std::shared_ptr<Bundle>, std::less<>> named;
};

std::shared_ptr<BundleSlot> bundleSlot() {
    return ServiceContext::current().get<BundleSlot>();
}

// Guards g_imageLoader alone; it is a different lock from those of the bundles and the slot.
std::mutex g_loaderMutex;
Bundle::ImageLoader g_imageLoader;

// Turns "pt_BR" into "pt-BR", so that both spellings reach the same table.
std::string normalisedLanguage(std::string language) {
    for (char& c : language) {
        if (c == '_') {
            c = '-';
        }
    }
    return language;
}

// The languages to try, in order: each preferred language, then its base language, then "en".
std::vector<std::string> candidateLanguages() {
    std::vector<std::string> out;
    auto push = [&](std::string lang) {
        // Keeps the first occurrence, so a language stays at its most preferred place and is not
        // tried twice.
        if (!lang.empty() && std::find(out.begin(), out.end(), lang) == out.end()) {
            out.push_back(std::move(lang));
        }
    };
    for (const auto& preferred : Locale::preferredLanguages()) {
        std::string lang = normalisedLanguage(preferred);
        push(lang);
        // Cuts at the first dash: "zh-Hans-CN" gives "zh", with no step in between. Without a dash
        // this is the whole string again, which push drops.
        push(lang.substr(0, lang.find('-')));
    }
    push("en");
    return out;
}

// Adds the files of `directory` and of its folders `depth` deep to `below` by name, each name
// standing for the first file of that name a search finds: one directly in a folder before any
// in its subfolders, the subfolders taken in the order of their names. Each folder listed is
// kept with the time it last changed.
void listBelow(const fs::path& directory, int depth, Bundle::FilesBelow& below) {
    std::error_code ec;
    // The time is read before the folder is listed, so an entry added during the listing moves it
    // past the stored value and is noticed by the next check.
    below.folders.emplace_back(directory, fs::last_write_time(directory, ec));
    for (const auto& entry : FileManager::list(directory, false)) {
        if (fs::is_regular_file(entry, ec)) {
            // try_emplace leaves an existing entry alone, which is what makes the first file found
            // win.
            below.files.try_emplace(entry.filename().string(), entry);
        }
    }
    // At depth 0 the folder's own files have been taken, but its subfolders are not entered.
    if (depth == 0) {
        return;
    }
    for (const auto& entry : FileManager::list(directory, true)) {
        if (FileManager::isDirectory(entry)) {
            listBelow(entry, depth - 1, below);
        }
    }
}

// True when a folder listed has gained, lost or renamed an entry since (its time of change moved).
bool changedSince(const Bundle::FilesBelow& below) {
    std::error_code ec;
    // Adding an entry changes the time of the folder that holds it, not of the folders above, so
    // the whole list has to be compared.
    return std::any_of(below.folders.begin(), below.folders.end(), [&](const auto& folder) {
        return fs::last_write_time(folder.first, ec) != folder.second;
    });
}

}  // namespace

Bundle::Bundle(std::string name, std::string identifier, std::optional<Path> directory)
    : m_name(std::move(name)), m_identifier(std::move(identifier)), m_directory(std::move(directory)) {}

std::shared_ptr<Bundle> Bundle::fromDirectory(std::string name, std::string identifier, Path directory) {
    return std::shared_ptr<Bundle>(new Bundle(std::move(name), std::move(identifier), std::move(directory)));
}

std::shared_ptr<Bundle> Bundle::inMemory(std::string name, std::string identifier) {
    return std::shared_ptr<Bundle>(new Bundle(std::move(name), std::move(identifier), std::nullopt));
}

// Returns a table from the cache, reading strings/<table>.<language>.json on the first request.
// The pointer leads into m_tables, where addStrings may replace the table, so use it only while
// the lock is held.
const Bundle::Strings* Bundle::table(const std::string& table, const std::string& language) const {
    // Called with m_mutex held.
    auto key = std::make_pair(table, language);
    if (auto it = m_tables.find(key); it != m_tables.end()) {
        // An empty entry records an earlier miss, and the disk is not asked again.
        return it->second ? &*it->second : nullptr;
    }
    std::optional<Strings> loaded;
    const std::string fileName = table + "." + language + ".json";
    if (m_directory && FileManager::isPlainFileName(fileName)) {
        const Path file = *m_directory / "strings" / fileName;
        if (FileManager::exists(file)) {
            auto text = FileManager::read(file);
            auto json = text.ok() ? parseJson(text.value(), JsonLimits{kMaxTableBytes, 8, false})
                                  : Result<Value>(text.error());
            if (json.ok() && json.value().isObject()) {
                loaded.emplace();
                for (const auto& [k, v] : *json.value().asObject()) {
                    // Values that are not strings are left out, and the rest of the table still
                    // counts.
                    if (auto s = v.asString()) {
                        loaded->emplace(k, *s);
                    }
                }
            } else {
                Logger::shared().log(LogLevel::Warning, "Unreadable localisation table " + file.string(),
                                     json.ok() ? std::nullopt : std::optional<Error>(json.error()));
            }
        }
    }
    // Stored even when nothing was loaded, so a missing or unreadable file is looked for, and
    // logged, just once.
    auto& slot = m_tables[key];
    slot = std::move(loaded);
    return slot ? &*slot : nullptr;
}

// Settles on the first language that has the table at all. With "de-AT" preferred, the order is
// "de-AT", "de", further preferences, then "en".
const Bundle::Strings* Bundle::chooseTable(const std::string& tableName) const {
    for (const auto& language : candidateLanguages()) {
        if (const Strings* found = table(tableName, language)) {
            return found;
        }
    }
    return nullptr;
}

// A key absent from the chosen table gives `value`, or the key itself when that is empty; other
// languages are not searched for it.
std::string Bundle::localizedString(std::string_view key, std::string_view value,
                                    std::string_view tableName) const {
    const std::string name = tableName.empty() ? std::string(kDefaultTable) : std::string(tableName);
    {
        std::lock_guard lock(m_mutex);
        if (const Strings* strings = chooseTable(name)) {
            if (auto it = strings->find(key); it != strings->end()) {
                // The text is copied out before the lock is released.
                return it->second;
            }
        }
    }
    return value.empty() ? std::string(key) : std::string(value);
}

std::optional<Bundle::Path> Bundle::url(std::string_view name, std::string_view ext) const {
    if (!FileManager::isPlainFileName(name) || (!ext.empty() && !FileManager::isPlainFileName(ext))) {
        return std::nullopt;
    }
    const std::string fileName = ext.empty() ? std::string(name) : std::string(name) + "." + std::string(ext);
    {
        std::lock_guard lock(m_mutex);
        // Files added by addResourceFile come before the directory and are also found in a bundle
        // that has none.
        if (auto it = m_files.find(fileName); it != m_files.end()) {
            return it->second;
        }
    }
    if (!m_directory) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    // The listing is rebuilt from scratch when any folder in it has changed; otherwise a lookup
    // costs one time check per folder.
    if (!m_filesBelow || changedSince(*m_filesBelow)) {
        m_filesBelow.emplace();
        listBelow(*m_directory, kMaxResourceDepth, *m_filesBelow);
    }
    if (auto it = m_filesBelow->files.find(fileName); it != m_filesBelow->files.end()) {
        return it->second;
    }
    return std::nullopt;
}

bool Bundle::has(std::string_view name, std::string_view kind) const {
    return ResourceRegistry::shared()->has(kind, m_name, name) || url(name, kind).has_value();
}

std::any Bundle::image(std::string_view name) const {
    if (auto registered = ResourceRegistry::shared()->find(kImageKind, m_name, name)) {
        return *registered;
    }
    ImageLoader loader;
    {
        std::lock_guard lock(g_loaderMutex);
        // Copied so that the loader runs without the lock: it may take long, and one that called
        // image() or setImageLoader() itself would otherwise block on this mutex.
        loader = g_imageLoader;
    }
    return loader ? loader(*this, name) : std::any();
}

void Bundle::addStrings(std::string table, std::string language, Strings strings) {
    std::lock_guard lock(m_mutex);
    // Replaces a whole table, including one already read from disk or noted as missing, and does
    // not merge the two. The language is normalised because lookups use the dashed form.
    m_tables[std::make_pair(std::move(table), normalisedLanguage(std::move(language)))] = std::move(strings);
}

void Bundle::addResourceFile(std::string name, std::string ext, Path file) {
    std::lock_guard lock(m_mutex);
    // The key has the same "name.ext" form that url() builds.
    m_files[ext.empty() ? name : name + "." + ext] = std::move(file);
}

std::shared_ptr<Bundle> Bundle::main() {
    auto slot = bundleSlot();
    std::lock_guard lock(slot->mutex);
    return slot->main;
}

void Bundle::setMain(std::shared_ptr<Bundle> bundle) {
    precondition(bundle != nullptr, "Bundle::setMain needs a bundle");
    auto slot = bundleSlot();
    std::lock_guard lock(slot->mutex);
    slot->main = std::move(bundle);
    slot->mainSet = true;
}

bool Bundle::hasMain() {
    auto slot = bundleSlot();
    std::lock_guard lock(slot->mutex);
    return slot->mainSet;
}

std::shared_ptr<Bundle> Bundle::named(std::string_view name) {
    auto slot = bundleSlot();
    std::lock_guard lock(slot->mutex);
    // The main bundle answers to its own name without being registered, and wins over a registered
    // one of that name. An unknown name gives null.
    if (slot->main->name() == name) {
        return slot->main;
    }
    auto it = slot->named.find(name);
    return it == slot->named.end() ? nullptr : it->second;
}

void Bundle::registerBundle(std::shared_ptr<Bundle> bundle) {
    precondition(bundle != nullptr, "Bundle::registerBundle needs a bundle");
    auto slot = bundleSlot();
    std::lock_guard lock(slot->mutex);
    // A later bundle of the same name takes the place of the earlier one.
    slot->named[bundle->name()] = std::move(bundle);
}

void Bundle::setImageLoader(ImageLoader loader) {
    std::lock_guard lock(g_loaderMutex);
    g_imageLoader = std::move(loader);
}

}  // namespace pf
