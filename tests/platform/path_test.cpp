#include "platform/path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/temp_working_folder.h"

namespace platform {
namespace {

using testing_support::TempWorkingFolder;

TEST(BaseName, IsThePartAfterTheLastSeparator) {
    struct Case {
        const char* name;
        const char* path;
        const char* base;
    } const cases[] = {
        {"windows path", "C:\\PROY\\VENTAS.APP", "VENTAS.APP"},
        {"posix path", "/HOME/ANA/VENTAS.APP", "VENTAS.APP"},
        {"mixed separators", "C:\\PROY/SUB\\X.DCT", "X.DCT"},
        {"trailing blanks removed", "C:\\PROY\\VENTAS.APP   ", "VENTAS.APP"},
        {"inner and leading blanks kept", "C:\\PROY\\ MI ARCHIVO.APP", " MI ARCHIVO.APP"},
        {"no separator", "VENTAS.APP", ""},
        {"ends with a separator", "C:\\PROY\\", ""},
        {"only blanks after the separator", "C:\\PROY\\   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BaseName(c.path), c.base);
    }
}

// On every system a catalogue path reaches its file whatever the letter case of the real
// names, and a file not there yet is made under the name given, in the folder found.
TEST(PathResolver, ReachesEveryFileWhateverTheCaseOfItsNames) {
    TempWorkingFolder folder;
    folder.WriteFile("backups/ARCHIVOS.TPS", "x");
    folder.WriteFile("backups/140705-0930-ventas.app", "x");
    folder.WriteFile("proy/sub/ventas.app", "x");
    folder.WriteFile("proy/Año/Datos.dct", "x");
    const std::string root = testing_support::Utf8Of(folder.path());

    struct Case {
        const char* name;
        std::string catalogue_path;
        const char* file;  // below the test's folder
        bool exists;       // else made at the resolved path
    } const cases[] = {
        {"relative windows path", ".\\BACKUPS\\archivos.tps", "backups/ARCHIVOS.TPS", true},
        {"a version of another case: no second file beside it",
         ".\\BACKUPS\\140705-0930-VENTAS.APP", "backups/140705-0930-ventas.app", true},
        {"absolute upper-cased path", root + "/PROY/SUB/VENTAS.APP", "proy/sub/ventas.app", true},
        {"backslashes in an absolute path", root + "\\PROY\\SUB\\VENTAS.APP", "proy/sub/ventas.app",
         true},
        {"latin-1 letters fold too", root + "/PROY/AÑO/DATOS.DCT", "proy/Año/Datos.dct", true},
        {"a missing file keeps its given name in the folder found",
         ".\\BACKUPS\\140705-0931-VENTAS.APP", "backups/140705-0931-VENTAS.APP", false},
        {"in a folder of another case", root + "\\PROY\\SUB\\NUEVO.APP", "proy/sub/NUEVO.APP",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path resolved =
            testing_support::PathOfUtf8(PathResolver().Resolve(c.catalogue_path));
        if (c.exists) {
            EXPECT_TRUE(std::filesystem::equivalent(
                resolved, folder.path() / testing_support::PathOfUtf8(c.file)));
        } else {
            ASSERT_FALSE(std::filesystem::exists(resolved));
            const std::ofstream made(resolved);
            EXPECT_NE(folder.Tree().find(std::string(c.file) + " (0)\n"), std::string::npos)
                << folder.Tree();
        }
    }
}

// The resolver's own matching, its listings and their cache: only where the file system tells
// upper from lower case. On Windows the file system ignores case itself and the resolver
// passes paths through, as the test above shows.
#ifndef _WIN32
TEST(PathResolver, MatchesEveryComponentIgnoringCase) {
    TempWorkingFolder folder;
    folder.WriteFile("backups/ARCHIVOS.TPS", "x");
    folder.WriteFile("proy/sub/ventas.app", "x");
    folder.WriteFile("proy/Año/Datos.dct", "x");
    const std::string root = folder.path().string();

    struct Case {
        const char* name;
        std::string catalogue_path;
        std::string native;
    } const cases[] = {
        {"relative windows path", ".\\BACKUPS\\archivos.tps", "./backups/ARCHIVOS.TPS"},
        {"absolute upper-cased path", root + "/PROY/SUB/VENTAS.APP", root + "/proy/sub/ventas.app"},
        {"backslashes in an absolute path", root + "\\PROY\\SUB\\VENTAS.APP",
         root + "/proy/sub/ventas.app"},
        {"latin-1 letters fold too", root + "/PROY/AÑO/DATOS.DCT", root + "/proy/Año/Datos.dct"},
        {"a missing file keeps its given name in the resolved folder",
         ".\\BACKUPS\\140705-0930-VENTAS.APP", "./backups/140705-0930-VENTAS.APP"},
        {"a missing folder keeps the rest as given", ".\\NADA\\X\\Y.APP", "./NADA/X/Y.APP"},
    };
    PathResolver resolver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolver.Resolve(c.catalogue_path), c.native);
    }
}

TEST(PathResolver, PrefersTheExactNameThenTheFirstInSortedOrder) {
    TempWorkingFolder folder;
    folder.WriteFile("d/Ventas.app", "1");
    folder.WriteFile("d/vENTAS.APP", "2");
    folder.WriteFile("d/ventas.app", "3");
    PathResolver resolver;
    EXPECT_EQ(resolver.Resolve(".\\d\\ventas.app"), "./d/ventas.app");
    EXPECT_EQ(resolver.Resolve(".\\D\\VENTAS.APP"), "./d/Ventas.app");
}

TEST(PathResolver, KeepsItsListingsUntilTold) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    PathResolver resolver;
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\a.txt"), "./backups/a.txt");

    // A file made behind the resolver's back is unseen until the listings are forgotten.
    folder.WriteFile("backups/B.TXT", "x");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\b.txt"), "./backups/b.txt");
    resolver.ForgetListings();
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\b.txt"), "./backups/B.TXT");

    // Files the owner creates or removes itself are kept in step.
    folder.WriteFile("backups/Cc.txt", "x");
    resolver.NoteCreated("./backups/Cc.txt");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\CC.TXT"), "./backups/Cc.txt");
    resolver.NoteRemoved("./backups/Cc.txt");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\CC.TXT"), "./backups/CC.TXT");
}

TEST(PathResolver, KeepsSeveralNamesOfOneSpellingInStepAsFilesComeAndGo) {
    TempWorkingFolder folder;
    folder.WriteFile("d/b.app", "x");
    PathResolver resolver;
    ASSERT_EQ(resolver.Resolve(".\\D\\B.APP"), "./d/b.app");

    struct Step {
        const char* name;
        const char* created;  // or null
        const char* removed;  // or null
        // What ".\D\B.APP", ".\d\b.app" and ".\d\b.APP" resolve to afterwards.
        const char* upper;
        const char* lower;
        const char* mixed;
    } const steps[] = {
        {"a name sorting first becomes the one any spelling finds", "./d/B.app", nullptr,
         "./d/B.app", "./d/b.app", "./d/B.app"},
        {"a third name is found by its exact spelling", "./d/b.APP", nullptr, "./d/B.app",
         "./d/b.app", "./d/b.APP"},
        {"removing the first leaves the next in sorted order", nullptr, "./d/B.app", "./d/b.APP",
         "./d/b.app", "./d/b.APP"},
        {"removing one of the others", nullptr, "./d/b.app", "./d/b.APP", "./d/b.APP", "./d/b.APP"},
        {"removing the last: nothing matches, the name is kept as given", nullptr, "./d/b.APP",
         "./d/B.APP", "./d/b.app", "./d/b.APP"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.created != nullptr) resolver.NoteCreated(step.created);
        if (step.removed != nullptr) resolver.NoteRemoved(step.removed);
        EXPECT_EQ(resolver.Resolve(".\\D\\B.APP"), step.upper);
        EXPECT_EQ(resolver.Resolve(".\\d\\b.app"), step.lower);
        EXPECT_EQ(resolver.Resolve(".\\d\\b.APP"), step.mixed);
    }
}

TEST(PathResolver, KeepsEveryCaseRuleInAFolderOfManyNames) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    constexpr int kVersions = 3'000;
    for (int i = 0; i < kVersions; ++i) {
        folder.WriteFile("backups/140705-0930~" + std::to_string(i + 2) + "-VENTAS.APP", "");
    }
    folder.WriteFile("backups/ARCHIVOS.TPS", "x");
    folder.WriteFile("backups/140705-0931-ventas.app", "x");
    folder.WriteFile("backups/140705-0932-Ventas.app", "x");
    folder.WriteFile("backups/140705-0932-VENTAS.APP", "x");

    struct Case {
        const char* name;
        const char* catalogue_path;
        const char* native;
    } const cases[] = {
        {"an exact name", ".\\backups\\ARCHIVOS.TPS", "./backups/ARCHIVOS.TPS"},
        {"an exact version name", ".\\BACKUPS\\140705-0930~77-VENTAS.APP",
         "./backups/140705-0930~77-VENTAS.APP"},
        {"the only name of another spelling", ".\\BACKUPS\\140705-0931-VENTAS.APP",
         "./backups/140705-0931-ventas.app"},
        {"the exact one of two spellings", ".\\BACKUPS\\140705-0932-VENTAS.APP",
         "./backups/140705-0932-VENTAS.APP"},
        {"the first in sorted order of two that are not exact",
         ".\\BACKUPS\\140705-0932-ventas.APP", "./backups/140705-0932-VENTAS.APP"},
        {"a new name is kept as given", ".\\BACKUPS\\140705-0933-VENTAS.APP",
         "./backups/140705-0933-VENTAS.APP"},
        {"an exact name among many", ".\\BACKUPS\\140705-0930~3001-VENTAS.APP",
         "./backups/140705-0930~3001-VENTAS.APP"},
        {"a name of another case among many", ".\\BACKUPS\\140705-0930~2-ventas.app",
         "./backups/140705-0930~2-VENTAS.APP"},
    };
    // Each case in a fresh resolver (the exact name first, nothing listed yet), in one that
    // has gone through every case before (the folder's listing in its cache), and in ones that
    // try a name's spellings in the folder instead of listing it, fresh and warm.
    PathResolver warm;
    for (const Case& c : cases) warm.Resolve(c.catalogue_path);
    PathResolver warm_probing;
    warm_probing.ProbeNamesIn(".\\BACKUPS\\");
    for (const Case& c : cases) warm_probing.Resolve(c.catalogue_path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathResolver().Resolve(c.catalogue_path), c.native);
        EXPECT_EQ(warm.Resolve(c.catalogue_path), c.native);
        PathResolver probing;
        probing.ProbeNamesIn(".\\backups");
        EXPECT_EQ(probing.Resolve(c.catalogue_path), c.native);
        EXPECT_EQ(warm_probing.Resolve(c.catalogue_path), c.native);
    }
}

// In the folder whose names are tried spelling by spelling, nothing is listed: a file made in
// another letter case after a miss is still found at the next question, and a name of too
// many spellings is matched through the listing as anywhere else.
TEST(PathResolver, ProbingSpellingsFindsWhatAListingWouldWithoutReadingTheFolder) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    folder.WriteFile("other/Ventas.app", "x");
    PathResolver resolver;
    resolver.ProbeNamesIn(".\\BACKUPS\\");

    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0930-VENTAS.APP"),
              "./backups/140705-0930-VENTAS.APP");
    folder.WriteFile("backups/140705-0930-Ventas.app", "x");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0930-VENTAS.APP"),
              "./backups/140705-0930-Ventas.app");
    folder.WriteFile("backups/140705-0930-VENTAS.app", "x");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0930-ventas.APP"),
              "./backups/140705-0930-VENTAS.app");
    folder.WriteFile("backups/140705-0930-Año.app", "x");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0930-AÑO.APP"), "./backups/140705-0930-Año.app");

    // 13 letters are 8192 spellings: listed, and then the listing answers.
    folder.WriteFile("backups/140705-0930-abcdefghij.klm", "x");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0930-ABCDEFGHIJ.KLM"),
              "./backups/140705-0930-abcdefghij.klm");
    folder.WriteFile("backups/140705-0931-ventas.app", "x");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0931-VENTAS.APP"),
              "./backups/140705-0931-VENTAS.APP");

    // Other folders are listed as ever.
    EXPECT_EQ(resolver.Resolve(".\\OTHER\\VENTAS.APP"), "./other/Ventas.app");
}

// A pass that stores many versions asks for many names that are not there: past 16,384
// spellings tried in one operation (here at the 129th name of 128 spellings) the folder is
// listed, and its listing, kept in step with what the pass makes, answers as the probes did.
TEST(PathResolver, PastTheSpellingsOfAnOperationTheListingAnswersAsTheProbesDid) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    const auto name = [](int i, const char* base) {
        char text[40];
        std::snprintf(text, sizeof text, "140705-0930-%s%03d", base, i);
        return std::string(text);
    };
    // Every fourth name is there already in another letter case, left by an older program.
    for (int i = 0; i < 300; i += 4) folder.WriteFile("backups/" + name(i, "file") + ".dat", "x");
    PathResolver resolver;
    resolver.ProbeNamesIn(".\\BACKUPS\\");
    for (const bool again : {false, true}) {
        for (int i = 0; i < 300; ++i) {
            SCOPED_TRACE(std::to_string(i) + (again ? ", asked again" : ""));
            const std::string asked = name(i, "FILE") + ".DAT";
            const std::string there = i % 4 == 0 ? name(i, "file") + ".dat" : asked;
            EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\" + asked), "./backups/" + there);
            if (i % 4 != 0 && !again) {  // stored as a pass stores it, and said so
                folder.WriteFile("backups/" + asked, "x");
                resolver.NoteCreated("./backups/" + asked);
            }
        }
    }
    // A version the operation makes in another letter case is seen through the listing too.
    folder.WriteFile("backups/140705-0931-Ventas.app", "x");
    resolver.NoteCreated("./backups/140705-0931-Ventas.app");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0931-VENTAS.APP"),
              "./backups/140705-0931-Ventas.app");
}

TEST(PathResolver, AMissFindsEveryOtherSpellingSoNoSecondFileIsMade) {
    TempWorkingFolder folder;
    folder.WriteFile("backups/ARCHIVOS.TPS", "x");
    PathResolver resolver;
    // Found exactly, so nothing was listed: a file made afterwards is still seen at a miss.
    ASSERT_EQ(resolver.Resolve(".\\backups\\ARCHIVOS.TPS"), "./backups/ARCHIVOS.TPS");
    folder.WriteFile("backups/140705-0930-ventas.app", "x");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0930-VENTAS.APP"),
              "./backups/140705-0930-ventas.app");
    // The miss read the listing; a name the resolver is told of is kept in step in it.
    folder.WriteFile("backups/140705-0931-Ventas.app", "x");
    resolver.NoteCreated("./backups/140705-0931-Ventas.app");
    EXPECT_EQ(resolver.Resolve(".\\BACKUPS\\140705-0931-VENTAS.APP"),
              "./backups/140705-0931-Ventas.app");
}
#endif

}  // namespace
}  // namespace platform
