// merrow_screens: draws every screen of the gallery to PNG (scale 2, pango text, the default
// theme, the virtual clock) with an index.html contact sheet, and prints what the gallery's
// checks find on each.
//
// Usage: merrow_screens [--out DIR] [NAME...]   (DIR: build/screens; names: every entry)
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "apps/gallery/GalleryEntries.hpp"
#include "apps/gallery/GalleryPicture.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/TestDefaults.hpp"

namespace {

// Goes character by character, so the ampersands it writes are not escaped again. Single quotes
// are left alone, so attribute values built from the result must stand in double quotes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// What the contact sheet needs of one rendering. `entry` points into the list behind
// gallery::entries(), which lives until the program ends; `drawn` is false when no PNG was
// written.
struct Written {
    const gallery::Entry* entry;
    std::vector<std::string> faults;
    bool drawn;
};

void writeIndex(const std::filesystem::path& dir, const std::vector<Written>& written) {
    std::ofstream out(dir / "index.html");
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Merrow screens</title>\n"
           "<style>body{font-family:sans-serif;background:#eee;margin:16px}"
           "figure{display:inline-block;vertical-align:top;margin:8px;width:200px}"
           "img{width:188px;border:1px solid #999;background:#fff}"
           "figcaption{font-size:12px}.faults{color:#b00;font-size:11px}</style></head><body>\n"
           "<h1>Merrow screens</h1>\n";
    for (const auto& item : written) {
        out << "<figure id=\"" << escaped(item.entry->name) << "\">";
        // An entry without a picture keeps its caption on the sheet, but gets no image that would
        // show as broken. Links are relative to the page, so the folder can be moved as a whole.
        if (item.drawn) {
            out << "<a href=\"" << escaped(item.entry->name) << ".png\"><img src=\""
                << escaped(item.entry->name) << ".png\" alt=\"" << escaped(item.entry->name) << "\"></a>";
        }
        out << "<figcaption><b>" << escaped(item.entry->name) << "</b><br>" << escaped(item.entry->caption);
        if (!item.faults.empty()) {
            out << "<div class=\"faults\">";
            for (const auto& fault : item.faults) {
                out << escaped(fault) << "<br>";
            }
            out << "</div>";
        }
        out << "</figcaption></figure>\n";
    }
    out << "</body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Falls back to the source folder set at build time only when the environment names neither
    // place. It runs before the test defaults are installed and the first stage is made, as stages
    // look up their bundle under the resources root.
    if (!std::getenv("MERROW_RESOURCES_DIR") && !std::getenv("MERROW_SOURCE_DIR")) {
        setenv("MERROW_SOURCE_DIR", MERROW_DEFAULT_SOURCE_DIR, 0);
    }
    std::filesystem::path outDir = "build/screens";
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << "Usage: merrow_screens [--out DIR] [NAME...]\n";
            return 0;
        } else {
            names.push_back(arg);
        }
    }
    // Building an entry that breaks a contract is reported, not a crash of the whole gallery.
    pf::setFatalThrows(true);
    pf::test::installTestDefaults();

    std::vector<const gallery::Entry*> chosen;
    if (names.empty()) {
        for (const auto& entry : gallery::entries()) {
            chosen.push_back(&entry);
        }
    } else {
        // All names are looked up before anything is drawn, so one wrong name ends the run with
        // status 64 and no file written. A name given twice is drawn twice, into the same file.
        for (const auto& name : names) {
            const auto* entry = gallery::findEntry(name);
            if (!entry) {
                std::cerr << "No gallery entry is named " << name << ".\n";
                return 64;
            }
            chosen.push_back(entry);
        }
    }

    // create_directories() returns false both when the folder is already there and when it fails;
    // only the error code tells the two apart.
    if (std::error_code error; !std::filesystem::create_directories(outDir, error) && error) {
        std::cerr << "The folder " << outDir.string() << " cannot be made: " << error.message() << ".\n";
        return 1;
    }
    std::vector<Written> written;
    int failures = 0;
    // Each entry is rendered on a stage of its own, and one that fails is counted while the rest
    // go on.
    for (const auto* entry : chosen) {
        auto rendering = gallery::render(*entry);
        bool drawn = false;
        // Must be tested before the picture is used: render() sets `failure` whenever it has no
        // picture, and the next branch relies on that when it dereferences `picture`.
        if (rendering.failure) {
            std::cerr << entry->name << ": could not be built: " << *rendering.failure << "\n";
            ++failures;
        } else if (auto ok = gallery::writePNG(*rendering.picture, outDir / (entry->name + ".png")); !ok) {
            std::cerr << entry->name << ": " << ok.error().localizedDescription << "\n";
            ++failures;
        } else {
            drawn = true;
        }
        std::cout << entry->name << (rendering.faults.empty() ? "" : ":") << "\n";
        for (const auto& fault : rendering.faults) {
            std::cout << "  " << fault << "\n";
        }
        // Failed entries are added too, so that the sheet still lists them.
        written.push_back({entry, rendering.faults, drawn});
    }
    // Only a full run writes the sheet; a run for a few names would otherwise replace it with one
    // that lists just those.
    if (names.empty()) {
        writeIndex(outDir, written);
    }
    std::cout << written.size() << " screens written to " << outDir.string() << "\n";
    pf::ServiceContext::current().reset();
    // The status reflects entries that could not be built, drawn or saved. Faults found by the
    // checks are printed but do not change it.
    return failures == 0 ? 0 : 1;
}
