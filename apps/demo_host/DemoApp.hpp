// The demo host's program: its options, the headless run and the shots it writes. The window
// run is in DemoWindow.hpp.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/demo_host/DemoScript.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Result.hpp"

namespace demo_host {

class DemoHost;

struct Options {
    bool help = false;
    bool headless = false;
    bool virtualClock = false;
    bool logs = false;
    // Where shots are written (default: the current folder).
    std::optional<std::string> out;
    std::optional<std::string> home;
    std::optional<std::string> script;
    // Pixels per point: 1 or 2 (default: 2 headless, the display's in a window).
    std::optional<double> scale;
};

// The options of the command line; an unknown option or a bad value gives an error text.
std::optional<Options> parseArguments(const std::vector<std::string>& arguments, std::string& error);
// The text of --help.
std::string usage();

// The longest script file read; a longer one is refused.
inline constexpr std::size_t kMaxScriptBytes = 1024 * 1024;
// The steps of the script file named in the options, or the default steps (wait until idle,
// then the shot "launcher"). The script is a regular file of at most kMaxScriptBytes: one that
// cannot be read, a folder, a device and a longer file give an error that says so.
pf::Result<std::vector<Step>> loadSteps(const Options& options);

// Writes `image` as DIR/NAME.png and `dump` as DIR/NAME.txt.
pf::Result<void> writeShot(const std::filesystem::path& dir, const std::string& name,
                           const pf::UIImage& image, const std::string& dump);

// Plays the script without a window on the stepped clock; the exit status (0: the script ran
// to its end; 1: it failed, the reason on `log`; 2: the host could not start).
int runHeadless(const Options& options, std::ostream& log);

}  // namespace demo_host
