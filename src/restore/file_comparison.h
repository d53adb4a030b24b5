// The comparison the program makes itself when no comparison program is at hand: for two text
// files, the lines the second removes and adds against the first (a shortest edit script);
// for any other files whether they are equal, their sizes and the first offset where they
// differ. Both files are read whole, by native path, and nothing is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace restore {

// A text file holds no NUL byte and is at most this long; longer files are compared as bytes.
inline constexpr std::uint64_t kLargestTextFile = std::uint64_t{4} << 20;
// Two texts that need more edits than this are compared as bytes: the edit script's search
// grows with the square of its length.
inline constexpr int kMostLineEdits = 2000;

enum class LineMark { kSame, kRemoved, kAdded };

struct DiffLine {
    LineMark mark;
    std::string text;  // without its line end
    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

struct FileComparison {
    bool equal = false;
    std::uint64_t first_size = 0;
    std::uint64_t second_size = 0;
    // Both are text: every line of both, in order, marked.
    bool as_text = false;
    std::vector<DiffLine> lines;
    // Compared as bytes and not equal: the first offset where they differ (the shorter one's
    // size when one is the other's beginning).
    std::optional<std::uint64_t> first_difference;
};

platform::Result<FileComparison> CompareFiles(const std::string& first_native,
                                              const std::string& second_native);

// The lines of `second` against those of `first`, or none when they need more than
// kMostLineEdits edits.
std::optional<std::vector<DiffLine>> DiffLines(const std::vector<std::string>& first,
                                               const std::vector<std::string>& second);

}  // namespace restore
