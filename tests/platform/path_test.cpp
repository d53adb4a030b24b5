#include "platform/path.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
