/*
 * Settles on a comparison program by asking FindProgram for one name after another. A name read
 * from the INI file decides the matter, found or not; the list of known programs counts only when
 * that setting is empty.
 */
#include "restore/comparison_program.h"

#include <cstdlib>

#include "platform/program_start.h"

namespace restore {

std::vector<std::string> KnownComparisonPrograms() {
#ifdef _WIN32
    std::vector<std::string> known = {"WinMergeU.exe"};
    // A variable that is not set adds no entry, so the list holds three to five.
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)"}) {
        // Read on the window's one thread.
        if (const char* folder = std::getenv(variable))  // NOLINT(concurrency-mt-unsafe)
            known.push_back(std::string(folder) + "\\WinMerge\\WinMergeU.exe");
    }
    known.insert(known.end(), {"kdiff3.exe", "meld.exe"});
    return known;
#else
    return {"meld", "kdiff3", "kompare"};
#endif
}

ComparisonProgram ChooseComparisonProgram(const platform::IniFile& ini,
                                          const std::vector<std::string>& known) {
    const std::string named = ini.Read(kComparisonSection, kComparisonKey);
    if (!named.empty()) {
        if (std::optional<std::string> path = platform::FindProgram(named)) return {*path, {}};
        // The empty path comes with the name, which tells this case from the one where nothing was
        // named or found.
        return {{}, named};
    }
    for (const std::string& candidate : known) {
        if (std::optional<std::string> path = platform::FindProgram(candidate)) return {*path, {}};
    }
    return {};
}

}  // namespace restore
