// A memory-heavy neighbour for a benchmark run: keeps one core busy and the shared caches full
// by writing across a buffer far larger than them, in an order the prefetchers cannot follow,
// until it is ended or its time is up. scripts/bench runs two of them on the cores of one
// benchmark program, to show that the growth check holds on a loaded machine.
// Usage: cache_load [megabytes (default 256)] [seconds (default 600)]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 256;
    const long seconds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 600;
    if (megabytes < 1 || megabytes > 4096 || seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "usage: cache_load [megabytes, 1 to 4096] [seconds, 1 to 3600]\n");
        return 2;
    }
    std::vector<std::uint64_t> buffer(static_cast<std::size_t>(megabytes) * 1024 * 1024 / 8, 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uint64_t state = 88172645463325252ULL;
    std::uint64_t sum = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < (1 << 20); ++i) {
            // xorshift64: a new place in the buffer at each step.
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::uint64_t& word = buffer[state % buffer.size()];
            sum += word;
            word = sum;
        }
    }
    std::printf("%llu\n", static_cast<unsigned long long>(sum & 1));
    return 0;
}
