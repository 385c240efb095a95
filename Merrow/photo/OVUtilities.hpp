// Geometry of an image placed inside a box: the rectangles of the aspect modes and the centre
// of a box placed at one of the nine spots of a larger box (both measured from the larger
// box's top-left corner). Pure functions on plain values; any thread.
#pragma once

#include "platform/geom/Geometry.hpp"

struct OVUtilities {
    // (0, 0, size).
    static pf::Rect rect(pf::Size forSize);
    // The largest rectangle of `forSize`'s aspect ratio inside `insideRect`, centred in it.
    // A size without width or height gives an empty rectangle at the centre of `insideRect`.
    static pf::Rect aspectFitRect(pf::Size forSize, const pf::Rect& insideRect);
    // The smallest rectangle of `forSize`'s aspect ratio that covers `insideRect`'s size, its
    // free side rounded down to whole points, at the origin. A size without width or height
    // gives (0, 0, 0, 0).
    static pf::Rect aspectFillRect(pf::Size forSize, const pf::Rect& insideRect);

    static pf::Point center(pf::Size forSize);
    static pf::Point centerTop(pf::Size forSize, pf::Size insideSize);
    static pf::Point centerBottom(pf::Size forSize, pf::Size insideSize);
    static pf::Point centerLeft(pf::Size forSize, pf::Size insideSize);
    static pf::Point centerRight(pf::Size forSize, pf::Size insideSize);
    static pf::Point topLeft(pf::Size forSize, pf::Size insideSize);
    static pf::Point topRight(pf::Size forSize, pf::Size insideSize);
    static pf::Point bottomLeft(pf::Size forSize, pf::Size insideSize);
    static pf::Point bottomRight(pf::Size forSize, pf::Size insideSize);
};
