/*
 * Turns a message id and its field values into text, then logs it, shows it, holds it back or ends
 * the program, as its level asks. Throw drives this: TextOf picks the level and template, Fill
 * puts the values in, AppendToLog writes the line and the sink gets what is to be shown. Notices
 * raised under a hold gather in held_ until the last release, or a fatal message, passes them to
 * the sink in the order raised.
 */
#include "platform/error_manager.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "platform/clock.h"
#include "platform/native_file.h"
#include "platform/text.h"

namespace platform {
namespace {

struct MessageText {
    MessageLevel level;
    const char* title;
    const char* text;
};

// The user's texts of every message, in one place.
MessageText TextOf(MessageId id) {
    switch (id) {
        case MessageId::kCreateFailed:
            return {MessageLevel::kFatal, "File Creation Error",
                    "Error: (%ErrorText) creating %File."};
        case MessageId::kAccessDenied:
            return {MessageLevel::kNotice, "Access Denied",
                    "Could not get write access to %File so trying read-only."};
        case MessageId::kInvalidKey:
            return {MessageLevel::kNotice, "Invalid Key",
                    "%File key file is invalid. Key must be rebuilt."};
        case MessageId::kRebuildKeyFailed:
            return {MessageLevel::kFatal, "Key was not built",
                    "Error: (%ErrorText) repairing key for %File."};
        case MessageId::kInvalidFile:
            // The closing "|" puts the suffix that Throw adds to a fatal text on a line of its
            // own.
            return {MessageLevel::kFatal, "Invalid File",
                    "%File has an invalid File structure.|Error: %ErrorCode - %Error|"
                    "FileError: %FileErrorCode - %FileError|"};
        case MessageId::kOpenFailed:
            return {MessageLevel::kFatal, "File Access Error",
                    "File %File could not be opened.  Error: %ErrorText."};
        case MessageId::kDuplicateKey:
            return {MessageLevel::kNotice, "Duplicate Key Error",
                    "Adding this record creates a duplicate entry for the key: %Message"};
        case MessageId::kInsertFailed:
            return {MessageLevel::kNotice, "Record Insert Error",
                    "An error was experienced during the creation of a record.|File: %File|"
                    "Error: %ErrorText."};
        case MessageId::kFieldOutOfRange:
            return {MessageLevel::kNotice, "Range Error",
                    "The value of %Field must be in range %Message."};
        case MessageId::kReadFailed:
            return {MessageLevel::kNotice, "File Read Error",
                    "An error was experienced while reading %File; the rows after it were "
                    "not read.|Error: %ErrorText."};
        case MessageId::kIniFileUnusable:
            return {MessageLevel::kNotice, "INI File Error",
                    "%File is left as it is: %ErrorText.|Window placements are neither read from "
                    "it nor written to it."};
    }
    // Reached only by a value outside the enumerators, since each of those returns above; such a
    // message counts as fatal.
    return {MessageLevel::kFatal, "Error", "Unknown message"};
}

}  // namespace

void StandardErrorSink::Show(MessageLevel, const std::string& title, const std::string& text) {
    // A path in the text may hold control characters; "|" alone starts a line.
    std::string lines = EscapeControlCharacters(text);
    // Done after the escaping, which would otherwise escape these line breaks too.
    for (char& c : lines) {
        if (c == '|') c = '\n';
    }
    std::cerr << title << ": " << lines << std::endl;
}

// The sink is kept by pointer and not owned: it must outlive this object or be replaced through
// SetSink before it goes.
ErrorManager::ErrorManager(MessageSink& sink, std::string log_path, EndProgram end_program)
    : sink_(&sink), log_path_(std::move(log_path)), end_program_(std::move(end_program)) {
    if (!end_program_) end_program_ = [](int status) { std::exit(status); };
}

std::string ErrorManager::SetProcedure(std::string name) {
    // The swap leaves the previous name in `name`, so a caller can restore it with a second call.
    std::swap(procedure_, name);
    return name;
}

// Works left to right in one pass. Values go straight to the output and are not scanned again, so
// a "%" inside a file name stays as it is.
std::string ErrorManager::Fill(std::string_view text, const MessageFields& fields) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '%') {
            std::size_t end = pos + 1;
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            // The longest field name that the placeholder starts with ("%FileError" before
            // "%File").
            const std::string_view word = text.substr(pos + 1, end - pos - 1);
            const MessageFields::value_type* best = nullptr;
            for (const auto& field : fields) {
                // With fields "File" and "FileError", the word "FileErrorCode" starts with both;
                // the longer one wins, and "Code" then follows its value as plain text.
                if (word.substr(0, field.first.size()) == field.first &&
                    (best == nullptr || field.first.size() > best->first.size())) {
                    best = &field;
                }
            }
            if (best != nullptr) {
                out += best->second;
                pos += 1 + best->first.size();
                continue;
            }
        }
        // Also takes a "%" that no field matches; the letters after it follow one by one, which
        // keeps an unknown placeholder whole.
        out += text[pos++];
    }
    return out;
}

MessageLevel ErrorManager::Throw(MessageId id, const MessageFields& fields) {
    const MessageText message = TextOf(id);
    const std::string text = Fill(message.text, fields);
    // Logged before the level is looked at, so held and silenced messages reach the log too, and a
    // fatal one does before the program ends.
    if (logging_) AppendToLog(text);
    if (message.level == MessageLevel::kFatal) {
        // Held notices go first, because nothing would show them once the program has ended.
        ShowHeld();
        if (!silent_) sink_->Show(message.level, message.title, text + kFatalSuffix);
        end_program_(kFatalExitStatus);
    } else if (holds_ > 0) {
        if (!silent_) held_.push_back({message.level, message.title, text});
    } else if (!silent_) {
        sink_->Show(message.level, message.title, text);
    }
    return message.level;
}

void ErrorManager::ReleaseNotices() {
    // Nested holds count down: from 2 to 1 shows nothing, from 1 to 0 shows the held notices. A
    // release without a hold does nothing.
    if (holds_ > 0 && --holds_ == 0) ShowHeld();
}

void ErrorManager::ShowHeld() {
    // Taken out first: a sink that raises a message of its own must not see them again.
    const std::vector<Shown> held = std::move(held_);
    // A moved-from vector has no promised content, so it is emptied explicitly before the sink can
    // cause new notices to be added.
    held_.clear();
    for (const Shown& notice : held) sink_->Show(notice.level, notice.title, notice.text);
}

void ErrorManager::AppendToLog(std::string_view text) const {
    const LocalStamp now = LocalStampFromUnixSeconds(std::time(nullptr));
    const CivilDate date = CivilFromDayNumber(now.date);
    // The clock time counts hundredths of a second starting at 1, so 4530001 gives 45300 seconds,
    // printed as 12:35:00. Zero or less prints as 00:00:00.
    const int seconds = now.time > 0 ? (now.time - 1) / 100 : 0;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d@%02d:%02d:%02d", date.year, date.month,
                  date.day, seconds / 3600, seconds / 60 % 60, seconds % 60);
    // A log that cannot be written loses the line; the message itself is still shown.
    (void)AppendToFile(log_path_,
                       std::string(stamp) + " --> " + EscapeControlCharacters(text) + "\n");
}

}  // namespace platform
