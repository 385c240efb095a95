// Image files made for tests and benchmarks, written with the same libraries that read them:
// plain pictures of one colour and the small files that cost a decoder much (a GIF whose
// frames are far larger than its canvas, a progressive JPEG of very many scans, a large PNG of
// few bytes). Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace pf::test {

struct SolidColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A width × height PNG of one colour, its rows interlaced or not. Made a row at a time, so a
// large picture costs one row of memory to write.
std::string solidPng(int width, int height, SolidColour colour = {200, 40, 10, 255}, bool interlaced = false);

// A width × height grey PNG written without compression: about width × height bytes, as a
// picture of much detail makes, but cheap to write. Made a row at a time.
std::string uncompressedGreyPng(int width, int height);

// A progressive JPEG of width × height in one colour with `scans` scans (at least the ten the
// encoder writes): its last scan repeated, as a crafted file does.
std::string progressiveJpeg(int width, int height, int scans);

// A GIF with a canvas of canvasWidth × canvasHeight and `frames` frames of frameWidth ×
// frameHeight each (the same frame repeated), without delays.
std::string gifWithFrames(int canvasWidth, int canvasHeight, int frameWidth, int frameHeight, int frames);

}  // namespace pf::test
