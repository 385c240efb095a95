// What the demo host's tests share: a temporary folder, headless runs of a script in it, and
// reading the files a run writes. Main thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/demo_host/DemoApp.hpp"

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

}  // namespace demo_host::test
