#include "platform/ini_file.h"

#include <optional>
#include <vector>

#include "platform/ini_file_internal.h"
#include "platform/native_file.h"
#include "platform/text.h"

namespace platform {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return UpperCase(TrimBlanks(a)) == UpperCase(TrimBlanks(b));
}

// One line of the file without its end-of-line characters.
std::string_view Content(const std::string& line) {
    std::string_view content = line;
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    return content;
}

// The section name when the line is a section header, "[name]".
std::optional<std::string_view> SectionOf(std::string_view content) {
    const std::string_view trimmed = TrimBlanks(content);
    if (trimmed.size() < 2 || trimmed.front() != '[') return std::nullopt;
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trimmed.substr(1, close - 1);
}

// The key of a "key=value" line, and the position of "=".
std::optional<std::size_t> EqualsOf(std::string_view content) {
    const std::string_view trimmed = TrimBlanks(content);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return equals;
}

struct Lines {
    std::vector<std::string> lines;
    std::string newline = "\n";
};

// The lines of a text as getline gives them: each without its "\n", a last line without one
// kept, and no empty line after a final "\n".
Lines SplitLines(std::string_view text) {
    Lines file;
    bool crlf_seen = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') crlf_seen = true;
        file.lines.push_back(std::move(line));
        start = end + 1;
    }
    if (crlf_seen) file.newline = "\r\n";
    return file;
}

// The whole file, empty when it is missing; an error when it cannot be read or is too large
// to be an INI file of ours (never read whole: a file of hundreds of MiB would cost
// gigabytes of memory in lines).
Result<std::string> LoadText(const std::string& path) {
    Result<std::string> text = ReadFileStart(path, kMostIniBytes + 1);
    if (!text.ok()) {
        if (text.status().kind() == StatusKind::kNotFound) return std::string();
        return Status::IoError("it cannot be read: " + text.status().message(), path);
    }
    if (text->size() > kMostIniBytes) {
        return Status::InvalidArgument("it is larger than 1 MiB, which no INI file of arcavex is",
                                       path);
    }
    return text;
}

// The text a read looks at: an unusable file reads as empty.
std::string ReadText(const std::string& path) {
    Result<std::string> text = LoadText(path);
    return text.ok() ? std::move(*text) : std::string();
}

// Index range [begin, end) of the lines after the header of `section`, or nullopt.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const Lines& file,
                                                               std::string_view section) {
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        const auto name = SectionOf(Content(file.lines[i]));
        if (!name || !SameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < file.lines.size() && !SectionOf(Content(file.lines[end]))) ++end;
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

}  // namespace

namespace internal {

std::optional<std::string> IniValue(std::string_view text, std::string_view section,
                                    std::string_view key) {
    const Lines file = SplitLines(text);
    const auto range = FindSection(file, section);
    if (!range) return std::nullopt;
    for (std::size_t i = range->first; i < range->second; ++i) {
        const std::string_view content = Content(file.lines[i]);
        const auto equals = EqualsOf(content);
        if (equals && SameName(content.substr(0, *equals), key)) {
            return std::string(TrimBlanks(content.substr(*equals + 1)));
        }
    }
    return std::nullopt;
}

bool IniHasSection(std::string_view text, std::string_view section) {
    return FindSection(SplitLines(text), section).has_value();
}

std::string IniWithValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
    Lines file = SplitLines(text);
    const std::string entry = std::string(key) + "=" + std::string(value);
    const std::string eol = file.newline == "\r\n" ? "\r" : "";
    if (const auto range = FindSection(file, section)) {
        std::size_t insert_at = range->first;
        bool replaced = false;
        for (std::size_t i = range->first; i < range->second; ++i) {
            const std::string_view content = Content(file.lines[i]);
            const auto equals = EqualsOf(content);
            if (equals && SameName(content.substr(0, *equals), key)) {
                file.lines[i] = entry + eol;
                replaced = true;
                break;
            }
            if (!TrimBlanks(content).empty()) insert_at = i + 1;
        }
        if (!replaced) {
            file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insert_at),
                              entry + eol);
        }
    } else {
        file.lines.push_back("[" + std::string(section) + "]" + eol);
        file.lines.push_back(entry + eol);
    }
    std::string written;
    for (const std::string& line : file.lines) written += line + "\n";
    return written;
}

}  // namespace internal

std::string IniFile::Read(std::string_view section, std::string_view key,
                          std::string_view default_value) const {
    return internal::IniValue(ReadText(path_), section, key).value_or(std::string(default_value));
}

bool IniFile::HasSection(std::string_view section) const {
    return internal::IniHasSection(ReadText(path_), section);
}

Status IniFile::Usable() const {
    const Result<std::string> text = LoadText(path_);
    return text.ok() ? Status::Ok() : text.status();
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) const {
    // A file that could not be read must not be replaced by what a write makes of nothing.
    const Result<std::string> text = LoadText(path_);
    if (!text.ok()) return;
    if (internal::IniValue(*text, section, key) == value) return;
    const std::string written = internal::IniWithValue(*text, section, key, value);
    // Silent by design: the profile-string calls this stands for report nothing either.
    (void)WriteFileReplacing(path_, written);
}

}  // namespace platform
