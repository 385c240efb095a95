/*
 * Turns a command line into Options, fetches the script's steps, and plays them without a window,
 * writing each shot as a picture and a text dump. parseArguments works alone; runHeadless calls
 * the rest in a fixed order: the steps are parsed, a home folder is chosen, a DemoHost starts on
 * the stepped clock, then a ScriptRunner and the host take turns until the script ends. The runner
 * reaches writeShot through a callback. Failures in the run come back as error values, which
 * runHeadless logs as one line and turns into an exit status.
 */
#include "apps/demo_host/DemoApp.hpp"

#include <cstdlib>
#include <fstream>

#include "apps/console_host/SampleHostAnswers.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/ScriptRunner.hpp"
#include "platform/runtime/FileManager.hpp"

namespace demo_host {

// This text is kept by hand, apart from the code that reads options and steps: an option added to
// parseArguments appears here only when it is added here too.
std::string usage() {
    return "Usage: merrow_demo_host [options]\n"
           "\n"
           "Shows the framework's screens in a window: the demo launcher lists the sample bots;\n"
           "clicking one opens its conversation, answered with the mouse and the keyboard\n"
           "(Return sends, Backspace and Delete erase, the arrows, Home and End move the caret,\n"
           "Escape goes back or closes what is on top). The store (+) lists the bots of a bot\n"
           "server the host runs on 127.0.0.1 and downloads them. Nothing else reaches the\n"
           "network.\n"
           "\n"
           "Options:\n"
           "  --home DIR        keep the store and the bots in DIR (default: merrow-demo in the\n"
           "                    user's cache folder, kept between runs; headless: a new\n"
           "                    temporary folder)\n"
           "  --scale 1|2       pixels per point (default: the display's; headless: 2)\n"
           "  --script FILE     plays the steps of FILE, one a line:\n"
           "                      tap TARGET\n"
           "                      drag TARGET DX DY [SECONDS]   (press at TARGET, move by DX,\n"
           "                        DY points over SECONDS, 0.3 by default, release)\n"
           "                      move TARGET   (the pointer rests there, for scroll)\n"
           "                        TARGET: \"text\", #identifier or @X,Y (window points)\n"
           "                      type \"text\"\n"
           "                      key return|backspace|escape|delete|left|right|up|down|home|end\n"
           "                      scroll DX DY   (the wheel where the pointer rests)\n"
           "                      wait SECONDS\n"
           "                      wait-until input|idle|end-of-bot|text \"...\" [TIMEOUT]\n"
           "                        (input: an input shown on screen, awaiting an answer)\n"
           "                      shot NAME   (NAME.png and its view-tree dump NAME.txt)\n"
           "                    an unknown step, a timeout or a target that cannot be found\n"
           "                    ends the run with status 1, naming the line\n"
           "  --headless        no window: time is virtual and moves in steps of 1/30 s;\n"
           "                    without --script, writes the shot \"launcher\"\n"
           "  --out DIR         where shots are written (default: the current folder)\n"
           "  --virtual-clock   the window runs on the same stepped clock (for scripts)\n"
           "  --logs            the framework's logs on standard error\n"
           "  --help            show this text\n";
}

// Arguments are read left to right, and the first bad one ends the reading, so `error` tells a
// single problem and is left untouched on success. An option given twice keeps its last value.
// --help does not end the reading: a bad option after it still gives an error.
std::optional<Options> parseArguments(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves the loop's own `i` onto the value, so the loop does not read that value as an
        // option: with "--out shots --logs", `i` goes from 0 to 1 here and the loop goes on at 2.
        // `argument` is a reference bound before the move, so it still names the option
        // afterwards.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                error = "The option " + argument + " needs a value.";
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--virtual-clock") {
            options.virtualClock = true;
        } else if (argument == "--logs") {
            options.logs = true;
        } else if (argument == "--out" || argument == "--home" || argument == "--script") {
            auto given = value();
            if (!given) {
                return std::nullopt;
            }
            if (argument == "--home" && given->empty()) {
                error =
                    "The option --home needs a folder, not an empty name: give the folder to keep the "
                    "store and the bots in, or leave the option out for the default one.";
                return std::nullopt;
            }
            (argument == "--out"    ? options.out
             : argument == "--home" ? options.home
                                    : options.script) = *given;
        } else if (argument == "--scale") {
            auto given = value();
            if (!given) {
                return std::nullopt;
            }
            // The value is compared as text, so "2.0" is refused as well as "3", and no number has
            // to be parsed.
            if (*given != "1" && *given != "2") {
                error = "The scale is 1 or 2.";
                return std::nullopt;
            }
            options.scale = *given == "1" ? 1.0 : 2.0;
        } else {
            error = "Unknown option: " + argument + ". See --help.";
            return std::nullopt;
        }
    }
    return options;
}

pf::Result<std::vector<Step>> loadSteps(const Options& options) {
    if (!options.script) {
        // The default steps go through the same parser as a script file, so they must stay valid
        // in its syntax.
        return parseScript("wait-until idle\nshot launcher\n");
    }
    // A script is a regular file of steps: a folder, a device or an endless file is refused,
    // as is a file far longer than any script of steps.
    auto text = pf::FileManager::readRegularFile(*options.script, kMaxScriptBytes);
    if (!text) {
        return pf::Error{"demo_host", 66,
                         "The script cannot be read: " + text.error().localizedDescription + "."};
    }
    return parseScript(*text);
}

pf::Result<void> writeShot(const std::filesystem::path& dir, const std::string& name,
                           const pf::UIImage& image, const std::string& dump) {
    // The picture is encoded before anything touches the disk: an image that cannot be encoded
    // leaves no folder and no half of a shot.
    auto png = image.pngData();
    if (!png.ok()) {
        return png.error();
    }
    // The error can be dropped because a folder that could not be made shows up below, as streams
    // that do not open. An empty `dir` also works: joined with NAME.png it is just NAME.png, in
    // the current folder.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    std::ofstream picture(dir / (name + ".png"), std::ios::binary | std::ios::trunc);
    picture.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    std::ofstream tree(dir / (name + ".txt"), std::ios::trunc);
    tree << dump;
    if (!picture || !tree) {
        return pf::Error{"demo_host", 4, "The shot " + name + " cannot be written in " + dir.string() + "."};
    }
    return pf::Result<void>::success();
}

int runHeadless(const Options& options, std::ostream& log) {
    // Loaded before any folder is made or host started, so a bad script ends the run with nothing
    // to clean up.
    auto steps = loadSteps(options);
    if (!steps.ok()) {
        log << "demo_host: " << steps.error().localizedDescription << '\n';
        return 1;
    }
    // Without a home of its own, the run starts fresh in a temporary folder.
    std::filesystem::path home;
    // Marks the folder as this run's own; only then is it deleted at the end. A folder given with
    // --home is kept.
    bool temporary = false;
    if (options.home) {
        home = *options.home;
    } else {
        auto made = console_host::makeTemporaryFolder("merrow-demo", "--home");
        if (!made) {
            log << "demo_host: " << made.error().localizedDescription << '\n';
            return 2;
        }
        home = *made;
        temporary = true;
    }
    const double scale = options.scale.value_or(2);
    const std::filesystem::path out = options.out.value_or(".");

    // The block below ends the life of the runner and this function's hold on the host before the
    // temporary home is removed.
    int status = 0;
    {
        // The host has to be owned by a shared_ptr: start() takes a weak pointer to itself to
        // serve as the delegate of the framework and of its screens.
        auto host = std::make_shared<DemoHost>(log);
        auto started = host->start({home, true, scale, options.logs});
        if (!started.ok()) {
            log << "demo_host: " << started.error().localizedDescription << '\n';
            status = 2;
        } else {
            // The steps are moved into the runner, so `steps` is not to be read after this. The
            // callback holds `host`, `scale` and `out` by reference; all three outlive the runner.
            ScriptRunner runner(*host, std::move(*steps), [&](const std::string& name) -> pf::Result<void> {
                auto image = host->picture(scale);
                if (!image) {
                    return pf::Error{"demo_host", 5, "the window could not be drawn"};
                }
                // The dump is taken with no advance since the picture, so both files show the same
                // moment.
                return writeShot(out, name, *image, host->treeDump());
            });
            // Timers, queued work and layout move on between two ticks. A tick that ends the
            // script is not followed by an advance, so the host stays as the last step left it.
            while (runner.tick() == ScriptRunner::State::running) {
                host->advance(DemoHost::kStep);
            }
            if (runner.state() == ScriptRunner::State::failed) {
                log << "demo_host: " << runner.failure() << '\n';
                status = 1;
            }
        }
        // Serves both branches: after a start that failed, stop() returns at once. The host's
        // destructor calls it again, which then does nothing.
        host->stop();
    }
    // Comes after the host has stopped, so the folder is not deleted under a running one. A
    // removal that fails does not change the exit status.
    if (temporary) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return status;
}

}  // namespace demo_host
