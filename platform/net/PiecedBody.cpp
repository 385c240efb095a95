#include "platform/net/PiecedBody.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace pf {

std::size_t PiecedBody::systemPageSize() {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t PiecedBody::wholePages(std::size_t bytes, std::size_t page) {
    const std::size_t whole = bytes / page * page;
    // A limit of the largest size (no limit) has no whole page past it: its last part is left out.
    return whole == bytes || whole > SIZE_MAX - page ? whole : whole + page;
}

std::size_t PiecedBody::nextPiece(std::size_t mapped, std::size_t last, std::size_t needed, std::size_t limit,
                                  std::size_t page) {
    std::size_t size =
        last == 0 ? wholePages(kFirstPiece, page) : std::min(2 * last, wholePages(kPieceBytes, page));
    if (needed <= limit) {
        size = std::min(size, wholePages(limit, page) - mapped);
    }
    return size;
}

std::size_t PiecedBody::handOverStep(std::size_t pieceBytes, std::size_t page) {
    return pieceBytes >= kPieceBytes ? pieceBytes : wholePages(kHandOverStep, page);
}

PiecedBody::PiecedBody(std::size_t page) : m_page(page) {}

PiecedBody::~PiecedBody() {
    for (const Piece& piece : m_pieces) {
        munmap(piece.data, piece.size);
    }
}

std::size_t PiecedBody::holding(std::size_t needed, std::size_t limit, std::size_t moving) const {
    std::size_t mapped = m_mapped;
    std::size_t last = m_pieces.empty() ? 0 : m_pieces.back().size;
    std::size_t largest = m_largest;
    while (mapped < needed) {
        last = nextPiece(mapped, last, needed, limit, m_page);
        mapped += last;
        largest = std::max(largest, last);
    }
    const std::size_t before = mapped - last;
    const std::size_t pages = before + (last >= kPieceBytes ? last : wholePages(needed - before, m_page));
    const std::size_t step = handOverStep(largest, m_page);
    const std::size_t copy = needed >= kHugeHandOverFrom ? kPieceBytes : m_page;
    // While the first bytes move, the string holds the step being copied, the page its copied
    // bytes end in, and its first and last pages, which hold other memory too and are never
    // given back before it is freed (takeFrom); its other pages are the pieces' bytes to come.
    // Counted whole: they live while the body is asked.
    const std::size_t moved = std::min(moving, wholePages(kHandOverStep, m_page) + 3 * m_page);
    // The hand-over comes once every byte is in, after the last time the body is asked, one
    // transfer of the worker's at a time: while the bytes fit in the limit, its step is counted
    // within it.
    const std::size_t handedOver = pages + step + copy;
    return std::max(pages + moved,
                    needed <= limit ? std::min(handedOver, std::max(limit, pages)) : handedOver);
}

bool PiecedBody::append(std::string_view bytes, std::size_t needed, std::size_t limit) {
    while (!bytes.empty()) {
        if (m_pieces.empty() || m_pieces.back().used == m_pieces.back().size) {
            const std::size_t size =
                nextPiece(m_mapped, m_pieces.empty() ? 0 : m_pieces.back().size, needed, limit, m_page);
            void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (data == MAP_FAILED) {
                return false;
            }
            if (size >= kPieceBytes) {
                madvise(data, size, MADV_HUGEPAGE);  // only advice: refused, the pages stay small
            }
            m_pieces.push_back({static_cast<char*>(data), size, 0});
            m_mapped += size;
            m_largest = std::max(m_largest, size);
        }
        Piece& piece = m_pieces.back();
        const std::size_t part = std::min(bytes.size(), piece.size - piece.used);
        std::copy_n(bytes.data(), part, piece.data + piece.used);
        piece.used += part;
        m_size += part;
        bytes.remove_prefix(part);
    }
    return true;
}

bool PiecedBody::takeFrom(std::string& string, std::size_t needed, std::size_t limit) {
    const auto start = reinterpret_cast<std::uintptr_t>(string.data());
    // Only the pages wholly within the string's buffer are given back: the ones at its ends hold
    // other memory of the heap too.
    const std::uintptr_t first = wholePages(start, m_page);
    const std::uintptr_t last = (start + string.capacity()) / m_page * m_page;
    const auto giveBack = [&](std::uintptr_t from, std::uintptr_t to) {
        from = std::max(from / m_page * m_page, first);
        to = std::min(to / m_page * m_page, last);
        if (to > from) {
            madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        }
    };
    giveBack(wholePages(start + string.size(), m_page), last);
    const std::size_t step = wholePages(kHandOverStep, m_page);
    bool appended = true;
    for (std::size_t at = 0; appended && at < string.size(); at += step) {
        const std::size_t part = std::min(step, string.size() - at);
        appended = append(std::string_view(string.data() + at, part), needed, limit);
        // Every byte before the end of this step is copied: the pages up to it go.
        giveBack(start + at, start + at + part);
    }
    std::string().swap(string);
    return appended;
}

std::string PiecedBody::handOver() {
    std::string bytes;
    bytes.reserve(m_size);
    if (m_size >= kHugeHandOverFrom) {
        const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
        const std::uintptr_t first = (start + kPieceBytes - 1) / kPieceBytes * kPieceBytes;
        const std::uintptr_t end = (start + m_size) / kPieceBytes * kPieceBytes;
        if (end > first) {
            madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
        }
    }
    for (const Piece& piece : m_pieces) {
        const std::size_t step = handOverStep(piece.size, m_page);
        for (std::size_t at = 0; at < piece.size; at += step) {
            const std::size_t stepBytes = std::min(step, piece.size - at);
            bytes.append(piece.data + std::min(at, piece.used),
                         piece.data + std::min(at + stepBytes, piece.used));
            munmap(piece.data + at, stepBytes);
        }
    }
    m_pieces.clear();
    m_size = m_mapped = m_largest = 0;
    return bytes;
}

}  // namespace pf
