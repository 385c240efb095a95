// The demo host: the framework's screens in a window, or headless (see DemoApp.hpp).
#include <iostream>
#include <string>
#include <vector>

#include "apps/demo_host/DemoApp.hpp"
#include "apps/demo_host/DemoWindow.hpp"
#include "platform/runtime/ServiceContext.hpp"

int main(int argc, char** argv) {
    std::string error;
    auto options = demo_host::parseArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << error << '\n';
        return 64;
    }
    if (options->help) {
        std::cout << demo_host::usage();
        return 0;
    }
    const int status = options->headless ? demo_host::runHeadless(*options, std::cerr)
                                         : demo_host::runWindow(*options, std::cerr);
    // The framework's singletons go before the process's static data they refer to.
    pf::ServiceContext::current().reset();
    return status;
}
