#include "platform/native_file.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/operation_lock.h"
#include "platform/path.h"
#include "support/temp_working_folder.h"

namespace platform {
namespace {

using testing_support::TempWorkingFolder;

TEST(TemporaryName, IsHiddenBesideItsTargetAndAnotherAtEveryCall) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string temporary = TemporaryNameBeside("backups/HISTORIAL.TPS");
        const auto [folder, name] = SplitNativePath(temporary);
        EXPECT_EQ(folder, "backups");
        // The prefix is what a later operation removes a dead process's temporaries by.
        EXPECT_TRUE(name.starts_with(TemporaryNamePrefix())) << name;
        EXPECT_TRUE(name.ends_with(".tmp")) << name;
        EXPECT_TRUE(seen.insert(temporary).second) << temporary;
    }
}

TEST(WholeFiles, AReplacedFileHoldsExactlyTheNewBytesAndNoTemporaryStays) {
    TempWorkingFolder folder;
    folder.WriteFile("ARCAVEX.INI", "old and longer than the new bytes");
    ASSERT_TRUE(WriteFileReplacing("./ARCAVEX.INI", std::string("new\0bytes", 9)).ok());
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), std::string("new\0bytes", 9));
    EXPECT_EQ(folder.Tree(), "ARCAVEX.INI (9)\n");
}

TEST(WholeFiles, AFailedReplaceLeavesNothingBehind) {
    TempWorkingFolder folder;
    EXPECT_FALSE(WriteFileReplacing("./missing/ARCAVEX.INI", "bytes").ok());
    folder.MakeFolder("ARCAVEX.INI");
    EXPECT_FALSE(WriteFileReplacing("./ARCAVEX.INI", "bytes").ok());
    EXPECT_EQ(folder.Tree(), "");
}

TEST(WholeFiles, AppendCreatesTheFileAndKeepsWhatItHeld) {
    TempWorkingFolder folder;
    ASSERT_TRUE(AppendToFile("./arcavex.log", "one\n").ok());
    ASSERT_TRUE(AppendToFile("./arcavex.log", "two\n").ok());
    EXPECT_EQ(folder.ReadFile("arcavex.log"), "one\ntwo\n");
    EXPECT_EQ(ReadWholeFile("./arcavex.log").value(), "one\ntwo\n");
    EXPECT_EQ(ReadWholeFile("./none.log").status().kind(), StatusKind::kNotFound);
}

}  // namespace
}  // namespace platform
