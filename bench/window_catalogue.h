// What the window's benchmarks (the Qt face's and the Win32 face's) share: a catalogue of a
// heavy user's size in a scratch working folder, a message sink that writes instead of
// showing, and the report of start times against their targets.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "ui/window_context.h"

namespace bench {

inline constexpr int kWindowFiles = 10'000;
inline constexpr int kVersionsPerFile = 20;
inline constexpr int kSelections = 50;

class WritingSink : public platform::MessageSink {
public:
    void Show(platform::MessageLevel level, const std::string& title,
              const std::string& text) override;
};

// What a window opens over, in the current working folder, as start-up gives it.
struct WindowSession {
    WritingSink sink;
    platform::ErrorManager errors{sink, "ABCError.Log"};
    catalogue::Catalogue catalogue{errors};
    platform::IniFile ini{"ARCAVEX.INI"};
    std::unique_ptr<platform::FileSystem> files = platform::NewRealFileSystem();
    ui::WindowContext context{errors, ini, catalogue, *files, "."};
};

// Makes `folder` (emptied first) the working folder, with kWindowFiles watched files of
// kVersionsPerFile versions each.
void PrepareWindowCatalogue(const std::filesystem::path& folder);

// Prints the median, fastest and slowest of the times from process start to the window shown
// against the 300 ms target, the same of the floor (`floor` names it: a process that shows an
// empty window of the same size and font), and their median ratio, run by run, against 2.
void ReportStartTimes(const std::vector<double>& window_ms, const std::vector<double>& floor_ms,
                      const char* floor);

// The time one new selection took on average, against the 20 ms target.
void ReportSelection(double total_ms);

}  // namespace bench
