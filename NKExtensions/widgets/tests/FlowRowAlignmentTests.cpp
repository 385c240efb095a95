/*
 * Pins how nk::alignFlowRows moves frames sideways: elements are grouped into lines by their
 * vertical position, packed from the left inset with a fixed spacing, and optionally centred in a
 * given width. Layout owns the frames and hands out pointers to them, so the function edits them
 * in place and the tests read the x values back afterwards.
 */
#include <gtest/gtest.h>

#include "NKExtensions/widgets/NKFlowRowAlignment.hpp"

namespace {

struct Layout {
    std::vector<pf::Rect> frames;
    std::vector<bool> headers;

    // The elements point into frames, so that vector must not grow or shrink while the list is in
    // use. A headers list shorter than frames counts as false for the rest, which lets most rows
    // leave it empty.
    std::vector<nk::NKFlowRowElement> elements() {
        std::vector<nk::NKFlowRowElement> list;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            list.push_back({&frames[i], i < headers.size() && headers[i]});
        }
        return list;
    }
    std::vector<double> xs() const {
        std::vector<double> out;
        for (const auto& f : frames) {
            out.push_back(f.origin.x);
        }
        return out;
    }
};

TEST(FlowRowAlignment, packsAndCentresEachLine) {
    struct Case {
        const char* name;
        std::vector<pf::Rect> frames;
        std::vector<bool> headers;
        bool centred;
        std::vector<double> expected;
    };
    // The usable width is 300 less the left inset twice, so 280 for an inset of 10. Widths 40 and
    // 60 with spacing 5 make a line of 105, which starts at 10 + 87.5 = 97.5, and its second cell
    // at 142.5. A line of 400 starts at 10 - 60 = -50.
    const Case cases[] = {
        {"one cell packed", {{30, 0, 50, 20}}, {}, false, {10}},
        {"one cell centred", {{30, 0, 50, 20}}, {}, true, {10 + (300 - 20 - 50) / 2.0}},
        {"a line packed whatever the base spacing", {{10, 0, 40, 20}, {90, 0, 60, 20}}, {}, false, {10, 55}},
        {"two lines centred separately",
         {{10, 0, 40, 20}, {90, 0, 60, 20}, {10, 30, 100, 20}},
         {},
         true,
         {10 + (280 - 105) / 2.0, 10 + (280 - 105) / 2.0 + 45, 10 + (280 - 100) / 2.0}},
        {"a taller cell keeps its neighbour on the line",
         {{10, 0, 40, 40}, {60, 20, 40, 20}},
         {},
         false,
         {10, 55}},
        {"a cell at the running bottom opens a line",
         {{10, 0, 40, 20}, {60, 20, 40, 20}},
         {},
         false,
         {10, 10}},
        {"headers keep their frames", {{0, 0, 300, 30}, {25, 40, 40, 20}}, {true, false}, true, {0, 130}},
        {"a wide line starts left of the inset", {{10, 0, 400, 20}}, {}, true, {10 + (280 - 400) / 2.0}},
        {"a footer as wide as the view comes back to 0", {{5, 0, 300, 20}}, {}, true, {0}},
    };
    for (const auto& c : cases) {
        Layout layout{c.frames, c.headers};
        // The footer case has no left inset, so it can centre to 0.
        const double inset = std::string(c.name).find("footer") != std::string::npos ? 0 : 10;
        nk::alignFlowRows(layout.elements(), inset, 5, c.centred, 300.0);
        const auto xs = layout.xs();
        ASSERT_EQ(xs.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            EXPECT_DOUBLE_EQ(xs[i], c.expected[i]) << c.name << " element " << i;
        }
        // Alignment may change x alone; a changed y or size would break the grouping on the next
        // run.
        for (std::size_t i = 0; i < xs.size(); ++i) {
            EXPECT_EQ(layout.frames[i].origin.y, c.frames[i].origin.y);
            EXPECT_EQ(layout.frames[i].size, c.frames[i].size);
        }
    }
}

TEST(FlowRowAlignment, runningItAgainChangesNothingAndNoWidthMeansNoCentring) {
    Layout layout{{{10, 0, 40, 20}, {90, 0, 60, 20}, {10, 30, 100, 20}}, {}};
    nk::alignFlowRows(layout.elements(), 10, 5, true, 320.0);
    const auto first = layout.xs();
    nk::alignFlowRows(layout.elements(), 10, 5, true, 320.0);
    EXPECT_EQ(layout.xs(), first);
    // Without a width the centred positions are packed back to the inset, even though centring was
    // asked for.
    nk::alignFlowRows(layout.elements(), 10, 5, true, std::nullopt);
    EXPECT_EQ(layout.xs(), (std::vector<double>{10, 55, 10}));
}

// Lines must open correctly for negative positions too: both cells span -20 to -10, so they share
// one line and land at 10 and 10 + 40 + 5 = 55.
TEST(FlowRowAlignment, anElementAboveMinusOneStillOpensALine) {
    Layout layout{{{30, -20, 40, 10}, {80, -20, 40, 10}}, {}};
    nk::alignFlowRows(layout.elements(), 10, 5, false, 300.0);
    EXPECT_EQ(layout.xs(), (std::vector<double>{10, 55}));
}

}  // namespace
