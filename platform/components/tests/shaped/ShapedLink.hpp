// The link of the shaped-link tests: the process moves itself into a network namespace of its
// own before any thread starts, and shapes that namespace's loopback with `tc`, so that the
// picture servers on 127.0.0.1 and the real HTTP client share one link the kernel's TCP runs
// over, with its bursts, its queue and its loss recovery. Each test process has its own link, so
// that the cases run side by side.
#pragma once

#include <string>
#include <vector>

namespace pf::test {

// Why the process could not make its own shaped link; empty once it has.
const std::string& ownNetworkProblem();
// Moves the process into a network namespace of its own, with its loopback up at an ordinary
// link's packet size (the loopback's own 64 KB would let one packet carry a picture). Call it
// before any thread starts: a namespace is entered by the whole process only while it has one.
void enterOwnNetwork();

// The queue that shapes the link: a token bucket that holds half a second of packets, or a
// hierarchical token bucket class over the device's own queue of packets.
enum class LinkQueue { tbf, htb };

// How a link's rate goes over a case.
enum class RateChanges {
    steady,
    // A third of the rate from 8 s to 20 s, then the rate again.
    dropsAndComesBack,
    // Next to nothing (8 kbit/s) for 2 s in every 10, from 8 s on.
    pausesEvery10s,
};

// Bytes on the link for each byte a TCP stream carries: each segment of 1448 bytes travels in a
// packet of 1514 on the loopback (link, IP and TCP headers with timestamps), and the other side
// acknowledges every second one with a packet of 66 bytes.
inline constexpr double kWireBytesPerByte = (1514.0 + 33.0) / 1448.0;

struct LinkPlan {
    LinkQueue queue = LinkQueue::tbf;
    int kbit = 250;
    RateChanges changes = RateChanges::steady;

    // The rate at `seconds` from the start.
    int kbitAt(double seconds) const;
    // The seconds from `from` by which the link, at its planned rates, carries `bytes` bytes on
    // the wire.
    double timeToCarry(double from, double bytes) const;
};

// Shapes the loopback to `kbit` kbit/s: the first call makes the queue, later ones change its
// rate. Whether `tc` did it.
bool shapeLink(LinkQueue queue, int kbit, bool first);
// The bytes the loopback's root queue sent so far, by `tc`'s count; -1 when it could not be read.
long long linkSentBytes();

}  // namespace pf::test
