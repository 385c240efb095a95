// The console example host: plays the sample bots in the terminal (see ConsoleHost.hpp).
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/console_host/ConsoleHost.hpp"
#include "platform/runtime/ServiceContext.hpp"

int main(int argc, char** argv) {
    std::string error;
    auto options = console_host::parseArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << error << '\n';
        return 64;
    }
    if (options->help) {
        std::cout << console_host::usage();
        return 0;
    }
    std::ifstream answers;
    if (options->answersFile) {
        answers.open(*options->answersFile);
        if (!answers) {
            std::cerr << "The answers file " << *options->answersFile << " cannot be read.\n";
            return 66;
        }
    }
    auto host =
        std::make_shared<console_host::ConsoleHost>(options->answersFile ? answers : std::cin, std::cout);
    const int status = host->run(*options);
    // The framework's singletons go before the process's static data they refer to.
    host.reset();
    pf::ServiceContext::current().reset();
    return status;
}
