// The file header and the page tree of a TopSpeed file: header checks, the walk from the root
// page to the leaves, run-length expansion and the record stream inside a page.
#include <cstdio>
#include <unordered_set>

#include "catalogue/tps/tps_internal.h"

namespace catalogue::tps::internal {
namespace {

// Sixty entries of four bytes take 240 bytes, so the starts fill 0x20 to 0x10F and the ends 0x110
// to 0x1FF. The table stops exactly at kHeaderSize, so one check that 0x200 bytes are present
// covers the unchecked reads of it.
constexpr std::size_t kBlockEntries = 60;
constexpr std::size_t kBlockStarts = 0x20;
constexpr std::size_t kBlockEnds = kBlockStarts + 4 * kBlockEntries;
constexpr std::string_view kSignature = "tOpS";
// A tree with at least two children per node and pages of 256 bytes or more cannot be deeper
// than this in any file of less than a terabyte.
constexpr std::size_t kMaxTreeDepth = 32;

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

platform::Status Corrupt(const std::string& path, const std::string& what) {
    return platform::Status::Corrupt("damaged TopSpeed file: " + what, path);
}

// References count 256-byte units from the end of the header: reference 3 gives 0x200 + 0x300 =
// 0x500. The widening comes before the multiplication because a 32-bit reference times 256 needs
// up to 40 bits.
std::uint64_t PageOffset(std::uint32_t ref) {
    return kHeaderSize + static_cast<std::uint64_t>(ref) * kPageUnit;
}

// Both sizes include the 13 header bytes, and PageBody takes equal sizes to mean an uncompressed
// page. Level 0 marks a leaf.
struct PageHeader {
    std::uint16_t stored_size = 0;
    std::uint16_t unpacked_size = 0;
    std::uint16_t entries = 0;
    std::uint8_t level = 0;
};

// Validates a page before its body is touched. ReadHeader has checked that the blocks end within
// the file, so the body of a page that fits one of them can be cut out without another test
// against the file size.
platform::Result<PageHeader> ReadPageHeader(const PageSource& source, std::uint64_t offset) {
    const std::string where = "page at " + Hex(offset);
    if (offset + kPageHeaderSize > source.file.size()) {
        return Corrupt(source.path, where + " lies outside the file");
    }
    const auto at = static_cast<std::size_t>(offset);
    if (Le32(source.file, at) != offset) {
        return Corrupt(source.path, where + " does not start with its own offset");
    }
    PageHeader page;
    page.stored_size = Le16(source.file, at + 4);
    page.unpacked_size = Le16(source.file, at + 6);
    page.entries = Le16(source.file, at + 10);
    page.level = U8(source.file, at + 12);
    // PageBody subtracts the header size from both values; anything below 13 would wrap round to a
    // huge unsigned length.
    if (page.stored_size < kPageHeaderSize || page.unpacked_size < kPageHeaderSize) {
        return Corrupt(source.path, where + " has a size smaller than its header");
    }
    const std::uint64_t end = offset + page.stored_size;
    bool inside_block = false;
    for (const Block& block : source.header.blocks) {
        if (offset >= block.begin && end <= block.end) inside_block = true;
    }
    if (!inside_block) return Corrupt(source.path, where + " lies outside every block");
    return page;
}

// The page's body after its header, expanded to `unpacked_size - kPageHeaderSize - skip`
// bytes when the page is compressed; the first `skip` bytes are never compressed.
platform::Status PageBody(const PageSource& source, std::uint64_t offset, const PageHeader& page,
                          std::size_t skip, std::string_view& stored_part, std::string_view& body,
                          std::string& expanded) {
    // On return stored_part views the file, while body views either the file or expanded. The
    // caller therefore keeps expanded alive and unchanged for as long as it uses body.
    const std::string_view stored = source.file.substr(
        static_cast<std::size_t>(offset) + kPageHeaderSize, page.stored_size - kPageHeaderSize);
    // Both sizes have to leave room for the skipped bytes, or the subtraction in the ExpandRuns
    // call would wrap. With three children skip is 12, and an unpacked size of 200 then asks for
    // 200 - 13 - 12 = 175 bytes.
    if (skip > stored.size() || kPageHeaderSize + skip > page.unpacked_size) {
        return Corrupt(source.path, "page at " + Hex(offset) + " is too small for its " +
                                        std::to_string(page.entries) + " children");
    }
    stored_part = stored.substr(0, skip);
    body = stored.substr(skip);
    if (page.stored_size == page.unpacked_size) return platform::Status::Ok();
    expanded.clear();
    std::string error;
    if (!ExpandRuns(body, page.unpacked_size - kPageHeaderSize - skip, expanded, error)) {
        return Corrupt(source.path, "page at " + Hex(offset) + ": " + error);
    }
    body = expanded;
    return platform::Status::Ok();
}

}  // namespace

// A failed read leaves the position and the value as they were, here and in the two reads below.
bool ByteCursor::ReadU8(std::uint8_t& value) {
    if (remaining() < 1) return false;
    value = U8(bytes_, position_);
    position_ += 1;
    return true;
}

bool ByteCursor::ReadU16(std::uint16_t& value) {
    if (remaining() < 2) return false;
    value = Le16(bytes_, position_);
    position_ += 2;
    return true;
}

bool ByteCursor::ReadZString(std::string_view& value) {
    const std::size_t zero = bytes_.find('\0', position_);
    if (zero == std::string_view::npos) return false;
    value = bytes_.substr(position_, zero - position_);
    position_ = zero + 1;
    return true;
}

bool HasPlainHeaderMarks(std::string_view first_bytes) {
    return first_bytes.size() >= kHeaderSize && Le32(first_bytes, 0) == 0 &&
           Le16(first_bytes, 4) == kHeaderSize && first_bytes.substr(0x0E, 4) == kSignature;
}

platform::Result<FileHeader> ReadHeader(std::string_view file, const std::string& path) {
    if (file.size() < kHeaderSize) {
        return Corrupt(
            path, "the file has " + std::to_string(file.size()) + " bytes, fewer than a header");
    }
    if (!HasPlainHeaderMarks(file)) return Corrupt(path, "the header lacks its signature");
    // Bounds are tested against this recorded length, not the file size: bytes after it are
    // tolerated, but no block may reach into them. The test below keeps it from exceeding what is
    // present.
    const std::uint32_t length = Le32(file, 0x06);
    if (length > file.size()) {
        return Corrupt(path, "the file is truncated: its header gives " + std::to_string(length) +
                                 " bytes, " + std::to_string(file.size()) + " are present");
    }
    if (length < kHeaderSize) return Corrupt(path, "the header gives an impossible length");
    FileHeader header;
    for (std::size_t i = 0; i < kBlockEntries; ++i) {
        const std::uint64_t begin = PageOffset(Le32(file, kBlockStarts + 4 * i));
        const std::uint64_t end = PageOffset(Le32(file, kBlockEnds + 4 * i));
        // An unused entry has equal start and end; two zero references, for instance, both give
        // 0x200.
        if (begin == end) continue;
        if (begin > end) {
            return Corrupt(path, "block " + std::to_string(i) + " ends before it starts");
        }
        if (end > length) {
            return Corrupt(path, "block " + std::to_string(i) + " reaches past the end of file");
        }
        header.blocks.push_back({begin, end});
    }
    header.root = PageOffset(Le32(file, 0x1C));
    if (header.root + kPageHeaderSize > length) {
        return Corrupt(path, "the root page lies outside the file");
    }
    return header;
}

// Literal runs and repeats alternate: a count and that many bytes to copy, then a count of how
// often the last copied byte is repeated. The bytes 03 'a' 'b' 'c' 04 expand to "abc" and four
// more 'c', seven bytes in total. On failure out may keep a partial result.
bool ExpandRuns(std::string_view packed, std::size_t size, std::string& out, std::string& error) {
    const std::size_t target = out.size() + size;
    std::size_t in = 0;
    const auto read_count = [&](std::size_t& count) {
        if (in >= packed.size()) return false;
        const std::uint8_t first = U8(packed, in++);
        // Counts below 0x80 take one byte. Otherwise the low seven bits come first and a second
        // byte supplies the higher ones: 0x85 0x02 gives 5 + (2 << 7) = 261.
        if (first < 0x80) {
            count = first;
            return true;
        }
        if (in >= packed.size()) return false;
        count = (first & 0x7Fu) | static_cast<std::size_t>(U8(packed, in++)) << 7;
        return true;
    };
    while (out.size() < target) {
        std::size_t literal = 0;
        if (!read_count(literal)) {
            error = "the compressed data ends early";
            return false;
        }
        // A literal run of at least one byte guarantees that out.back() below has a byte to
        // repeat.
        if (literal == 0) {
            error = "an empty literal run in the compressed data";
            return false;
        }
        if (literal > packed.size() - in) {
            error = "a literal run reaches past the stored data";
            return false;
        }
        if (literal > target - out.size()) {
            error = "a run length reaches past the page";
            return false;
        }
        out.append(packed.substr(in, literal));
        in += literal;
        // The data may end right after a literal run, so no repeat count is read once the target
        // is reached.
        if (out.size() == target) break;
        std::size_t repeat = 0;
        if (!read_count(repeat)) {
            error = "the compressed data ends early";
            return false;
        }
        if (repeat > target - out.size()) {
            error = "a run length reaches past the page";
            return false;
        }
        out.append(repeat, out.back());
    }
    // The driver may leave one spare byte after the last run; more means the sizes are wrong.
    if (packed.size() - in > 1) {
        error = std::to_string(packed.size() - in) + " stray bytes after the compressed data";
        return false;
    }
    return true;
}

// A record is stored as its difference from the one before. In the control byte, bit 0x80
// announces a new length, bit 0x40 a new key length, and the low six bits say how many leading
// bytes to take from the previous record. Lengths not announced carry over. A control byte of 0x08
// after a 9-byte record means equal lengths, eight shared bytes and one new byte.
bool SplitRecords(std::string_view stream, std::size_t count, PageRecords& out,
                  std::string& error) {
    out.bytes.clear();
    out.records.clear();
    std::size_t in = 0;
    const PageRecords::Span* previous = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string record = "record " + std::to_string(i + 1);
        if (in >= stream.size()) {
            error = "the page ends before " + record;
            return false;
        }
        const std::uint8_t control = U8(stream, in++);
        PageRecords::Span span;
        if (previous != nullptr) span = *previous;
        if ((control & 0x80) != 0) {
            if (stream.size() - in < 2) {
                error = "the page ends inside " + record;
                return false;
            }
            span.length = Le16(stream, in);
            in += 2;
        } else if (previous == nullptr) {
            error = record + " has no length";
            return false;
        }
        if ((control & 0x40) != 0) {
            if (stream.size() - in < 2) {
                error = "the page ends inside " + record;
                return false;
            }
            span.key_length = Le16(stream, in);
            in += 2;
        } else if (previous == nullptr) {
            error = record + " has no key length";
            return false;
        }
        const std::size_t shared = control & 0x3Fu;
        const std::size_t previous_length = previous == nullptr ? 0 : previous->length;
        // The shared prefix has to fit in both records: beyond the new length, rest would wrap;
        // beyond the previous length, substr would return fewer bytes than were counted.
        if (shared > span.length || shared > previous_length) {
            error = record + " shares more bytes than there are";
            return false;
        }
        if (span.key_length > span.length) {
            error = record + " has a key longer than itself";
            return false;
        }
        const std::size_t rest = span.length - shared;
        if (rest > stream.size() - in) {
            error = record + " reaches past the end of the page";
            return false;
        }
        // The prefix is copied out first because out.bytes may reallocate while it grows, which
        // would leave a view into it dangling.
        const std::string prefix =
            previous == nullptr ? std::string() : out.bytes.substr(previous->offset, shared);
        span.offset = out.bytes.size();
        out.bytes += prefix;
        out.bytes.append(stream.substr(in, rest));
        in += rest;
        out.records.push_back(span);
        // The push_back may have moved the spans, so the pointer is taken anew.
        previous = &out.records.back();
    }
    if (in != stream.size()) {
        error = std::to_string(stream.size() - in) + " stray bytes after the last record";
        return false;
    }
    return true;
}

platform::Result<std::vector<std::uint64_t>> FindLeaves(const PageSource& source) {
    struct Pending {
        std::uint64_t offset;
        int level;  // the level the page must have; -1 for the root, which sets it
        std::size_t depth;
    };
    std::vector<Pending> pending = {{source.header.root, -1, 0}};
    std::unordered_set<std::uint64_t> visited;
    std::vector<std::uint64_t> leaves;
    std::string expanded;
    PageRecords separators;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        const std::string where = "page at " + Hex(next.offset);
        // Besides cycles this stops a page with two parents, whose records would otherwise be
        // delivered twice.
        if (!visited.insert(next.offset).second) {
            return Corrupt(source.path, where + " is reached twice: the page tree has a cycle");
        }
        if (next.depth > kMaxTreeDepth) {
            return Corrupt(source.path, "the page tree is deeper than " +
                                            std::to_string(kMaxTreeDepth) + " levels");
        }
        const platform::Result<PageHeader> page = ReadPageHeader(source, next.offset);
        if (!page.ok()) return page.status();
        // A child has to stand exactly one level below its parent, so the levels fall along a path
        // until it ends in a leaf at level 0.
        if (next.level >= 0 && page->level != next.level) {
            return Corrupt(source.path, where + " is at level " + std::to_string(page->level) +
                                            " below a page of level " +
                                            std::to_string(next.level + 1));
        }
        if (page->level == 0) {
            leaves.push_back(next.offset);
            continue;
        }
        if (page->entries == 0) return Corrupt(source.path, where + " has no children");
        // The child references are never compressed; the separator keys after them may be.
        std::string_view references;
        std::string_view body;
        const platform::Status status = PageBody(
            source, next.offset, *page, std::size_t{4} * page->entries, references, body, expanded);
        if (!status.ok()) return status;
        std::string error;
        // The separator keys do not steer the walk; splitting them checks that the page holds one
        // for each child and nothing more.
        if (!SplitRecords(body, page->entries, separators, error)) {
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once, on the way out
            return Corrupt(source.path, where + ": " + error);
        }
        // Children are pushed last to first, so the first one is popped next and its whole subtree
        // is finished before its sibling starts. That puts the leaves in tree order, and
        // ReadRecords verifies that their keys ascend.
        for (std::size_t child = page->entries; child-- > 0;) {
            pending.push_back(
                {PageOffset(Le32(references, 4 * child)), page->level - 1, next.depth + 1});
        }
    }
    return leaves;
}

// SplitRecords copies the records into out, replacing what was there, so out stays valid after the
// local expansion buffer is gone and can be reused for the next leaf.
platform::Status ReadLeaf(const PageSource& source, std::uint64_t offset, PageRecords& out) {
    const platform::Result<PageHeader> page = ReadPageHeader(source, offset);
    if (!page.ok()) return page.status();
    std::string_view none;
    std::string_view body;
    std::string expanded;
    platform::Status status = PageBody(source, offset, *page, 0, none, body, expanded);
    if (!status.ok()) return status;
    std::string error;
    if (!SplitRecords(body, page->entries, out, error)) {
        return Corrupt(source.path, "page at " + Hex(offset) + ": " + error);
    }
    return platform::Status::Ok();
}

}  // namespace catalogue::tps::internal
