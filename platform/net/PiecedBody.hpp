// How CurlTransport keeps an answer's body once it passes 1 MiB; the transport's own, not an
// interface for hosts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// A large body, kept in pieces of anonymous memory mapped for it alone, so that all it holds is
// given back to the system when a piece goes (memory that malloc frees may stay with the
// process), and nothing is copied as it grows. The pieces double from kFirstPiece to kPieceBytes,
// then stay at that size, but a piece never reaches past the limit its body grows within
// (growthLimit) while the bytes fit in it: a small body holds little more than its bytes, and a
// large one is held in huge pages where the system offers them (MADV_HUGEPAGE), a page fault for
// each 2 MiB rather than each small page, which is most of what taking a large body costs on a virtual
// machine. A page is held once a byte is written to it, a huge piece's whole at once. The body
// is handed over in a string of its length, each step given back once it is copied (handOver).
//
// Every size it maps and every step it gives back is a whole number of pages of the size it was
// made with (the system's: 4 KiB, 16 KiB and 64 KiB are all common), since the system maps and
// unmaps whole pages only. One thread's alone.
class PiecedBody {
public:
    static constexpr std::size_t kFirstPiece = 128u << 10;
    static constexpr std::size_t kPieceBytes = 2u << 20;
    // The bytes of a smaller piece given back at once as the body is handed over, at least a
    // page; a piece of kPieceBytes is given back whole, since a huge page that is split is not
    // given back at once.
    static constexpr std::size_t kHandOverStep = 16u << 10;
    // A hand-over string at least this long is mapped by malloc for itself (glibc maps every
    // block of 32 MiB and more), so that advising its pages huge touches no other memory.
    static constexpr std::size_t kHugeHandOverFrom = 32u << 20;

    // The system's page size.
    static std::size_t systemPageSize();
    // `bytes` rounded up to whole pages of `page` bytes (down, at the largest size).
    static std::size_t wholePages(std::size_t bytes, std::size_t page);
    // The size of the piece mapped after `mapped` bytes of pieces, the last of `last` (none: 0),
    // for bytes that need `needed` in all, with pages of `page` bytes: twice the last, from
    // kFirstPiece to kPieceBytes, but within `limit` while they fit in it, in whole pages.
    static std::size_t nextPiece(std::size_t mapped, std::size_t last, std::size_t needed, std::size_t limit,
                                 std::size_t page);
    // The bytes of a piece of `pieceBytes` (whole pages of `page` bytes) given back at a time as
    // it is handed over: a whole number of pages, so that each step starts on a page and gives
    // back no byte of the next.
    static std::size_t handOverStep(std::size_t pieceBytes, std::size_t page);

    // `page`: the page size its pieces are mapped and given back in; the system's, or a multiple
    // of it.
    explicit PiecedBody(std::size_t page = systemPageSize());
    ~PiecedBody();
    PiecedBody(const PiecedBody&) = delete;
    PiecedBody& operator=(const PiecedBody&) = delete;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The most the body holds at once while `needed` bytes come in, within `limit`, and until it
    // is handed over: the pages of its pieces then (those it fills, a huge piece whole), with what
    // lives beside them for a moment: what the string of `moving` bytes of capacity its first
    // ones move from (takeFrom) holds while they move, or the step being copied as it is handed
    // over and the last page of the copy, the latter within `limit` while the bytes fit in it.
    std::size_t holding(std::size_t needed, std::size_t limit, std::size_t moving) const;

    // Appends the bytes, mapping the pieces `holding` counted with the same `needed` and `limit`;
    // false when no memory could be mapped for them.
    bool append(std::string_view bytes, std::size_t needed, std::size_t limit);

    // Appends the bytes of `string` as append() does, and frees it. They are copied a step at a
    // time, and the string's whole pages are given back to the system as soon as their bytes are
    // copied (those past its bytes first), so that the string and the pieces together hold no
    // more than the bytes, a step and the string's pages at its ends. False when no memory could
    // be mapped for them; the string is then freed all the same.
    bool takeFrom(std::string& string, std::size_t needed, std::size_t limit);

    // The bytes in a string of their length, each step given back once it is copied; the body is
    // then empty. A long string's pages are advised huge, as the pieces' are.
    std::string handOver();

private:
    struct Piece {
        char* data;
        std::size_t size;
        std::size_t used;
    };

    std::size_t m_page;
    std::vector<Piece> m_pieces;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
    std::size_t m_largest = 0;
};

}  // namespace pf
