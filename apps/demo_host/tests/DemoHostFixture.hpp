// What the demo host's tests share: a temporary folder, headless runs of a script in it,
// reading the files a run writes, and finding and tapping what a host shows. Main thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/demo_host/DemoApp.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/ScriptRunner.hpp"

namespace demo_host::test {

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "merrow-demo-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Runs `script` headless with shots in `out` (below the folder) on a fresh home, or on
    // `home` when given; the exit status, with the host's log in `log`.
    int run(const std::string& script, const std::string& out, const std::string& home = {}) {
        const auto file = dir / (out + ".script");
        std::ofstream(file) << script;
        Options options;
        options.headless = true;
        options.script = file.string();
        options.out = (dir / out).string();
        if (!home.empty()) {
            options.home = (dir / home).string();
        }
        log.str({});
        return runHeadless(options, log);
    }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::filesystem::path dir;
    std::ostringstream log;
};

// The window rectangle of the first view that shows `target` (or has it as its identifier) and,
// with `reachable`, that a touch reaches, once one shows, waiting up to twenty seconds.
inline std::optional<pf::Rect> shownRect(DemoHost& host, const std::string& target, bool identifier = false,
                                         bool reachable = true) {
    auto found = ScriptRunner::locateRect(host, target, identifier, reachable);
    for (int wait = 0; !found && wait < 40; ++wait) {
        host.advance(0.5);
        found = ScriptRunner::locateRect(host, target, identifier, reachable);
    }
    return found;
}

// The window point at the middle of that view, once it shows.
inline std::optional<pf::Point> whenShown(DemoHost& host, const std::string& target,
                                          bool identifier = false) {
    if (const auto rect = shownRect(host, target, identifier)) {
        return pf::Point{rect->midX(), rect->midY()};
    }
    return std::nullopt;
}

// Taps that view at the window, then lets two seconds pass.
inline ::testing::AssertionResult tapWhenShown(DemoHost& host, const std::string& target,
                                               bool identifier = false) {
    const auto found = whenShown(host, target, identifier);
    if (!found) {
        return ::testing::AssertionFailure() << target << " is not shown\n" << host.treeDump();
    }
    host.touch(pf::UITouch::Phase::began, *found);
    host.touch(pf::UITouch::Phase::ended, *found);
    host.advance(2);
    return ::testing::AssertionSuccess();
}

}  // namespace demo_host::test
