// The history list's context menu driven through a scripted face over a real catalogue and
// real files: each entry's effect, its refusals (no row selected, the version gone, an
// operation running), "Guardar como…" over existing and watched files, the comparison program
// given its two files as two arguments with no shell, and the built-in comparison.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/utf8_path.h"
#include "restore/comparison_program.h"
#include "restore/version_files.h"
#include "scripted_face.h"
#include "ui/main_window_logic.h"
#include "window_catalogue.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using testing_support::Local;
using ui_testing::ScriptedFace;

// Paths as the catalogue stores them, for the versions TwoVersions makes under its default name.
// The stamp is the working file's modification time: 5 July 2014 at 09:30 gives 140705-0930.
constexpr char kFirst[] = ".\\BACKUPS\\140705-0930-VENTAS.APP";
constexpr char kSecond[] = ".\\BACKUPS\\140705-1015-VENTAS.APP";

// The tests of refusals loop over this list, so a new entry of the menu is covered there once it
// is added here.
constexpr std::array kActions = {VersionAction::kOpen, VersionAction::kSaveAs,
                                 VersionAction::kCompareWithCurrent,
                                 VersionAction::kCompareWithPrevious};

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so a test sees it as a mismatch of contents.
std::string ReadNative(const std::string& native) {
    std::ifstream in(platform::PathOfUtf8(native), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the real window logic over the fixture's catalogue and folder, with ScriptedFace in place
// of the dialogs. The usual path is TwoVersions, then OnVersionMenu, then a look at what face_
// recorded and at the files. The logic holds references into the base's context, which outlives it
// because a derived class's members are destroyed before its bases.
class VersionMenuTest : public ::testing::Test, protected ui_testing::WindowCatalogue {
protected:
    // Without known programs a comparison is the window's own, so the results do not depend on
    // what the machine has installed. Tests that want a program name one in the INI file.
    VersionMenuTest() { context().comparison_programs = {}; }
    // The close request is what removes the scratch folder with the copies made for viewers. A
    // test that never opened the window has no logic to close.
    ~VersionMenuTest() override {
        if (logic_) logic_->OnCloseRequest();
    }

    MainWindowLogic& Open() {
        // The clock is a counter that moves on by 1000 at each reading, 1000, 2000 and so on, so
        // time passes for the logic without any waiting.
        logic_ =
            std::make_unique<MainWindowLogic>(context(), face_, [this] { return now_ += 1000; });
        logic_->Open();
        return *logic_;
    }
    // Valid only after Open, directly or through TwoVersions; before that logic_ is null.
    MainWindowLogic& logic() { return *logic_; }

    // VENTAS.APP watched with two versions, "uno\n" of 09:30 and "dos\n" of 10:15, the newer
    // one selected; the working file holds "tres\n".
    void TwoVersions(const std::string& name = "VENTAS.APP") {
        // The modification time is given explicitly because the version's stamp and time are taken
        // from it. The second line, "comun", stays the same throughout, so that comparisons have
        // an unchanged line to show.
        folder().WriteFile(name, "uno\ncomun\n", Local(2014, 7, 5, 9, 30, 0));
        // The path is watched in upper case, which is why later checks compare full paths through
        // UpperCase.
        ASSERT_TRUE(Watch(platform::UpperCase(Utf8Path(name))));
        Open();
        // Stores the file's present contents as the 09:30 version; the next write and the same
        // control then give the 10:15 one.
        logic().OnAccepted(Control::kChangesOnly);
        folder().WriteFile(name, "dos\ncomun\n", Local(2014, 7, 5, 10, 15, 0));
        logic().OnAccepted(Control::kChangesOnly);
        // Written after the last copy and not stored, so the working file differs from both
        // versions.
        folder().WriteFile(name, "tres\ncomun\n", Local(2014, 7, 5, 11, 0, 0));
        // An ASSERT in a helper leaves the helper alone: the test that called it carries on, with
        // the failure recorded.
        ASSERT_EQ(logic().RowCount(ListId::kHistory), 2);
        // Rows run from older to newer, so row 1 is the 10:15 version.
        logic().OnSelection(ListId::kHistory, 1);
    }
    // The working file `name` (UTF-8), native.
    std::string Utf8Path(const std::string& name) {
        return platform::Utf8Of(folder().path() / platform::PathOfUtf8(name));
    }
    // On disk the folder is "backups", while the catalogue says ".\BACKUPS\". The program's own
    // translation bridges the two, so tests need not join the paths by hand.
    std::string Native(const std::string& catalogue_path) {
        return restore::NativeVersionPath(folder().path().string(), catalogue_path);
    }
    // Picks out refusals by kind, so notices of other kinds do not upset the counts.
    std::vector<Notice> VersionNotices() const {
        std::vector<Notice> found;
        for (const Notice& notice : face_.notices) {
            if (notice.kind == NoticeKind::kVersionNotDone) found.push_back(notice);
        }
        return found;
    }
    // Nothing was shown, opened, asked or compared for a menu entry.
    void ExpectNothingDone() {
        EXPECT_TRUE(face_.documents.empty());
        EXPECT_TRUE(face_.save_dialogs.empty());
        EXPECT_TRUE(face_.questions.empty());
        EXPECT_TRUE(face_.comparisons.empty());
        // An empty scratch folder name shows that no entry got as far as copying a version out.
        EXPECT_TRUE(logic().scratch_folder().empty());
    }

    ScriptedFace face_;
    std::int64_t now_ = 0;
    // Declared last and so destroyed first, while face_ and now_, which the logic uses, still
    // exist.
    std::unique_ptr<MainWindowLogic> logic_;
};

TEST_F(VersionMenuTest, OpenShowsAReadOnlyCopyOfTheVersionThatGoesWhenTheWindowCloses) {
    TwoVersions();
    std::vector<std::string> opened;
    context().open_document = [&](const std::string& path) { opened.push_back(path); };
    logic().OnVersionMenu(VersionAction::kOpen);
    ASSERT_EQ(opened.size(), 1U);
    const fs::path copy = platform::PathOfUtf8(opened[0]);
    // The copy keeps the stamped name, so the viewer's title can tell which version is shown.
    EXPECT_EQ(copy.filename(), "140705-1015-VENTAS.APP");
    EXPECT_EQ(platform::Utf8Of(copy).rfind(logic().scratch_folder(), 0), 0U);
    EXPECT_EQ(ReadNative(opened[0]), "dos\ncomun\n");
    // The copy cannot be written by its owner, and it carries the version's own modification time.
    EXPECT_EQ((fs::status(copy).permissions() & fs::perms::owner_write), fs::perms::none);
    EXPECT_EQ(fs::last_write_time(copy),
              fs::last_write_time(platform::PathOfUtf8(Native(kSecond))));
    // Opened twice, each copy has its own place: a viewer still showing the first is left be.
    logic().OnVersionMenu(VersionAction::kOpen);
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_TRUE(VersionNotices().empty());
    EXPECT_EQ(ReadNative(Native(kSecond)), "dos\ncomun\n");

    // The path is noted before closing, to look for the folder afterwards. The read-only copies in
    // it must not hinder its removal.
    const std::string scratch = logic().scratch_folder();
    ASSERT_TRUE(logic().OnCloseRequest());
    EXPECT_FALSE(fs::exists(platform::PathOfUtf8(scratch)));
}

// With no row selected there is nothing to name, so the entries stay silent, unlike the refusals
// that show a notice.
TEST_F(VersionMenuTest, EveryEntryDoesNothingWithoutASelectedRow) {
    Open();  // nothing watched: the history list is empty
    for (const VersionAction action : kActions) logic().OnVersionMenu(action);
    ExpectNothingDone();
    EXPECT_TRUE(face_.notices.empty());
}

TEST_F(VersionMenuTest, EveryEntryRefusesAVersionThatIsGoneAndNamesIt) {
    TwoVersions();
    // The file goes but its row stays in the list, still selected, so each entry has to find out
    // for itself that the version is missing.
    fs::remove(platform::PathOfUtf8(Native(kSecond)));
    for (const VersionAction action : kActions) {
        SCOPED_TRACE(static_cast<int>(action));
        // Cleared on each round, so that the count of one below belongs to this entry alone.
        face_.notices.clear();
        logic().OnVersionMenu(action);
        const std::vector<Notice> notices = VersionNotices();
        ASSERT_EQ(notices.size(), 1U);
        EXPECT_EQ(notices[0].title, "Operación no realizada");
        EXPECT_NE(notices[0].text.find(kSecond), std::string::npos) << notices[0].text;
    }
    // The refusal comes before any dialog: "Guardar como…" must not ask for a name when it has
    // nothing to save.
    ExpectNothingDone();
}

TEST_F(VersionMenuTest, EveryEntryIsIgnoredWhileAnOperationRuns) {
    TwoVersions();
    // New contents give the copy something to do, so that it shows progress.
    folder().WriteFile("VENTAS.APP", "cuatro\n", Local(2014, 7, 5, 12, 0, 0));
    // Runs inside ShowProgress, so the menu calls re-enter the logic in the middle of its own
    // operation.
    face_.during_operation = [&] {
        for (const VersionAction action : kActions) logic().OnVersionMenu(action);
    };
    logic().OnAccepted(Control::kCopyAll);
    // Without any progress shown the callback would never have run, and the checks below would
    // pass without testing anything.
    ASSERT_FALSE(face_.progress.empty());
    ExpectNothingDone();
    EXPECT_TRUE(VersionNotices().empty());
}

TEST_F(VersionMenuTest, SaveAsProposesTheNameWithoutStampInTheWatchedFilesFolder) {
    TwoVersions();
    const std::string target = platform::Utf8Of(folder().path() / "COPIA.APP");
    face_.saved_as = {target};
    logic().OnVersionMenu(VersionAction::kSaveAs);
    ASSERT_EQ(face_.save_dialogs.size(), 1U);
    // The stamp is taken off: 140705-1015-VENTAS.APP is proposed as VENTAS.APP.
    EXPECT_EQ(face_.save_dialogs[0].name, "VENTAS.APP");
    // Compares the folders on disk, not their spelling, since the watched path was stored in upper
    // case.
    EXPECT_TRUE(
        fs::equivalent(platform::PathOfUtf8(face_.save_dialogs[0].folder), folder().path()));
    EXPECT_TRUE(face_.questions.empty());
    EXPECT_EQ(folder().ReadFile("COPIA.APP"), "dos\ncomun\n");
    // The saved file has the version's time, 10:15, and not the time of saving.
    EXPECT_EQ(folder().Modified("COPIA.APP"), Local(2014, 7, 5, 10, 15, 0));
    EXPECT_TRUE(VersionNotices().empty());
}

TEST_F(VersionMenuTest, SaveAsOverAWatchedFileWarnsFirstAndOnNoLeavesItAsItIs) {
    TwoVersions();
    const std::string watched = platform::Utf8Of(folder().path() / "VENTAS.APP");
    // The same target is chosen twice, answered first with no and then with yes, so both outcomes
    // are seen on one file.
    face_.saved_as = {watched, watched};
    face_.ask_answers = {false, true};
    logic().OnVersionMenu(VersionAction::kSaveAs);
    ASSERT_EQ(face_.questions.size(), 1U);
    // The warning flag sets this question apart from the plain one asked before overwriting a file
    // that is not watched.
    EXPECT_TRUE(face_.questions[0].warning);
    EXPECT_NE(face_.questions[0].text.find("archivo del listado"), std::string::npos);
    EXPECT_NE(face_.questions[0].text.find(watched), std::string::npos);
    EXPECT_EQ(folder().ReadFile("VENTAS.APP"), "tres\ncomun\n");

    logic().OnVersionMenu(VersionAction::kSaveAs);
    ASSERT_EQ(face_.questions.size(), 2U);
    EXPECT_EQ(folder().ReadFile("VENTAS.APP"), "dos\ncomun\n");
    // After a yes the watched file has both the contents and the time of the version.
    EXPECT_EQ(folder().Modified("VENTAS.APP"), Local(2014, 7, 5, 10, 15, 0));
}

TEST_F(VersionMenuTest, SaveAsAsksBeforeOverwritingAnyFileAndNeverWritesIntoTheBackupFolder) {
    TwoVersions();
    folder().WriteFile("OTRO.TXT", "ajeno");
    // Three replies for three calls: an existing file that is not watched, a name inside the
    // backup folder, and an empty name, which means cancelled. With no ask_answers the face
    // answers no.
    face_.saved_as = {platform::Utf8Of(folder().path() / "OTRO.TXT"),
                      platform::Utf8Of(folder().path() / "backups" / "X.APP"), ""};
    logic().OnVersionMenu(VersionAction::kSaveAs);
    ASSERT_EQ(face_.questions.size(), 1U);
    EXPECT_FALSE(face_.questions[0].warning);
    EXPECT_EQ(folder().ReadFile("OTRO.TXT"), "ajeno");  // answered no

    logic().OnVersionMenu(VersionAction::kSaveAs);
    // Still one question: the backup folder is refused outright with a notice, and no answer could
    // allow it.
    EXPECT_EQ(face_.questions.size(), 1U);
    ASSERT_EQ(VersionNotices().size(), 1U);
    EXPECT_FALSE(folder().Exists("backups/X.APP"));

    logic().OnVersionMenu(VersionAction::kSaveAs);  // cancelled
    // The third dialog was shown, and cancelling it added no notice.
    EXPECT_EQ(face_.save_dialogs.size(), 3U);
    EXPECT_EQ(VersionNotices().size(), 1U);
}

// The comparison program writes down its arguments (ARCAVEX_RECORDED_ARGUMENTS); it is
// started beside the window, so its record is awaited.
class ComparisonProgramTest : public VersionMenuTest {
protected:
    // The INI file names the recorder as the comparison program. The variable is set in this
    // process before any program starts, because a child takes over its parent's environment at
    // its start.
    ComparisonProgramTest() {
        record_ = platform::Utf8Of(fs::temp_directory_path() /
                                   ("arguments-" + std::to_string(std::rand()) + ".txt"));
        SetVariable(record_.c_str());
        ini().Write(restore::kComparisonSection, restore::kComparisonKey,
                    ARCAVEX_ARGUMENT_RECORDER);
    }
    // Runs before the base destructor closes the window. Removing a record that was never written
    // is no error.
    ~ComparisonProgramTest() override {
        SetVariable(nullptr);
        fs::remove(platform::PathOfUtf8(record_));
    }
    // Null removes the variable. On Windows an empty value does that, so null is passed on as "".
    static void SetVariable(const char* value) {
#ifdef _WIN32
        _putenv_s("ARCAVEX_RECORDED_ARGUMENTS", value ? value : "");
#else
        if (value) {
            setenv("ARCAVEX_RECORDED_ARGUMENTS", value, 1);
        } else {
            unsetenv("ARCAVEX_RECORDED_ARGUMENTS");
        }
#endif
    }
    std::vector<std::string> RecordedArguments() {
        const fs::path record = platform::PathOfUtf8(record_);
        // Waits at most 300 times 50 ms, 15 seconds. If no record comes, the list is empty and the
        // caller's check for two arguments fails.
        for (int waited = 0; waited < 300 && !fs::exists(record); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> arguments;
        std::istringstream lines(ReadNative(record_));
        // One argument per line, so an argument may hold anything but a line break.
        for (std::string line; std::getline(lines, line);) arguments.push_back(line);
        return arguments;
    }

    std::string record_;
};

// Blanks, quotes, ";", "$(...)" and a non-ASCII letter: a shell would split, run or expand
// some of them. Windows names hold no double quote.
#ifdef _WIN32
constexpr char kOddName[] = "MI 'COPIA' ; $(ECHO X) & Ñ.APP";
#else
// Its letters are already upper case, so storing the watched path in upper case leaves the name
// unchanged and the version's name can be compared exactly.
constexpr char kOddName[] = "MI 'COPIA' \"B\"; $(ECHO X) & Ñ.APP";
#endif

TEST_F(ComparisonProgramTest, GetsACopyOfTheVersionAndTheWorkingFileAsTwoArgumentsUnchanged) {
    TwoVersions(kOddName);
    logic().OnVersionMenu(VersionAction::kCompareWithCurrent);
    const std::vector<std::string> arguments = RecordedArguments();
    ASSERT_EQ(arguments.size(), 2U);
    // The version as a copy of its own, so that the program can change nothing in the backup
    // folder; the working file itself.
    EXPECT_EQ(platform::Utf8Of(platform::PathOfUtf8(arguments[0]).filename()),
              std::string("140705-1015-") + kOddName);
    // The first argument must lie under the scratch folder, which shows that it is the copy.
    EXPECT_EQ(arguments[0].rfind(logic().scratch_folder(), 0), 0U);
    EXPECT_EQ(ReadNative(arguments[0]), "dos\ncomun\n");
    EXPECT_EQ(platform::Utf8Of(platform::PathOfUtf8(arguments[1]).filename()), kOddName);
    // The folder part may differ in case between disk and catalogue, so the whole path is compared
    // in upper case, after the file name was compared exactly.
    EXPECT_EQ(platform::UpperCase(arguments[1]), platform::UpperCase(Utf8Path(kOddName)));
    EXPECT_EQ(ReadNative(arguments[1]), "tres\ncomun\n");
    EXPECT_TRUE(VersionNotices().empty());
    EXPECT_TRUE(face_.comparisons.empty());
}

// The selected version is the newer one, yet it comes second: the order is by age, not by
// selection.
TEST_F(ComparisonProgramTest, ComparingWithThePreviousVersionGivesTheOlderFirst) {
    TwoVersions();
    logic().OnVersionMenu(VersionAction::kCompareWithPrevious);
    const std::vector<std::string> arguments = RecordedArguments();
    ASSERT_EQ(arguments.size(), 2U);
    EXPECT_EQ(ReadNative(arguments[0]), "uno\ncomun\n");
    EXPECT_EQ(ReadNative(arguments[1]), "dos\ncomun\n");
}

TEST_F(VersionMenuTest, AProgramNamedInTheIniFileThatIsMissingIsNeitherStartedNorReplaced) {
    TwoVersions();
    // Written after the window was opened, so the setting has to be read when the comparison is
    // asked for.
    ini().Write(restore::kComparisonSection, restore::kComparisonKey, "no-such-comparer-xyz");
    logic().OnVersionMenu(VersionAction::kCompareWithCurrent);
    ASSERT_EQ(VersionNotices().size(), 1U);
    EXPECT_NE(VersionNotices()[0].text.find("no-such-comparer-xyz"), std::string::npos);
    // The window's own comparison does not step in: a program that was named but cannot be found
    // is reported by name.
    EXPECT_TRUE(face_.comparisons.empty());
}

TEST_F(VersionMenuTest, WithoutAProgramTheWindowShowsItsOwnLineComparison) {
    TwoVersions();
    logic().OnVersionMenu(VersionAction::kCompareWithPrevious);
    ASSERT_EQ(face_.comparisons.size(), 1U);
    // The older file is marked "-" and the newer "+"; lines found in both are indented by two
    // blanks. "uno" against "dos" gives one line of each, and "comun" follows unmarked.
    EXPECT_EQ(face_.comparisons[0].text,
              "--- 140705-0930-VENTAS.APP\n+++ 140705-1015-VENTAS.APP\n\n"
              "- uno\n+ dos\n  comun\n");
    logic().OnVersionMenu(VersionAction::kCompareWithCurrent);
    ASSERT_EQ(face_.comparisons.size(), 2U);
    // Against the working file the version is the old side, so "dos" goes and "tres" comes in.
    EXPECT_NE(face_.comparisons[1].text.find("- dos\n+ tres\n  comun\n"), std::string::npos);
    EXPECT_TRUE(logic().scratch_folder().empty());  // read where they are, nothing copied
}

TEST_F(VersionMenuTest, ComparingTheOldestVersionWithAPreviousOneIsRefused) {
    TwoVersions();
    // Row 0 is the 09:30 version, the first one stored, so nothing older exists to compare it
    // with.
    logic().OnSelection(ListId::kHistory, 0);
    logic().OnVersionMenu(VersionAction::kCompareWithPrevious);
    ASSERT_EQ(VersionNotices().size(), 1U);
    EXPECT_NE(VersionNotices()[0].text.find("más antigua"), std::string::npos);
    EXPECT_TRUE(face_.comparisons.empty());
}

TEST_F(VersionMenuTest, ComparingWithAWorkingFileThatIsGoneIsRefused) {
    TwoVersions();
    // The version is intact; it is the other side of the comparison that is missing, and the
    // notice says so.
    fs::remove(folder().path() / "VENTAS.APP");
    logic().OnVersionMenu(VersionAction::kCompareWithCurrent);
    ASSERT_EQ(VersionNotices().size(), 1U);
    EXPECT_NE(VersionNotices()[0].text.find("El archivo actual no existe"), std::string::npos);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// "Verificar copias", from the files list's menu: one notice, whatever it found.
class VerifyCopiesTest : public VersionMenuTest {
protected:
    // Clears earlier notices so that the one counted comes from this check. EXPECT is used because
    // ASSERT cannot leave a function that returns a value; hence the guard before back().
    Notice Verify() {
        face_.notices.clear();
        logic().OnFilesMenu(FilesAction::kVerify);
        EXPECT_EQ(face_.notices.size(), 1U);
        return face_.notices.empty() ? Notice{} : face_.notices.back();
    }
};

TEST_F(VerifyCopiesTest, ACleanFolderGivesOneNoticeThatAllIsGood) {
    TwoVersions();
    Verify();  // versions stored without a hash get theirs now
    // The second run is the one judged, when the hashes are already stored and the text can be
    // compared in full.
    const Notice notice = Verify();
    EXPECT_EQ(notice.kind, NoticeKind::kVerifyResult);
    EXPECT_EQ(notice.title, "Verificación de copias");
    EXPECT_EQ(notice.text, "Todas las copias están bien: 2 versiones comprobadas.");
}

TEST_F(VerifyCopiesTest, EachProblemIsNamedOnItsOwnLineAndNothingChanges) {
    TwoVersions();
    // Stores the hashes of the good contents. The altered version keeps its size, so its hash is
    // what gives it away.
    Verify();
    // The first version's bytes altered (same size), the second's gone, and a stray version.
    std::ofstream(platform::PathOfUtf8(Native(kFirst)), std::ios::binary) << "UNO\ncomun\n";
    fs::remove(platform::PathOfUtf8(Native(kSecond)));
    folder().WriteFile("backups/140101-0000-SUELTO.APP", "x");
    // Taken after the damage is done, so that any difference later comes from the verification.
    const std::string before = folder().Tree();
    const Notice notice = Verify();
    EXPECT_EQ(notice.kind, NoticeKind::kVerifyResult);
    // Names the watched file a version belongs to. The stray file has no row linking it to one, so
    // its line goes without.
    const std::string of = " (de " + platform::UpperCase(Utf8Path("VENTAS.APP")) + ")";
    // Three problems, damaged, missing and stray, but two versions checked: the missing one counts
    // because it has a row, the stray one does not.
    EXPECT_EQ(notice.text,
              std::string("3 problemas en 2 versiones comprobadas:\n") +
                  "Contenido dañado: " + kFirst + of + "\n" + "Falta la versión: " + kSecond + of +
                  "\n" + "Versión sin fila en el historial: .\\BACKUPS\\140101-0000-SUELTO.APP");
    // Verification reports and repairs nothing: the stray file stays, and so does the row of the
    // missing version.
    EXPECT_EQ(folder().Tree(), before);
    EXPECT_EQ(HistoryRows(), 2);
}

TEST_F(VerifyCopiesTest, IsIgnoredWhileAnOperationRuns) {
    TwoVersions();
    folder().WriteFile("VENTAS.APP", "cuatro\n", Local(2014, 7, 5, 12, 0, 0));
    face_.notices.clear();
    face_.during_operation = [&] { logic().OnFilesMenu(FilesAction::kVerify); };
    logic().OnAccepted(Control::kCopyAll);
    // The copy may show notices of its own, so only the result of a verification is ruled out.
    for (const Notice& notice : face_.notices) EXPECT_NE(notice.kind, NoticeKind::kVerifyResult);
}

}  // namespace
}  // namespace ui
