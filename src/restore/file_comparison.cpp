/*
 * Compares two files byte for byte and, where both pass as text, line by line. CompareFiles reads
 * them whole, splits them into lines and hands these to DiffLines, which trims the common start
 * and end and leaves the rest to Middle. When a file is not text, or the line search gives up, the
 * result holds only the sizes, the equality and the place of the first differing byte.
 */
#include "restore/file_comparison.h"

#include <algorithm>
#include <string_view>

#include "platform/native_file.h"

namespace restore {
namespace {

bool IsText(const std::string& bytes) {
    return bytes.size() <= kLargestTextFile && bytes.find('\0') == std::string::npos;
}

// The lines of a text, each without its "\n" or "\r\n"; a last line without an end counts.
std::vector<std::string> SplitLines(std::string_view text) {
    // "a\r\nb\n" gives "a" and "b": an end of line at the very end starts no further line, and an
    // empty text has none. Files that differ only in their line ends therefore give equal lines
    // although their bytes differ.
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Myers' greedy search for a shortest edit script between a and b, keeping each round's
// furthest reaching paths so that the script can be walked back from the end.
std::optional<std::vector<DiffLine>> Middle(const std::vector<std::string>& a,
                                            const std::vector<std::string>& b, std::size_t from,
                                            std::size_t a_end, std::size_t b_end) {
    // x counts lines taken from a and y lines taken from b, both from `from` on; diagonal k is x -
    // y. A step right removes a line of a, a step down adds one of b.
    const int n = static_cast<int>(a_end - from);
    const int m = static_cast<int>(b_end - from);
    const int most = std::min(n + m, kMostLineEdits);
    // One place more on each side than the outermost diagonal, since round d also reads k - 1 and
    // k + 1.
    const int offset = most + 1;
    std::vector<std::vector<int>> rounds;
    std::vector<int> reach(static_cast<std::size_t>(2 * offset + 1), 0);
    // A diagonal's place in a round's furthest reaches.
    const auto at = [offset](int diagonal) {
        const int index = diagonal + offset;
        return static_cast<std::size_t>(index);
    };
    const auto same = [&](int x, int y) {
        return a[from + static_cast<std::size_t>(x)] == b[from + static_cast<std::size_t>(y)];
    };
    int found = -1;
    // Round d finds how far d edits lead on each diagonal. For a = A B and b = B C, round 0 stops
    // at (0, 0), round 1 removes A and follows B to (2, 1), and round 2 adds C and arrives at (2,
    // 2).
    for (int d = 0; d <= most && found < 0; ++d) {
        // Diagonals of a round are all even or all odd, like d, so the neighbours read here still
        // hold the values of the round before.
        for (int k = -d; k <= d; k += 2) {
            // Comes from the neighbour that reaches further, downwards from k + 1 or to the right
            // from k - 1; a tie goes right. In round 0 the zero that `reach` starts with at
            // diagonal 1 gives x = 0.
            int x = (k == -d || (k != d && reach[at(k - 1)] < reach[at(k + 1)]))
                        ? reach[at(k + 1)]
                        : reach[at(k - 1)] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) ++x, ++y;
            reach[at(k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        // A copy of the whole array, because the next rounds overwrite it and the walk back needs
        // each round as it stood.
        rounds.push_back(reach);
    }
    // More than kMostLineEdits edits would be needed; the limit bounds both the time and the
    // rounds kept.
    if (found < 0) return std::nullopt;
    // Walked back from the end, the script comes out last line first.
    std::vector<DiffLine> reversed;
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& before = rounds[static_cast<std::size_t>(d - 1)];
        const int k = x - y;
        // Must be the same choice as in the search, ties included, or the walk leaves the path
        // that was found.
        const bool down = k == -d || (k != d && before[at(k - 1)] < before[at(k + 1)]);
        const int previous_k = down ? k + 1 : k - 1;
        const int previous_x = before[at(previous_k)];
        const int previous_y = previous_x - previous_k;
        const int start_x = down ? previous_x : previous_x + 1;
        // Equal lines followed after the edit of this round come off before the edit itself, as
        // the walk goes backwards.
        while (x > start_x) {
            --x, --y;
            reversed.push_back({LineMark::kSame, a[from + static_cast<std::size_t>(x)]});
        }
        if (down) {
            reversed.push_back({LineMark::kAdded, b[from + static_cast<std::size_t>(previous_y)]});
        } else {
            reversed.push_back(
                {LineMark::kRemoved, a[from + static_cast<std::size_t>(previous_x)]});
        }
        x = previous_x;
        y = previous_y;
    }
    // What is left is round 0, the equal lines before the first edit, where x and y are the same.
    while (x > 0) {
        --x;
        reversed.push_back({LineMark::kSame, a[from + static_cast<std::size_t>(x)]});
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

}  // namespace

std::optional<std::vector<DiffLine>> DiffLines(const std::vector<std::string>& first,
                                               const std::vector<std::string>& second) {
    // The lines both begin and end with are set aside first: most versions differ in a few
    // places, and the search then only looks at the part between.
    std::size_t prefix = 0;
    while (prefix < first.size() && prefix < second.size() && first[prefix] == second[prefix])
        ++prefix;
    std::size_t first_end = first.size();
    std::size_t second_end = second.size();
    // Stopping at `prefix` keeps a line from being counted at both ends: with "a" against "a",
    // "a", the prefix takes the first line and the second is left as added.
    while (first_end > prefix && second_end > prefix &&
           first[first_end - 1] == second[second_end - 1]) {
        --first_end, --second_end;
    }
    std::optional<std::vector<DiffLine>> middle =
        Middle(first, second, prefix, first_end, second_end);
    if (!middle) return std::nullopt;
    std::vector<DiffLine> lines;
    lines.reserve(prefix + middle->size() + (first.size() - first_end));
    for (std::size_t i = 0; i < prefix; ++i) lines.push_back({LineMark::kSame, first[i]});
    for (DiffLine& line : *middle) lines.push_back(std::move(line));
    for (std::size_t i = first_end; i < first.size(); ++i)
        lines.push_back({LineMark::kSame, first[i]});
    return lines;
}

platform::Result<FileComparison> CompareFiles(const std::string& first_native,
                                              const std::string& second_native) {
    platform::Result<std::string> first = platform::ReadWholeFile(first_native);
    if (!first.ok()) return first.status();
    platform::Result<std::string> second = platform::ReadWholeFile(second_native);
    if (!second.ok()) return second.status();
    FileComparison comparison;
    comparison.first_size = first->size();
    comparison.second_size = second->size();
    comparison.equal = *first == *second;
    // Equal texts come this way too and give their lines all marked as the same.
    if (IsText(*first) && IsText(*second)) {
        if (std::optional<std::vector<DiffLine>> lines =
                DiffLines(SplitLines(*first), SplitLines(*second))) {
            comparison.as_text = true;
            comparison.lines = std::move(*lines);
            return comparison;
        }
    }
    if (!comparison.equal) {
        // With both ends given, the search stops at the end of the shorter file: "ab" against
        // "abc" gives 2, the size of the first.
        const auto [at, other] =
            std::mismatch(first->begin(), first->end(), second->begin(), second->end());
        comparison.first_difference = static_cast<std::uint64_t>(at - first->begin());
    }
    return comparison;
}

}  // namespace restore
