// Version names: the stamp from the source's modification date and time, the base name from
// the source path, and the parse that reads a name back.
#include "backup/version_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/clock.h"

namespace backup {
namespace {

// A time of day whose fourth part is fixed at 0. The seconds are still a parameter so that the
// cases can show they never reach the name.
platform::ClockTime At(int hours, int minutes, int seconds) {
    return platform::ClockTimeFrom(hours, minutes, seconds, 0);
}

// Each row is one call and the name it must give. For the first row, 2014-07-05 at 09:30:47 with
// C:\PROYECTOS\VENTAS.APP gives the folder, then 140705, a dash, 0930, a dash and VENTAS.APP. The
// 47 seconds are cut off, as are the 59 of the next row, so both states share one name.
TEST(BuildVersionName, StampsTheModificationMinuteBeforeTheBaseName) {
    struct Case {
        const char* name;
        // Put in front of the stamp as it stands, with its own trailing separator; the restore's
        // folder differs from the backup's in letter case.
        const char* folder;
        const char* source_path;
        platform::DayNumber date;
        // kNoTime and a real 00:00:00 must both be written as 0000.
        platform::ClockTime time;
        const char* version_name;  // "" when there is none
        // Last in the struct with a default, so that a row may leave it out. The first sequence
        // adds no mark to the name; 2 adds ~2 after the minute. Numbers outside kFirstSequence to
        // kLastSequence give an empty name.
        int sequence = kFirstSequence;
    } const cases[] = {
        {"seconds are dropped, not rounded", kBackupFolder, "C:\\PROYECTOS\\VENTAS.APP",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 47),
         ".\\BACKUPS\\140705-0930-VENTAS.APP"},
        {"last second of a minute stays in it", kBackupFolder, "C:\\PROYECTOS\\VENTAS.APP",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 59),
         ".\\BACKUPS\\140705-0930-VENTAS.APP"},
        {"last evening of 2009", kBackupFolder, "C:\\PROYECTOS\\VENTAS.APP",
         platform::DayNumberFromCivil(2009, 12, 31), At(23, 5, 0),
         ".\\BACKUPS\\091231-2305-VENTAS.APP"},
        {"first minutes of 2010", kBackupFolder, "C:\\PROYECTOS\\VENTAS.APP",
         platform::DayNumberFromCivil(2010, 1, 1), At(0, 7, 0),
         ".\\BACKUPS\\100101-0007-VENTAS.APP"},
        {"the year 2000 gives 00", kBackupFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2000, 1, 1), At(12, 0, 0), ".\\BACKUPS\\000101-1200-B.DCT"},
        {"2005 keeps its leading zero", kBackupFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2005, 3, 3), At(8, 9, 10), ".\\BACKUPS\\050303-0809-B.DCT"},
        {"leap day of 2008", kBackupFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2008, 2, 29), At(23, 59, 59),
         ".\\BACKUPS\\080229-2359-B.DCT"},
        {"midnight as listed (no time)", kBackupFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2009, 6, 1), platform::kNoTime,
         ".\\BACKUPS\\090601-0000-B.DCT"},
        {"midnight as a clock time", kBackupFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2009, 6, 1), At(0, 0, 0), ".\\BACKUPS\\090601-0000-B.DCT"},
        {"restore names the folder in lower case", kRestoreFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0), ".\\backups\\140705-0930-B.DCT"},
        {"a POSIX path ends its folders with /", kBackupFolder, "/HOME/ANA/PROY/VENTAS.APP",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0),
         ".\\BACKUPS\\140705-0930-VENTAS.APP"},
        {"the last separator counts", kBackupFolder, "C:\\A.B\\C\\D.APP",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0), ".\\BACKUPS\\140705-0930-D.APP"},
        {"trailing blanks are removed", kBackupFolder, "C:\\PROY\\VENTAS.APP   ",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0),
         ".\\BACKUPS\\140705-0930-VENTAS.APP"},
        {"leading and inner blanks stay", kBackupFolder, "C:\\PROY\\ MI ARCHIVO.APP",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0),
         ".\\BACKUPS\\140705-0930- MI ARCHIVO.APP"},
        {"no separator: no base name", kBackupFolder, "VENTAS.APP",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0), ""},
        {"ends with a separator: no base name", kBackupFolder, "C:\\PROY\\",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0), ""},
        {"only blanks after the separator: no base name", kBackupFolder, "C:\\PROY\\   ",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0), ""},
        {"empty path: no base name", kBackupFolder, "", platform::DayNumberFromCivil(2014, 7, 5),
         At(9, 30, 0), ""},
        {"a second file of the minute is numbered after the minute", kBackupFolder,
         "D:\\OTRO\\VENTAS.APP", platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 47),
         ".\\BACKUPS\\140705-0930~2-VENTAS.APP", 2},
        {"the highest number", kBackupFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0),
         ".\\BACKUPS\\140705-0930~9999-B.DCT", kLastSequence},
        {"one past the highest number: no name", kBackupFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0), "", kLastSequence + 1},
        {"number 0: no name", kBackupFolder, "C:\\A\\B.DCT",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0), "", 0},
        {"a number without a base name: no name", kBackupFolder, "C:\\A\\",
         platform::DayNumberFromCivil(2014, 7, 5), At(9, 30, 0), "", 2},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message. EXPECT_EQ does not stop the loop, so one run reports
        // every row that fails.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildVersionName(c.folder, c.source_path, c.date, c.time, c.sequence),
                  c.version_name);
    }
}

// The parse accepts only what the build can write, so a version has a single spelling: ~1, ~0 and
// ~02 are refused although they are numbers. The mark counts only directly after the minute; in
// 140705-0930-~2-V the dash comes first, so ~2-V is the base name. The number of twenty nines is
// too large for 64 bits and must be refused too, not wrapped round into the valid range.
TEST(ParseVersionName, ReadsBackTheStampAndBaseName) {
    struct Case {
        const char* name;
        const char* version_name;  // without its folder
        // The year stays as its two digits, 14 and not 2014. Rows without a seventh value rely on
        // the default sequence of VersionStamp, which has to equal what the parse gives for an
        // unnumbered name. std::nullopt stands for a name that is refused.
        std::optional<VersionStamp> stamp;
    } const cases[] = {
        {"a built name", "140705-0930-VENTAS.APP", VersionStamp{14, 7, 5, 9, 30, "VENTAS.APP"}},
        {"year 2000 and midnight", "000101-0000-B.DCT", VersionStamp{0, 1, 1, 0, 0, "B.DCT"}},
        {"last minute of a year", "091231-2359-B.DCT", VersionStamp{9, 12, 31, 23, 59, "B.DCT"}},
        {"blanks in the base name", "140705-0930- MI ARCHIVO.APP",
         VersionStamp{14, 7, 5, 9, 30, " MI ARCHIVO.APP"}},
        {"no base name is rejected", "140705-0930-", std::nullopt},
        {"month 13 is rejected", "141305-0930-X", std::nullopt},
        {"day 0 is rejected", "140700-0930-X", std::nullopt},
        {"hour 24 is rejected", "140705-2400-X", std::nullopt},
        {"minute 60 is rejected", "140705-0960-X", std::nullopt},
        {"a letter in the stamp is rejected", "14O705-0930-X", std::nullopt},
        {"a missing separator is rejected", "140705_0930-X", std::nullopt},
        {"a catalogue file is rejected", "ARCHIVOS.TPS", std::nullopt},
        {"a catalogue journal is rejected", "HISTORIAL_NUEVO.TPS-wal", std::nullopt},
        {"a temporary is rejected", ".arcavex-12-0123456789abcdef.tmp", std::nullopt},
        {"a numbered name", "140705-0930~2-VENTAS.APP",
         VersionStamp{14, 7, 5, 9, 30, "VENTAS.APP", 2}},
        {"the highest number", "140705-0930~9999-V", VersionStamp{14, 7, 5, 9, 30, "V", 9999}},
        {"a base name that starts like a number stays the base name", "140705-0930-~2-V",
         VersionStamp{14, 7, 5, 9, 30, "~2-V"}},
        {"number 1 is never written", "140705-0930~1-V", std::nullopt},
        {"number 0 is rejected", "140705-0930~0-V", std::nullopt},
        {"a leading zero is rejected", "140705-0930~02-V", std::nullopt},
        {"one past the highest number is rejected", "140705-0930~10000-V", std::nullopt},
        {"a huge number is rejected", "140705-0930~99999999999999999999-V", std::nullopt},
        {"a number without its separator is rejected", "140705-0930~2V", std::nullopt},
        {"a mark without a number is rejected", "140705-0930~-V", std::nullopt},
        {"a number without a base name is rejected", "140705-0930~2-", std::nullopt},
        {"a number at the end is rejected", "140705-0930~2", std::nullopt},
        {"another mark is rejected", "140705-0930+2-V", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optionals, so a refused name matches only std::nullopt and never a stamp
        // full of zeros.
        EXPECT_EQ(ParseVersionName(c.version_name), c.stamp);
    }
}

// The inverse covers only what a name holds: the source's folder C:\X and the 9 seconds do not
// come back.
TEST(ParseVersionName, InvertsBuildVersionName) {
    const platform::DayNumber date = platform::DayNumberFromCivil(2007, 11, 30);
    // The unnumbered form, then numbers of one, two and the most digits, since the parse has to
    // find where the number ends.
    for (const int sequence : {kFirstSequence, 2, 10, kLastSequence}) {
        SCOPED_TRACE(sequence);
        const std::string built =
            BuildVersionName(kBackupFolder, "C:\\X\\Y.APP", date, At(7, 8, 9), sequence);
        // The parse takes a name without its folder. Cutting off the length of kBackupFolder,
        // separator included, leaves 071130-0708~10-Y.APP when the sequence is 10.
        const std::optional<VersionStamp> stamp = ParseVersionName(
            std::string_view(built).substr(std::string_view(kBackupFolder).size()));
        // Ends the test here on a refused name, because reading *stamp from an empty optional is
        // undefined.
        ASSERT_TRUE(stamp.has_value());
        // The outer parentheses keep the macro from taking the commas inside the braces as
        // separators of its own arguments.
        EXPECT_EQ(*stamp, (VersionStamp{7, 11, 30, 7, 8, "Y.APP", sequence}));
    }
}

// Sorting names as text must keep a minute's files together. The dash (0x2D) comes before ~
// (0x7E), so 0930-V.APP precedes 0930~2-V.APP; another mark could break this. Among the numbered
// names text order is not numeric order, as ~10 sorts before ~2, and nothing here expects
// otherwise.
TEST(BuildVersionName, NumberedNamesSortWithTheirMinute) {
    const platform::DayNumber date = platform::DayNumberFromCivil(2014, 7, 5);
    const std::string first = BuildVersionName(kBackupFolder, "C:\\A\\V.APP", date, At(9, 30, 0));
    // One second earlier than the first name's time, yet its stamp is 0929, as the seconds are
    // dropped.
    const std::string before = BuildVersionName(kBackupFolder, "C:\\A\\V.APP", date, At(9, 29, 59));
    const std::string after = BuildVersionName(kBackupFolder, "C:\\A\\V.APP", date, At(9, 31, 0));
    for (const int sequence : {2, 10, kLastSequence}) {
        SCOPED_TRACE(sequence);
        // Another folder's file with the same base name and minute, the clash that the number
        // resolves.
        const std::string numbered =
            BuildVersionName(kBackupFolder, "D:\\B\\V.APP", date, At(9, 30, 0), sequence);
        EXPECT_LT(before, numbered);
        EXPECT_LT(first, numbered);
        // Decided at the last digit of the minute, 0 against 1, before the mark is reached, so
        // even the highest number stays below the next minute.
        EXPECT_LT(numbered, after);
    }
}

}  // namespace
}  // namespace backup
