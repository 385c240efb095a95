// Compares the shots of a tour with their reference pictures, as the tour's test does: every
// reference needs a shot of the same name that matches it within the gallery's tolerance.
//   merrow_demo_compare REFERENCES SHOTS
// Exit status 0 when all match, 1 otherwise (each difference named on standard error).
#include <filesystem>
#include <iostream>

#include "apps/gallery/GalleryPicture.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Usage: merrow_demo_compare REFERENCES SHOTS\n";
        return 64;
    }
    const std::filesystem::path references = argv[1];
    const std::filesystem::path shots = argv[2];
    int compared = 0;
    int failed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(references, error)) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        ++compared;
        const std::string name = entry.path().filename().string();
        auto reference = gallery::readPNG(entry.path());
        auto shot = gallery::readPNG(shots / name);
        if (!reference.ok() || !shot.ok()) {
            std::cerr << name << ": " << (shot.ok() ? reference.error() : shot.error()).localizedDescription
                      << '\n';
            ++failed;
            continue;
        }
        const auto comparison = gallery::compare(*shot, *reference);
        if (!comparison.matches()) {
            std::cerr << name << ": " << comparison.summary() << '\n';
            if (comparison.difference) {
                (void)gallery::writePNG(*comparison.difference, shots / ("difference-" + name));
            }
            ++failed;
        }
    }
    if (error || compared == 0) {
        std::cerr << "No reference pictures in " << references << '\n';
        return 1;
    }
    std::cout << compared - failed << " of " << compared << " pictures match their references\n";
    return failed == 0 ? 0 : 1;
}
