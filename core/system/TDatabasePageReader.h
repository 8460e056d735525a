#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace TS50 {

// Reads the b-tree pages of a database file from its bytes, as the database's documented file
// format lays them out, without the database engine: what a damaged file still holds, page by
// page, whichever page above a page is lost.
//
// The work is bounded by the file's size however its pages point at each other: a page is read
// at most once (a tree claims the pages it reaches; pages on the free list, past the file's end or
// taken by an overflow chain are not read as b-tree pages), and a value's overflow chain stops at
// a page that is out of range or used already.
class TDatabasePageReader {
public:
    struct TValue {
        enum Kind { kNull, kInteger, kReal, kText, kBlob };
        Kind kind = kNull;
        std::int64_t integer = 0;
        // Text or blob bytes.
        std::string bytes;
    };
    using TRecord = std::vector<TValue>;
    // A table row (its row id and record) or an index entry (its record, which ends with the row id).
    struct TCell {
        std::int64_t rowId = 0;
        TRecord record;
    };
    enum class TPageKind { kNone, kTableLeaf, kTableInterior, kIndexLeaf, kIndexInterior };
    using TCellHandler = std::function<void(const TCell&)>;

    explicit TDatabasePageReader(std::string_view file);

    // Whether the file begins with the format's header; otherwise the free list is unknown. The page
    // size is the one the pages read under, which is the header's unless another reads more pages.
    bool HasHeader() const { return m_hasHeader; }
    std::uint32_t PageSize() const { return m_pageSize; }
    // The whole pages the file holds (up to the size its header gives).
    std::uint32_t PageCount() const { return m_pageCount; }
    // The page's kind as its header gives it (kNone for a page that is not a sound b-tree page).
    TPageKind KindOf(std::uint32_t page) const;

    // Reads the tree rooted at that page, a table's or an index's: every cell that reads soundly on
    // every page it reaches that no tree claimed before, the cells of an index's inner pages included.
    // Those pages are claimed for it. Answers whether the whole tree was read: false when one of its
    // pages was unreadable, of the other kind or claimed already.
    bool ReadTree(std::uint32_t root, bool index, const TCellHandler& onCell);
    // Every b-tree page that no tree claimed and that is not free, in page order, with its cells.
    void ReadUnclaimedPages(const std::function<void(TPageKind, std::vector<TCell>&)>& onPage);

private:
    enum TPageState : std::uint8_t { kUnread, kClaimed, kNotBTree };
    struct TPageHeader {
        TPageKind kind = TPageKind::kNone;
        std::size_t start = 0;    // the page's first byte in the file
        std::size_t header = 0;   // its b-tree header, from the page's start
        std::size_t pointers = 0; // its array of cell pointers, from the page's start
        std::uint32_t cells = 0;
        std::uint32_t rightChild = 0;
    };

    std::uint32_t Get16(std::size_t at) const;
    std::uint32_t Get32(std::size_t at) const;
    std::uint32_t ReadablePageSize(std::uint32_t stated);
    void ReadHeader();
    void SetPageSize(std::uint32_t pageSize, std::uint32_t usable);
    void SetPageCount(std::uint32_t count);
    void SkipFreePages(std::uint32_t trunk);
    void SkipMapPages(bool autoVacuum);
    bool ParsePage(std::uint32_t page, TPageHeader& out) const;
    // Whether every cell pointer of the page points into the page's cell area.
    bool CellsFit(const TPageHeader& page) const;
    // Reads the page's cells; the children of an inner page are added to children.
    std::vector<TCell> ReadCells(const TPageHeader& page, std::vector<std::uint32_t>* children);
    // The part of a payload on its page counts against the room left on the page.
    bool ReadPayload(const TPageHeader& page, std::size_t at, std::uint64_t size, bool index,
                     std::size_t& room, std::string& out);

    std::string_view m_file;
    bool m_hasHeader = false;
    std::uint32_t m_pageSize = 4096;
    // The page's size less the bytes each page keeps for extensions.
    std::uint32_t m_usable = 4096;
    std::uint32_t m_pageCount = 0;
    // Per page, from page 1 at index 1.
    std::vector<TPageState> m_state;
};

} // namespace TS50
