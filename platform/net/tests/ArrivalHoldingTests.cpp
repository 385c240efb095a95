// What a transfer tells its arrival it holds is what its body holds, never less: a small body's
// buffer, which grows as the bytes come, at most to twice them, never past the length announced
// within the request's cap, nor past the arrival's own bound while the bytes fit in it, nor past
// the cap, and is the body delivered; a larger body's pages, within the same bounds, with nothing
// grown ahead of its bytes, and beside them, while its first bytes move from the string (whose
// pages are given back as they are copied), the step moving, counted whole; delivered in a string
// of its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/net/HttpClient.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/OneAnswerServer.hpp"

namespace pf {
namespace {

// A body whose bytes tell where they are, so that a piece out of place shows.
std::string bodyOf(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return body;
}

std::string chunked(const std::string& body, std::size_t chunkBytes) {
    std::string framed;
    for (std::size_t at = 0; at < body.size(); at += chunkBytes) {
        const std::size_t bytes = std::min(chunkBytes, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes);
        framed += size;
        framed.append(body, at, bytes);
        framed += "\r\n";
    }
    return framed + "0\r\n\r\n";
}

struct Offer {
    std::uint64_t taken = 0;
    std::size_t piece = 0;
    std::optional<std::uint64_t> length;
    std::uint64_t holding = 0;
};

// The bodies the transport keeps in a string of their own as they grow; larger ones are kept in
// pieces.
constexpr std::size_t kSmallBody = 1u << 20;

class ArrivalHoldingTest : public test::VirtualClockTest {};

TEST_F(ArrivalHoldingTest, anArrivalIsToldTheBytesTheBodysBufferHolds) {
    enum class Framing { announced, untilClosed, chunked };
    struct Case {
        const char* name;
        Framing framing;
        std::size_t bodyBytes;
        std::size_t cap;
        // The arrival's bound on the buffer, when it gives one.
        std::optional<std::uint64_t> most = std::nullopt;
    };
    const Case cases[] = {
        {"announced", Framing::announced, (1u << 20) + 12345, 4u << 20},
        {"announced, as long as the cap", Framing::announced, (1u << 20) + 12345, (1u << 20) + 12345},
        {"announced, with a bound below the length", Framing::announced, (1u << 20) + 12345, 4u << 20,
         300000},
        {"until the connection closes", Framing::untilClosed, (1u << 20) + 12345, 4u << 20},
        {"until the connection closes, as long as the cap", Framing::untilClosed, (1u << 20) + 12345,
         (1u << 20) + 12345},
        {"chunked", Framing::chunked, (1u << 20) + 12345, 4u << 20},
        {"chunked, as long as the cap", Framing::chunked, (1u << 20) + 12345, (1u << 20) + 12345},
        {"chunked, a small body", Framing::chunked, 100, 4u << 20},
        {"chunked, with a bound the body fits", Framing::chunked, (1u << 20) + 12345, 4u << 20,
         (1u << 20) + 20000},
        {"chunked, with a bound the body passes", Framing::chunked, (1u << 20) + 12345, 4u << 20, 300000},
        {"announced, a small body", Framing::announced, 50000, 4u << 20},
        {"announced, a small body, with a bound below the length", Framing::announced, 50000, 4u << 20,
         30000},
        {"chunked, a body of many pieces", Framing::chunked, (5u << 20) + 777, 8u << 20},
        {"announced, a body of many pieces", Framing::announced, (5u << 20) + 777, 8u << 20},
    };
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = bodyOf(c.bodyBytes);
        std::string answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        switch (c.framing) {
            case Framing::announced:
                answer += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                break;
            case Framing::untilClosed:
                answer += "\r\n" + body;
                break;
            case Framing::chunked:
                answer += "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, 40000);
                break;
        }
        test::OneAnswerServer server(answer, 64u << 10);
        auto client = std::make_shared<HttpClient>();
        client->setPolicy({.allowInsecureLoopback = true});
        auto mutex = std::make_shared<std::mutex>();
        auto offers = std::make_shared<std::vector<Offer>>();
        HttpRequest request{.url = server.url("/picture"), .bodyLimit = c.cap};
        request.arrival = std::make_shared<HttpArrival>(
            [mutex, offers](std::uint64_t taken, std::string_view piece, std::optional<std::uint64_t> length,
                            std::uint64_t holding) {
                std::lock_guard lock(*mutex);
                offers->push_back({taken, piece.size(), length, holding});
                return true;
            },
            c.most ? HttpArrival::MostHolding([most = *c.most] { return most; }) : nullptr);
        std::optional<HttpOutcome> outcome;
        client->send(request, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
        EXPECT_EQ(outcome->value().body, body);

        std::lock_guard lock(*mutex);
        ASSERT_FALSE(offers->empty());
        const std::optional<std::uint64_t> announced =
            c.framing == Framing::announced ? std::optional<std::uint64_t>(body.size()) : std::nullopt;
        // A larger body's pages are whole pages, however many of their bytes it uses.
        const auto pages = [&](std::uint64_t bytes) { return (bytes + page - 1) / page * page; };
        // The step a larger body's first bytes move from its string in, of whole pages, and a page.
        const std::uint64_t smallStep = std::max<std::uint64_t>(16u << 10, page) + page;
        for (std::size_t i = 0; i < offers->size(); ++i) {
            const Offer& offer = (*offers)[i];
            const std::uint64_t held = offer.taken + offer.piece;
            EXPECT_EQ(offer.length, announced);
            EXPECT_GE(offer.holding, held);
            // What lives beside a larger body's pages as its first bytes move from the string: the
            // step being copied, with the string's pages at its ends and the one its copied bytes
            // end in, counted whole while both live.
            std::uint64_t besideAtMost = 0;
            if (held > kSmallBody && offer.taken <= kSmallBody) {
                besideAtMost = smallStep + 2 * page;
                EXPECT_GE(offer.holding, pages(held) + (16u << 10));
            }
            EXPECT_LE(offer.holding, pages(c.cap) + besideAtMost);
            if (announced) {
                EXPECT_LE(offer.holding, pages(*announced) + besideAtMost);
            }
            if (c.most && held <= *c.most) {
                EXPECT_LE(offer.holding, pages(*c.most) + besideAtMost);
            }
            if (held <= kSmallBody) {
                EXPECT_LE(offer.holding, std::max<std::uint64_t>(2 * held, std::string().capacity()));
            } else if (held <= (2u << 20) - (128u << 10)) {
                // In its first pieces (1,920 KiB): its pages, and the string its first
                // bytes move from or the step its hand-over copies and the page it copies into.
                EXPECT_LE(offer.holding, held + page + kSmallBody + page);
            } else {
                // Then whole pieces of 2 MiB (huge pages), the one its hand-over copies and the
                // page it copies into.
                EXPECT_LE(offer.holding, held + (2u << 20) + (2u << 20) + page);
            }
        }
        if (body.size() <= kSmallBody) {
            // The body delivered is the buffer the arrival was told of, not a copy of it: with
            // its length announced, a buffer of that length.
            EXPECT_EQ(outcome->value().body.capacity(), offers->back().holding);
        } else {
            EXPECT_EQ(outcome->value().body.capacity(), body.size());
        }
        if (announced) {
            EXPECT_EQ(outcome->value().body.capacity(), *announced);
        }
        client.reset();
    }
}

}  // namespace
}  // namespace pf
