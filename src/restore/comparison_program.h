// Which program compares two files for the user: the one ARCAVEX.INI names, else the first
// of a short list of well-known ones that is installed. It is started with the two files as
// its two arguments, never through a shell.
//
//   [arcavex]
//   ComparisonProgram=/usr/bin/meld      (a path, or a name looked up along PATH)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace restore {

inline constexpr char kComparisonSection[] = "arcavex";
inline constexpr char kComparisonKey[] = "ComparisonProgram";

// The programs looked for when the INI file names none, in order: meld, kdiff3 and kompare
// on Linux; WinMerge (along PATH or where its installer puts it), kdiff3 and meld on Windows.
std::vector<std::string> KnownComparisonPrograms();

struct ComparisonProgram {
    std::string path;  // empty: none, the program's own comparison is shown
    // The INI file names a program that cannot be found: it is neither started nor replaced.
    std::string named_but_missing;
};

// The INI file's program when it names one, else the first of `known` found.
ComparisonProgram ChooseComparisonProgram(const platform::IniFile& ini,
                                          const std::vector<std::string>& known);

}  // namespace restore
