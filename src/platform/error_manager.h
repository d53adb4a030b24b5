// The program's one message service. A message has a number, a level (notice or fatal), a
// title and a text in which "|" starts a new line. A notice is shown and work goes on; a
// fatal message is shown with "  Press OK to end this application" appended and ends the
// program with a nonzero exit status. Silent: nothing is shown (a fatal message still ends
// the program). Logging: every message is also appended to the log as one line,
// "date@time --> text", its control characters escaped (platform::EscapeControlCharacters).
// Where a message is shown depends on the sink chosen at start-up.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MessageLevel { kNotice, kFatal };

// Every message the table managers (and start-up, of the INI file) can raise.
enum class MessageId {
    kCreateFailed,      // "File Creation Error"
    kAccessDenied,      // "Access Denied"
    kInvalidKey,        // "Invalid Key"
    kRebuildKeyFailed,  // "Key was not built"
    kInvalidFile,       // "Invalid File"
    kOpenFailed,        // "File Access Error"
    kDuplicateKey,      // "Duplicate Key Error"
    kInsertFailed,      // "Record Insert Error"
    kFieldOutOfRange,   // "Range Error"
    kReadFailed,        // "File Read Error"
    kIniFileUnusable,   // "INI File Error": start-up's, of an INI file left as it is
};

// The values put into a message's text in place of %File, %ErrorText, %ErrorCode, ...
using MessageFields = std::map<std::string, std::string, std::less<>>;

inline constexpr char kFatalSuffix[] = "  Press OK to end this application";
inline constexpr int kFatalExitStatus = 1;

// Shows a message and waits until the user has acknowledged it.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(MessageLevel level, const std::string& title, const std::string& text) = 0;
};

// For runs without a display: writes "title: text" to standard error, "|" as new lines, and
// waits for nobody.
class StandardErrorSink : public MessageSink {
public:
    void Show(MessageLevel level, const std::string& title, const std::string& text) override;
};

class ErrorManager {
public:
    using EndProgram = std::function<void(int exit_status)>;

    // `log_path` is the native path of "ABCError.Log"; `end_program` ends the process (tests
    // may pass their own).
    ErrorManager(MessageSink& sink, std::string log_path, EndProgram end_program = {});

    void SetSilent(bool silent) { silent_ = silent; }
    void SetLogging(bool logging) { logging_ = logging; }
    bool silent() const { return silent_; }
    bool logging() const { return logging_; }
    void SetSink(MessageSink& sink) { sink_ = &sink; }
    MessageSink& sink() const { return *sink_; }

    // The name of the procedure whose window is current; returns the previous one.
    std::string SetProcedure(std::string name);
    const std::string& procedure() const { return procedure_; }

    // Raises a message with its text filled from `fields`; returns its level. A fatal message
    // does not return.
    MessageLevel Throw(MessageId id, const MessageFields& fields);

    // Appends `line` to the log as a message's line when logging is on; shows nothing. For what
    // an unattended run reports beside its messages.
    void Log(std::string_view line) const {
        if (logging_) AppendToLog(line);
    }

    // Fills a text's %Name placeholders from `fields`; unknown ones are left as they are.
    static std::string Fill(std::string_view text, const MessageFields& fields);

    // While notices are held (holds nest), a notice is logged at once but shown only when the
    // last hold is released, so that no message window waits for a person while this program
    // holds a lock another program waits for (a table's write lock during a transaction). A
    // fatal message shows the held notices, then itself, and ends the program as always.
    void HoldNotices() { ++holds_; }
    void ReleaseNotices();

private:
    struct Shown {
        MessageLevel level;
        std::string title;
        std::string text;
    };
    void AppendToLog(std::string_view text) const;
    void ShowHeld();

    MessageSink* sink_;
    std::string log_path_;
    EndProgram end_program_;
    bool silent_ = false;
    bool logging_ = false;
    std::string procedure_;
    int holds_ = 0;
    std::vector<Shown> held_;
};

// Holds the notices of an error manager for the life of the object.
class NoticesHeld {
public:
    explicit NoticesHeld(ErrorManager& errors) : errors_(errors) { errors_.HoldNotices(); }
    ~NoticesHeld() { errors_.ReleaseNotices(); }
    NoticesHeld(const NoticesHeld&) = delete;
    NoticesHeld& operator=(const NoticesHeld&) = delete;

private:
    ErrorManager& errors_;
};

}  // namespace platform
