// A large body's pieces are mapped and given back in whole pages of the system's page size,
// whatever it is (4 KiB, 16 KiB and 64 KiB are all common): a step of the hand-over that gave
// back part of a page would give back bytes not yet copied. The arithmetic is checked for each of
// those page sizes, and the body itself with the system's page size and with 64 KiB pages (a
// multiple of each of them), so that the machine running the tests need not have them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/PiecedBody.hpp"

namespace pf {
namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// Bytes that tell where they are, so that a piece out of place or lost shows.
std::string piecedBodyBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('A' + (i * 11 + i / 4093) % 26);
    }
    return bytes;
}

struct Growth {
    const char* name;
    std::size_t needed;
    std::size_t limit;
};

const Growth kGrowths[] = {
    {"no limit", 40 * kMiB, SIZE_MAX},
    {"a limit just past 1 MiB", kMiB + 12345, kMiB + 12345},
    {"a limit past the first pieces", 5 * kMiB + 777, 5 * kMiB + 777},
    {"a limit the bytes pass", 3 * kMiB, 300000},
};

TEST(PiecedBodyTest, everyPieceAndEveryStepOfItsHandOverIsWholePages) {
    for (const std::size_t page : {4 * kKiB, 16 * kKiB, 64 * kKiB}) {
        for (const Growth& growth : kGrowths) {
            SCOPED_TRACE(std::to_string(page / kKiB) + " KiB pages, " + growth.name);
            std::size_t mapped = 0;
            std::size_t last = 0;
            while (mapped < growth.needed) {
                last = PiecedBody::nextPiece(mapped, last, growth.needed, growth.limit, page);
                ASSERT_GT(last, 0u);
                EXPECT_EQ(last % page, 0u) << "a piece of " << last;
                mapped += last;
                // The hand-over walks the piece in steps, giving each back once it is copied:
                // each starts on a page and covers whole pages, and together they cover the piece
                // exactly once.
                const std::size_t step = PiecedBody::handOverStep(last, page);
                ASSERT_GT(step, 0u);
                std::size_t covered = 0;
                bool whole = true;
                for (std::size_t at = 0; at < last; at += step) {
                    const std::size_t bytes = std::min(step, last - at);
                    whole = whole && at % page == 0 && bytes % page == 0;
                    covered += bytes;
                }
                EXPECT_TRUE(whole) << "a piece of " << last << " given back in steps of " << step;
                EXPECT_EQ(covered, last);
            }
            if (growth.needed <= growth.limit) {
                EXPECT_LE(mapped, PiecedBody::wholePages(growth.limit, page));
            }
        }
    }
}

TEST(PiecedBodyTest, aBodyIsHandedOverWholeAndCountedWithItsHandOver) {
    const std::size_t system = PiecedBody::systemPageSize();
    for (const std::size_t page : {system, std::max(system, 64 * kKiB)}) {
        for (const Growth& growth : kGrowths) {
            if (growth.needed > 8 * kMiB) {
                continue;  // the arithmetic above covers the long bodies
            }
            SCOPED_TRACE(std::to_string(page / kKiB) + " KiB pages, " + growth.name);
            const std::string bytes = piecedBodyBytes(growth.needed);
            PiecedBody body(page);
            std::size_t told = 0;
            // In pieces of uneven lengths, as a connection gives them.
            for (std::size_t at = 0, piece = 1000; at < bytes.size();
                 at += piece, piece = piece * 7 % 40009 + 1) {
                const std::size_t part = std::min(piece, bytes.size() - at);
                const std::size_t needed = at + part;
                told = body.holding(needed, growth.limit, 0);
                ASSERT_TRUE(body.append(std::string_view(bytes).substr(at, part), needed, growth.limit));
            }
            ASSERT_EQ(body.size(), bytes.size());
            // What it was told last counts its pages and, beside them, the step its hand-over
            // copies and the page it copies into, within the limit while the bytes fit in it.
            const std::size_t pages = PiecedBody::wholePages(bytes.size(), page);
            EXPECT_GE(told, pages);
            if (growth.limit == SIZE_MAX || growth.needed > growth.limit) {
                EXPECT_GE(told, pages + std::max(16 * kKiB, page) + page);
            } else {
                EXPECT_LE(told, PiecedBody::wholePages(growth.limit, page));
            }
            const std::string handed = body.handOver();
            EXPECT_TRUE(body.empty());
            EXPECT_EQ(handed.size(), bytes.size());
            EXPECT_TRUE(handed == bytes);
        }
    }
}

TEST(PiecedBodyTest, aStringsBytesMoveIntoThePiecesWhole) {
    // The string's pages are given back as its bytes are copied: none that holds a byte not yet
    // copied goes, whatever the string's place and capacity.
    const std::size_t system = PiecedBody::systemPageSize();
    for (const std::size_t page : {system, std::max(system, 64 * kKiB)}) {
        for (const std::size_t size : {kMiB - 3, kMiB, 300001ul}) {
            for (const std::size_t spare : {0ul, 5000ul, kMiB}) {
                SCOPED_TRACE(std::to_string(page / kKiB) + " KiB pages, " + std::to_string(size) +
                             " bytes and " + std::to_string(spare) + " spare");
                const std::string expected = piecedBodyBytes(size + 70000);
                std::string string;
                string.reserve(size + spare);
                string.append(expected, 0, size);
                const std::size_t needed = size + 70000;
                PiecedBody body(page);
                const std::size_t told = body.holding(needed, SIZE_MAX, string.capacity());
                ASSERT_TRUE(body.takeFrom(string, needed, SIZE_MAX));
                EXPECT_EQ(string.capacity(), std::string().capacity());
                ASSERT_TRUE(body.append(std::string_view(expected).substr(size), needed, SIZE_MAX));
                // Counted: the pieces' pages, and beside them the step moving with the string's
                // pages at its ends and the one its copied bytes end in (or the hand-over's step).
                EXPECT_GE(told, PiecedBody::wholePages(needed, page) + std::max(16 * kKiB, page) + page);
                EXPECT_LE(told, PiecedBody::wholePages(needed, page) + std::max(16 * kKiB, page) + 3 * page);
                EXPECT_TRUE(body.handOver() == expected);
            }
        }
    }
}

}  // namespace
}  // namespace pf
