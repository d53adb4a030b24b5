// The window logic driven through a scripted face, with no display and no toolkit, over a real
// catalogue and real files: the opening, every control's effect, guard and confirmation (yes
// and no), the reloads and the selections they keep, the spin box's store, the placements,
// the notices after a pass, and what the window does with events while an operation runs.
#include "ui/main_window_logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backup/version_name.h"
#include "scripted_face.h"
#include "support/other_process_lock.h"
#include "window_catalogue.h"

namespace ui {
namespace {

using testing_support::Local;
using ui_testing::ScriptedFace;

// The day that version names built from it spell as 140705 and the lists show as " 5/07/2014".
constexpr platform::DayNumber kJuly5th2014 = 77986;

// A stored time on the full minute: version names and the lists show hours and minutes only, so
// the tests leave seconds and hundredths at zero.
platform::StoredTime At(int hours, int minutes) {
    return platform::PackTime(platform::ClockTimeFrom(hours, minutes, 0, 0));
}

// The working files and the catalogue come from WindowCatalogue, the display from a ScriptedFace
// that records what it is told and plays back scripted answers. A test fills the tables and the
// folder first, calls Open() (directly or through WatchFiles), then calls the logic's On...
// methods as a face would and compares what the face, the tables and the files then hold.
class MainWindowLogicTest : public ::testing::Test, protected ui_testing::WindowCatalogue {
protected:
    // Closes the window while the face, the clock and the catalogue it works with are all still
    // there. logic_ is null when a test never opened the window or reset it; a window already
    // closed by the test takes the second request without ending the face again.
    ~MainWindowLogicTest() override {
        if (logic_) logic_->OnCloseRequest();
    }

    // The window opened as the program opens it. The clock moves a second at each look, so a
    // progress window shows at an operation's first report.
    MainWindowLogic& Open() {
        // Lets the face note which procedure is current at the moment a dialog is up;
        // ConfirmedOperationTest reads it back from procedures_while_confirming.
        face_.procedure_now = [this] { return context().errors.procedure(); };
        // The clock counts in milliseconds and its first look gives 1000. now_ lives in the
        // fixture and not in the lambda, so time goes on rising when a test opens the window more
        // than once.
        logic_ = std::make_unique<MainWindowLogic>(context(), face_, [this] {
            now_ += 1000;
            return now_;
        });
        // logic_ is already set when the opening runs, so a face callback that goes through
        // logic() during it finds the object.
        logic_->Open();
        return *logic_;
    }
    // Needs Open() first: logic_ is null until then.
    MainWindowLogic& logic() { return *logic_; }

    // Working files modified at 09:30 on 5 July 2014 with their bytes, watched, the window
    // opened, and (when `copied`) one "Solo Cambios" run over them.
    void WatchFiles(std::initializer_list<std::pair<const char*, const char*>> files,
                    bool copied = true) {
        // Rows go in without a last copy, so a "Solo Cambios" pass takes every one of them. The
        // assertion needs a function that returns void, so the helper hands nothing back.
        for (const auto& [name, bytes] : files) {
            folder().WriteFile(name, bytes, Local(2014, 7, 5, 9, 30, 0));
            ASSERT_TRUE(Watch(CataloguePath(name)));
        }
        // Opened only after the rows are stored, so the opening itself finds them and selects the
        // first file.
        Open();
        // Version names come from the modification time: "a.app" ends up as
        // backups/140705-0930-A.APP with one history row. The pass also counts as two busy changes
        // in the face, one on and one off.
        if (copied) logic().OnAccepted(Control::kChangesOnly);
    }
    // `count` watched files "/P/F1000.APP" on, never copied.
    void WatchMany(int count) {
        // Call it before Open(). No such files exist on disk, which is enough for tests about rows
        // and selections.
        const catalogue::OpenSet tables{&catalogue().archivos()};
        catalogue::Archivos& archivos = catalogue().archivos();
        // One transaction for all the rows: they are committed together instead of one by one.
        ASSERT_TRUE(archivos.BeginTransaction().ok());
        for (int i = 0; i < count; ++i) {
            archivos.Clear();
            // Starting at 1000 keeps every number four digits long for up to 9000 files, so the
            // order of the paths is the order of the numbers and row n holds F(1000 + n): row 67
            // is "/P/F1067.APP".
            archivos.ARC.ARCHIVO = "/P/F" + std::to_string(1000 + i) + ".APP";
            ASSERT_TRUE(archivos.Add().ok());
        }
        ASSERT_TRUE(archivos.Commit().ok());
    }
    // The working folder's files, the INI file (which keeps placements) left out.
    std::string Files() {
        // A confirmation stores its placement in the INI file even when the answer is no, so a
        // tree with that file in it would differ after an operation that did nothing. The whole
        // line goes, from the file's name to its line break, and the rest can be compared as one
        // string.
        std::string tree = folder().Tree();
        const std::size_t ini = tree.find("ARCAVEX.INI (");
        if (ini != std::string::npos) tree.erase(ini, tree.find('\n', ini) + 1 - ini);
        return tree;
    }
    // Reads through RowTexts, as the face does when it draws. A row outside the list gives empty
    // text, while a column outside 0 to 3 makes at() throw and fails the test.
    std::string Cell(ListId list, int row, int column = 0) {
        return logic().RowTexts(list, row).cells.at(static_cast<std::size_t>(column));
    }
    // Column 0 of every row: the watched path in the files list, the backup path in the history
    // list. The history list holds only the versions of the selected file, so the result changes
    // with the selection.
    std::vector<std::string> Paths(ListId list) {
        std::vector<std::string> paths(static_cast<std::size_t>(logic().RowCount(list)));
        for (std::size_t row = 0; row < paths.size(); ++row) {
            paths[row] = Cell(list, static_cast<int>(row));
        }
        return paths;
    }

    // Declared before logic_ and so destroyed after it: the logic works on this face and on now_
    // through references until its end.
    ScriptedFace face_;
    std::int64_t now_ = 0;
    // Null until Open(); opening again replaces the earlier window.
    std::unique_ptr<MainWindowLogic> logic_;
};

// --- opening ---

TEST_F(MainWindowLogicTest, TheFirstStartAddsTheSettingsRowWithTwentyAndShowsEmptyLists) {
    // Nothing is stored beforehand, so the opening has to create the settings row itself. The row
    // is checked in the table as well as in the spin box, since a default that was only shown
    // would be missing at the next start.
    Open();
    EXPECT_EQ(StoredLimits(), std::vector<int>{20});
    EXPECT_EQ(face_.limit, 20);
    EXPECT_EQ(face_.files.rows, 0);
    // -1 stands for no selection, which goes with an empty list; 0 would name a row that is not
    // there.
    EXPECT_EQ(face_.files.selected, -1);
    EXPECT_EQ(face_.history.rows, 0);
    EXPECT_EQ(face_.history.selected, -1);
    EXPECT_EQ(logic().filtro_archivo(), "");
    EXPECT_EQ(context().errors.procedure(), "Main");
    // No placement is stored yet, so the face is left to place the window by itself.
    EXPECT_TRUE(face_.applied.empty());
}

// The files and the versions are both stored in the reverse of the order expected on screen, so
// the test fails if a list shows its rows as they were added.
TEST_F(MainWindowLogicTest, OpeningSelectsTheFirstFileAndTheFirstOfItsVersions) {
    const std::string a = CataloguePath("a.app");
    const std::string b = CataloguePath("b.app");
    ASSERT_TRUE(Watch(b));
    ASSERT_TRUE(Watch(a));
    ASSERT_TRUE(AddVersion(a, ".\\BACKUPS\\A2", 2, kJuly5th2014, At(10, 0)));
    ASSERT_TRUE(AddVersion(a, ".\\BACKUPS\\A1", 1, kJuly5th2014, At(9, 0)));
    ASSERT_TRUE(AddVersion(b, ".\\BACKUPS\\B1", 1, kJuly5th2014, At(8, 0)));
    Open();
    EXPECT_EQ(face_.files.rows, 2);
    EXPECT_EQ(face_.files.selected, 0);
    // The selected file's path is the filter of the history list: the two versions of a show and
    // the one of b does not, though all three lie in the same table.
    EXPECT_EQ(logic().filtro_archivo(), a);
    EXPECT_EQ(face_.history.rows, 2);
    EXPECT_EQ(face_.history.selected, 0);
    EXPECT_EQ(Paths(ListId::kHistory),
              (std::vector<std::string>{".\\BACKUPS\\A1", ".\\BACKUPS\\A2"}));
    // Moving the selection has to change the filter, refill the history and select its first row,
    // all in one event.
    logic().OnSelection(ListId::kFiles, 1);
    EXPECT_EQ(logic().filtro_archivo(), b);
    EXPECT_EQ(Paths(ListId::kHistory), std::vector<std::string>{".\\BACKUPS\\B1"});
    EXPECT_EQ(face_.history.selected, 0);
}

// The tick has to notice changes that did not pass through this window's own catalogue, and to
// reload only the list whose table changed. The face's times counters tell a reload from a list
// that merely looks the same.
TEST_F(MainWindowLogicTest, WhatAnotherProgramWritesShowsAtTheNextTick) {
    const std::string a = CataloguePath("a.app");
    ASSERT_TRUE(Watch(a));
    ASSERT_TRUE(AddVersion(a, ".\\BACKUPS\\A1", 1, kJuly5th2014, At(9, 0)));
    Open();
    ASSERT_EQ(face_.history.rows, 1);
    const int files_shown = face_.files.times;
    const int history_shown = face_.history.times;
    // Nothing changed: nothing is read again.
    logic().OnTimerTick();
    EXPECT_EQ(face_.files.times, files_shown);
    EXPECT_EQ(face_.history.times, history_shown);

    // Another program, through its own catalogue: a /WATCH storing a version, then another
    // watched file added.
    testing_support::RecordingSink other_sink;
    // A second catalogue with its own error manager, whose callback does nothing, stands in for
    // another program: what it writes reaches this window only through the shared files.
    platform::ErrorManager other_errors(other_sink, "other.log", [](int) {});
    catalogue::Catalogue other(other_errors);
    {
        // The inner scope ends the other catalogue's use of the table before the tick looks at it.
        const catalogue::OpenSet tables{&other.historial()};
        other.historial().Clear();
        other.historial().HIS = {a, ".\\BACKUPS\\A2", 2, kJuly5th2014, At(10, 0)};
        ASSERT_TRUE(other.historial().Add().ok());
    }
    // Only the history was written, so its rows go from 1 to 2 while the files list keeps its
    // count of reloads.
    logic().OnTimerTick();
    EXPECT_EQ(face_.history.rows, 2);
    EXPECT_EQ(face_.files.times, files_shown);
    EXPECT_EQ(Paths(ListId::kHistory),
              (std::vector<std::string>{".\\BACKUPS\\A1", ".\\BACKUPS\\A2"}));
    {
        const catalogue::OpenSet tables{&other.archivos()};
        other.archivos().Clear();
        other.archivos().ARC.ARCHIVO = CataloguePath("b.app");
        ASSERT_TRUE(other.archivos().Add().ok());
    }
    // The new b.app sorts after a.app. The reload shows it and leaves a.app selected, so the
    // history still holds the two versions of a.
    logic().OnTimerTick();
    EXPECT_EQ(face_.files.rows, 2);
    EXPECT_EQ(logic().filtro_archivo(), a);
    EXPECT_EQ(face_.history.rows, 2);
}

// The face's timer goes on while a confirmation is open (a modal dialog's own loop runs it):
// what the user answers about stays on screen, so "Restaurar Uno" restores the file that was
// selected when it asked, even when another program added one that sorts before it.
TEST_F(MainWindowLogicTest, TicksWhileAConfirmationIsOpenChangeNothingTheAnswerIsAbout) {
    // Only b.app is watched at first. The file added during the question is a.app, which would
    // take row 0 from it if the list were reloaded at that moment.
    const std::string b = CataloguePath("b.app");
    folder().WriteFile("b.app", "working bytes of b");
    ASSERT_TRUE(Watch(b));
    Open();
    ASSERT_EQ(logic().filtro_archivo(), b);
    testing_support::RecordingSink other_sink;
    platform::ErrorManager other_errors(other_sink, "other.log", [](int) {});
    catalogue::Catalogue other(other_errors);
    // Runs while the confirmation is up: the other program's row is stored first, and the tick
    // comes after it, so there really is something to reload.
    face_.while_confirming = [&] {
        {
            const catalogue::OpenSet tables{&other.archivos()};
            other.archivos().Clear();
            other.archivos().ARC.ARCHIVO = CataloguePath("a.app");
            ASSERT_TRUE(other.archivos().Add().ok());
        }
        logic().OnTimerTick();
    };
    face_.confirm_answers = {false};
    logic().OnAccepted(Control::kRestoreFile);
    ASSERT_EQ(face_.confirmations.size(), 1u);
    // Looked at before any further tick: the list still has its one row, and the selection is
    // still the file the question named.
    EXPECT_EQ(face_.files.rows, 1);
    EXPECT_EQ(logic().filtro_archivo(), b);
    // Once the question is answered, the next tick shows what the other program wrote.
    face_.while_confirming = nullptr;
    logic().OnTimerTick();
    EXPECT_EQ(face_.files.rows, 2);
}

// The limit belongs to the first row stored. Accepting a new value must rewrite that row in place:
// 7 becomes 8, the 30 behind it stays, and no third row appears.
TEST_F(MainWindowLogicTest, ASettingsTableOfSeveralRowsShowsAndRewritesTheFirst) {
    {
        // Both rows are stored before Open(), which then finds a settings row and adds none of its
        // own.
        const catalogue::OpenSet tables{&catalogue().config()};
        for (const std::uint8_t limit : {std::uint8_t{7}, std::uint8_t{30}}) {
            catalogue().config().CON.TOPE = limit;
            ASSERT_TRUE(catalogue().config().Add().ok());
        }
    }
    Open();
    EXPECT_EQ(face_.limit, 7);
    logic().OnLimitAccepted(8);
    EXPECT_EQ(StoredLimits(), (std::vector<int>{8, 30}));
}

// --- the spin box ---

TEST_F(MainWindowLogicTest, TheSpinBoxStoresEachAcceptedValueWithinOneToFifty) {
    // The cases share one window, so each value replaces the one stored by the case before. The
    // table must still hold a single row after each, which shows that the row is rewritten and not
    // added again.
    Open();
    struct Case {
        int accepted;
        int stored;
    };
    // Both ends and values beyond them: 51 and 99 end at 50, 0 and -5 at 1. The limit has to be
    // applied before any narrowing to eight bits, where -5 would turn into 251 and end at 50
    // instead of 1.
    for (const Case c : {Case{21, 21}, Case{50, 50}, Case{51, 50}, Case{99, 50}, Case{1, 1},
                         Case{0, 1}, Case{-5, 1}}) {
        SCOPED_TRACE(c.accepted);
        logic().OnLimitAccepted(c.accepted);
        EXPECT_EQ(StoredLimits(), std::vector<int>{c.stored});
        EXPECT_EQ(logic().limit(), c.stored);
        // The box shows what it was given; a value out of range is put right.
        if (c.accepted != c.stored) {
            EXPECT_EQ(face_.limit, c.stored);
        }
    }
}

// --- the buttons ---

TEST_F(MainWindowLogicTest, TheAddButtonsAddEveryChosenFileOnceThroughTheirOwnDialogs) {
    // What each button is to hand to the file dialog. The texts are checked exactly, as the user
    // sees them.
    struct Case {
        Control button;
        const char* title;
        const char* mask;
        const char* pattern;
    };
    const Case cases[] = {
        {Control::kAddApps, "Seleccione los Archivos APP a Agregar", "APLICACIONES", "*.APP"},
        {Control::kAddDcts, "Seleccione el archivo DCT", "DICCIONARIOS", "*.DCT"},
        {Control::kAddOthers, "Seleccionar Otros Archivos", "All Files", "*.*"},
    };
    // Already watched before any button is pressed, and offered again by every dialog below to
    // show that it gets no second row.
    ASSERT_TRUE(Watch(CataloguePath("tres.app")));
    Open();
    std::vector<std::string> expected{CataloguePath("tres.app")};
    int shown = face_.files.times;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The mask text serves as a file name of its own for each case, upper-cased like every
        // catalogue path: the first case adds APLICACIONES.X.
        const std::string added = CataloguePath(std::string(c.mask) + ".x");
        // One entry answers one dialog. Of its three paths one is new, one is watched already and
        // one repeats the first, so a single row is to be added. The entry is used up by the first
        // press; the second press below finds none and counts as cancelled.
        face_.chosen_files.push_back({added, CataloguePath("tres.app"), added});
        logic().OnAccepted(c.button);
        ASSERT_FALSE(face_.file_dialogs.empty());
        EXPECT_STREQ(face_.file_dialogs.back().title, c.title);
        EXPECT_STREQ(face_.file_dialogs.back().mask_description, c.mask);
        EXPECT_STREQ(face_.file_dialogs.back().pattern, c.pattern);
        EXPECT_EQ(face_.file_dialog_folders.back(), context().working_folder);
        expected.push_back(added);
        // WatchedPaths gives the rows as they were added, not sorted: TRES.APP stays first
        // although APLICACIONES.X comes before it in the alphabet.
        EXPECT_EQ(WatchedPaths(), expected);
        EXPECT_EQ(face_.files.rows, static_cast<int>(expected.size()));
        EXPECT_GT(face_.files.times, shown);
        shown = face_.files.times;
        // Cancelled: nothing added, the list reloaded all the same.
        logic().OnAccepted(c.button);
        EXPECT_EQ(WatchedPaths(), expected);
        EXPECT_GT(face_.files.times, shown);
        shown = face_.files.times;
    }
    EXPECT_TRUE(face_.confirmations.empty());
}

// A version's name comes from the file's modification time, to the minute. That decides when a
// copy makes a new history row and when it replaces a version that is already there.
TEST_F(MainWindowLogicTest, CopyEverythingAndOnlyChangesStoreVersionsAndReloadBothLists) {
    folder().WriteFile("a.app", "first", Local(2014, 7, 5, 9, 30, 0));
    folder().WriteFile("b.app", "bee", Local(2014, 7, 5, 9, 31, 0));
    ASSERT_TRUE(Watch(CataloguePath("a.app")));
    ASSERT_TRUE(Watch(CataloguePath("b.app")));
    Open();
    logic().OnAccepted(Control::kChangesOnly);  // both never copied
    EXPECT_EQ(HistoryRows(), 2);
    // Two rows are stored, but the list shows only that of a.app, the selected file.
    EXPECT_EQ(Paths(ListId::kHistory), std::vector<std::string>{".\\BACKUPS\\140705-0930-A.APP"});
    logic().OnAccepted(Control::kChangesOnly);  // nothing changed
    EXPECT_EQ(HistoryRows(), 2);
    // Both files still have their old times and so the same version names; they are copied again
    // and the history stays at two rows.
    logic().OnAccepted(Control::kCopyAll);  // copies the unchanged too, over themselves
    EXPECT_EQ(HistoryRows(), 2);
    // The new time gives a.app a new name, 140705-1000-A.APP, beside the 0930 one. b.app is copied
    // over its own version once more, so the next pass adds one row and not two.
    folder().WriteFile("a.app", "second", Local(2014, 7, 5, 10, 0, 0));
    const int history_shown = face_.history.times;
    logic().OnAccepted(Control::kCopyAll);
    EXPECT_EQ(HistoryRows(), 3);
    // The files list shows the state at the last copy: 6 is the length of "second" and 10:00 its
    // time, so the pass has to reload this list as well as the history.
    EXPECT_EQ(Cell(ListId::kFiles, 0, 1), "6");
    EXPECT_EQ(Cell(ListId::kFiles, 0, 3), "10:00");
    EXPECT_EQ(face_.history.rows, 2);
    EXPECT_GT(face_.history.times, history_shown);
    EXPECT_EQ(folder().ReadFile("backups/140705-1000-A.APP"), "second");
    EXPECT_TRUE(face_.notices.empty());
    EXPECT_TRUE(face_.confirmations.empty());
}

// Leaving by the button has to do all the work of closing at once: store the placement, let go of
// the three tables the window holds open, and end the face exactly once.
TEST_F(MainWindowLogicTest, SalirClosesTheWindowStoresItsPlacementAndLetsTheTablesGo) {
    Open();
    // In order: maximized, minimized, x, y, width, height. The size is given on purpose, to show
    // that it does not reach the INI file.
    face_.placement_at_close = {false, false, 40, 24, 500, 300};
    // The window's own hold on the table, one use for as long as it is open. The zeros after
    // closing show that it was given back.
    EXPECT_EQ(catalogue().archivos().use_count(), 1);
    logic().OnAccepted(Control::kExit);
    EXPECT_EQ(face_.ended, 1);
    EXPECT_TRUE(logic().closed());
    EXPECT_EQ(catalogue().archivos().use_count(), 0);
    EXPECT_EQ(catalogue().config().use_count(), 0);
    EXPECT_EQ(catalogue().historial().use_count(), 0);
    EXPECT_EQ(ini().Read("Main", "Maximize"), "No");
    EXPECT_EQ(ini().Read("Main", "Minimize"), "No");
    EXPECT_EQ(ini().Read("Main", "XPos"), "40");
    EXPECT_EQ(ini().Read("Main", "YPos"), "24");
    // The main window cannot be resized: no size is kept.
    EXPECT_EQ(ini().Read("Main", "Width"), "");
    EXPECT_EQ(context().errors.procedure(), "");
    // The face's own close request that follows finds the window closed.
    EXPECT_TRUE(logic().OnCloseRequest());
    EXPECT_EQ(face_.ended, 1);
}

// name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and must differ from case to case. procedure is used twice: as the current
// procedure while the dialog is up, and as the INI section of its placement.
struct ConfirmedCase {
    const char* name;
    Control button;
    Confirmation asked;
    const char* procedure;
};

class ConfirmedOperationTest : public MainWindowLogicTest,
                               public ::testing::WithParamInterface<ConfirmedCase> {};

// Each confirmed operation: "No-Cancelar" does nothing; the yes-button runs it.
TEST_P(ConfirmedOperationTest, RunsOnlyAfterYes) {
    // The setup gives each of the four operations something to change: two versions against a
    // limit of 1 for pruning, and a working file of one byte, unlike either version, for the
    // restores. Otherwise the final comparison of the trees could not tell a run from no run.
    const ConfirmedCase& c = GetParam();
    WatchFiles({{"a.app", "kept"}});
    folder().WriteFile("a.app", "changed since", Local(2014, 7, 5, 11, 0, 0));
    logic().OnAccepted(Control::kChangesOnly);  // a second version, so pruning has work
    folder().WriteFile("a.app", "x");           // and a working file unlike both
    logic().OnLimitAccepted(1);
    logic().OnSelection(ListId::kHistory, 0);  // the first version, "kept"
    // Taken after the whole setup, so that any difference found later comes from the button under
    // test.
    const std::string tree = Files();
    const int history_shown = face_.history.times;

    face_.confirm_answers = {false};
    logic().OnAccepted(c.button);
    // An assertion that stops the test, because the lines below read element 0.
    ASSERT_EQ(face_.confirmations.size(), 1u);
    EXPECT_EQ(face_.confirmations[0].which, c.asked);
    EXPECT_STREQ(face_.confirmations[0].procedure, c.procedure);
    EXPECT_EQ(face_.procedures_while_confirming, std::vector<std::string>{c.procedure});
    // Two blanks mean no yes was given; a yes leaves "SI".
    EXPECT_EQ(logic().respuesta().text, "  ");
    EXPECT_EQ(Files(), tree);
    EXPECT_EQ(face_.history.times, history_shown);  // nothing reloaded
    // Each pass turns busy on and off once: two passes, one in WatchFiles and one above, make 4. A
    // refused operation must not add to it.
    EXPECT_EQ(face_.busy_changes, 4);               // only the two passes ran

    face_.confirm_answers = {true};
    logic().OnAccepted(c.button);
    EXPECT_EQ(logic().respuesta().text, "SI");
    // A restore changes the size of a.app and pruning removes a version, so the tree differs
    // whichever button ran.
    EXPECT_NE(Files(), tree);
    // The dialog and the operation have both handed the procedure back to the main window.
    EXPECT_EQ(context().errors.procedure(), "Main");
    EXPECT_EQ(ini().Read(c.procedure, "Maximize"), "No");
}

// The three restores share one dialog and its section, "confirmar"; pruning has its own,
// "confirma_2". The two "Restaurar Uno" buttons are separate cases because one works on the
// selected file and the other on the selected version.
INSTANTIATE_TEST_SUITE_P(
    EachConfirmation, ConfirmedOperationTest,
    ::testing::Values(ConfirmedCase{"RestaurarTodos", Control::kRestoreAll, Confirmation::kRestore,
                                    "confirmar"},
                      ConfirmedCase{"RestaurarUnoFiles", Control::kRestoreFile,
                                    Confirmation::kRestore, "confirmar"},
                      ConfirmedCase{"RestaurarUnoHistory", Control::kRestoreVersion,
                                    Confirmation::kRestore, "confirmar"},
                      ConfirmedCase{"QuitarVersiones", Control::kPruneAll,
                                    Confirmation::kDeleteVersions, "confirma_2"}),
    [](const ::testing::TestParamInfo<ConfirmedCase>& param) { return param.param.name; });

// Nothing is watched and no answer is scripted, so neither operation runs; the questions come up
// all the same, and only their texts matter here.
TEST_F(MainWindowLogicTest, TheConfirmationsCarryTheirTitlesAndButtons) {
    Open();
    logic().OnAccepted(Control::kRestoreAll);
    logic().OnAccepted(Control::kPruneAll);
    ASSERT_EQ(face_.confirmations.size(), 2u);
    EXPECT_STREQ(face_.confirmations[0].title, "Confirma la restauracion:");
    EXPECT_STREQ(face_.confirmations[0].yes_text, "Si-Sobreescribir archivos");
    EXPECT_STREQ(face_.confirmations[0].no_text, "No-Cancelar");
    EXPECT_STREQ(face_.confirmations[1].title, "Confirma la eliminacion de Archivos de Respaldo ?");
    EXPECT_STREQ(face_.confirmations[1].yes_text, "Si-Eliminar Archivos");
    EXPECT_STREQ(face_.confirmations[1].no_text, "No-Cancelar");
}

TEST_F(MainWindowLogicTest, AYesCountsForItsOwnDialogOnly) {
    WatchFiles({{"a.app", "kept"}});
    // A single answer, which the first dialog uses up. The second finds none and ends as a dialog
    // closed without a button.
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreAll);
    EXPECT_EQ(logic().respuesta().text, "SI");
    folder().WriteFile("a.app", "changed since");
    logic().OnAccepted(Control::kRestoreAll);  // closed without a button
    // The answer is blanked again for each dialog. Were the "SI" of the first one left standing,
    // the second restore would overwrite a.app unasked.
    EXPECT_EQ(logic().respuesta().text, "  ");
    EXPECT_EQ(folder().ReadFile("a.app"), "changed since");
}

// Both files differ from their versions, so a restore of the wrong file, or of all files, would
// show in a.app.
TEST_F(MainWindowLogicTest, RestoreOneBesideTheFilesListRestoresTheSelectedFile) {
    WatchFiles({{"a.app", "a kept"}, {"b.app", "b kept"}});
    folder().WriteFile("a.app", "a changed");
    folder().WriteFile("b.app", "b changed");
    logic().OnSelection(ListId::kFiles, 1);
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreFile);
    EXPECT_EQ(folder().ReadFile("b.app"), "b kept");
    EXPECT_EQ(folder().ReadFile("a.app"), "a changed");
}

// The button beside the files list asks before it looks at the selection, so even a yes with
// nothing selected has to end without effect. The button beside the history behaves differently,
// as the next test shows.
TEST_F(MainWindowLogicTest, RestoreOneBesideAnEmptyFilesListStillAsksAndDoesNothing) {
    Open();
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreFile);
    EXPECT_EQ(face_.confirmations.size(), 1u);
    EXPECT_TRUE(WatchedPaths().empty());
}

// A file is watched and selected but has no version. With no version to restore the question is
// not put, the scripted yes stays unused and the answer keeps its blanks.
TEST_F(MainWindowLogicTest, RestoreOneBesideAnEmptyHistoryAsksNothing) {
    ASSERT_TRUE(Watch(CataloguePath("a.app")));
    Open();
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreVersion);
    EXPECT_TRUE(face_.confirmations.empty());
    EXPECT_EQ(logic().respuesta().text, "  ");
}

TEST_F(MainWindowLogicTest, RestoreOneBesideTheHistoryRestoresTheSelectedVersion) {
    WatchFiles({{"a.app", "one"}});
    folder().WriteFile("a.app", "two", Local(2014, 7, 5, 10, 30, 0));
    logic().OnAccepted(Control::kChangesOnly);
    ASSERT_EQ(logic().RowCount(ListId::kHistory), 2);
    // Row 1 is the 10:30 version with "two" and row 0 the 09:30 one with "one". Restoring the
    // later one first and then the earlier shows that the selected row decides, not the age of the
    // version.
    logic().OnSelection(ListId::kHistory, 1);
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreVersion);
    EXPECT_EQ(folder().ReadFile("a.app"), "two");
    logic().OnSelection(ListId::kHistory, 0);
    // Each dialog uses up its answer, so the second restore needs a yes of its own.
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreVersion);
    EXPECT_EQ(folder().ReadFile("a.app"), "one");
}

// A restore over a working file that changed since its last copy keeps that state as a version
// first: the history list shows it at once, so the restore can be undone from there.
class KeptStateTest : public MainWindowLogicTest, public ::testing::WithParamInterface<Control> {};

TEST_P(KeptStateTest, ARestoreShowsTheVersionItKeptSoThatItCanBeUndone) {
    // Version 140705-0930-A.APP with "one" is the only stored state. The bytes written next, at
    // 10:00, have never been copied and exist nowhere else.
    WatchFiles({{"a.app", "one"}});
    folder().WriteFile("a.app", "the day's work", Local(2014, 7, 5, 10, 0, 0));
    face_.confirm_answers = {true};
    logic().OnAccepted(GetParam());
    // The version kept on the way is newer than the one restored, yet a.app receives "one": the
    // state just kept must not become what is restored, or the restore would change nothing.
    ASSERT_EQ(folder().ReadFile("a.app"), "one");
    EXPECT_EQ(Paths(ListId::kHistory), (std::vector<std::string>{".\\BACKUPS\\140705-0930-A.APP",
                                                                 ".\\BACKUPS\\140705-1000-A.APP"}));
    // The kept version sorts behind the selected one, so row 0 still means the version that was
    // selected before.
    EXPECT_EQ(logic().SelectedRow(ListId::kHistory), 0);  // the selection stays
    // The undo: the row that has just appeared brings back the bytes the restore replaced.
    logic().OnSelection(ListId::kHistory, 1);
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreVersion);
    EXPECT_EQ(folder().ReadFile("a.app"), "the day's work");
}

// All three restores have to keep the replaced state and reload the history, whichever button
// started them.
INSTANTIATE_TEST_SUITE_P(EachRestore, KeptStateTest,
                         ::testing::Values(Control::kRestoreAll, Control::kRestoreFile,
                                           Control::kRestoreVersion));

// Removing a file takes away its row in ARCHIVOS only. Its history rows stay, which is why no
// question is asked.
TEST_F(MainWindowLogicTest, RemovingTheSelectedFileAsksNothingAndKeepsItsVersions) {
    ASSERT_TRUE(Watch(CataloguePath("a.app")));
    ASSERT_TRUE(Watch(CataloguePath("b.app")));
    ASSERT_TRUE(AddVersion(CataloguePath("a.app"), ".\\BACKUPS\\A1", 1, kJuly5th2014, At(9, 0)));
    Open();
    logic().OnAccepted(Control::kRemoveFile);
    EXPECT_TRUE(face_.confirmations.empty());
    EXPECT_EQ(WatchedPaths(), std::vector<std::string>{CataloguePath("b.app")});
    EXPECT_EQ(face_.files.rows, 1);
    // The next file moves up into row 0 and is selected, and the history filter follows it.
    EXPECT_EQ(logic().filtro_archivo(), CataloguePath("b.app"));
    // Counted in the table, not in the list: b.app has no versions to show, while the version of
    // a.app is still stored.
    EXPECT_EQ(HistoryRows(), 1);
    // Takes b.app, the last file left. The filter has to be emptied with it, or the history would
    // go on showing versions of a file that is no longer listed.
    logic().OnAccepted(Control::kRemoveFile);
    logic().OnAccepted(Control::kRemoveFile);  // an empty list removes nothing
    EXPECT_TRUE(WatchedPaths().empty());
    EXPECT_EQ(logic().filtro_archivo(), "");
    EXPECT_EQ(face_.history.rows, 0);
    EXPECT_EQ(face_.files.selected, -1);
}

TEST_F(MainWindowLogicTest, RemovingExcessVersionsAfterYesKeepsTheNewestUpToTheLimit) {
    const std::string a = CataloguePath("a.app");
    ASSERT_TRUE(Watch(a));
    // Three versions, of 09:00, 09:01 and 09:02, each with its file and its row, since pruning
    // works on both.
    for (int minute = 0; minute < 3; ++minute) {
        const std::string name = backup::BuildVersionName(backup::kBackupFolder, a, kJuly5th2014,
                                                          platform::ClockTimeFrom(9, minute, 0, 0));
        // The stored name begins with ".\BACKUPS\", which is 10 characters; what is left, such as
        // 140705-0900-A.APP, is the file's name in the backups folder.
        folder().WriteFile("backups/" + name.substr(10), "v");
        ASSERT_TRUE(AddVersion(a, name, 1, kJuly5th2014, At(9, minute)));
    }
    Open();
    // With three versions and a limit of 2 exactly one has to go, the oldest.
    logic().OnLimitAccepted(2);
    // The last of three rows. After pruning there are only rows 0 and 1, so this selection can no
    // longer stand.
    logic().OnSelection(ListId::kHistory, 2);
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kPruneAll);
    EXPECT_EQ(HistoryRows(), 2);
    EXPECT_EQ(face_.history.rows, 2);
    // The selected row was beyond the rows that remain: the last one is selected.
    EXPECT_EQ(face_.history.selected, 1);
    // Row and file go together: the 09:00 file is gone from the folder and the 09:02 one is still
    // there.
    EXPECT_FALSE(folder().Exists("backups/140705-0900-A.APP"));
    EXPECT_TRUE(folder().Exists("backups/140705-0902-A.APP"));
}

TEST_F(MainWindowLogicTest, RecoveringTheHistoryRedisplaysAndShowsTheImportedVersions) {
    const std::string a = CataloguePath("a.app");
    ASSERT_TRUE(Watch(a));
    {
        // The version is stored in HISTORIAL2 alone, so the history list is empty until the
        // recovery brings it over.
        const catalogue::OpenSet tables{&catalogue().historial2()};
        catalogue::Historial2& older = catalogue().historial2();
        older.Clear();
        older.HIS2 = {a, ".\\BACKUPS\\OLD", 3, kJuly5th2014, At(7, 0), 1};
        ASSERT_TRUE(older.Add().ok());
    }
    Open();
    EXPECT_EQ(face_.history.rows, 0);
    logic().OnAccepted(Control::kRecoverHistory);
    // This operation redraws the whole window, once, besides reloading the list.
    EXPECT_EQ(face_.redisplays, 1);
    EXPECT_EQ(face_.history.rows, 1);
    // The cells as the pictures show them: day and hour are padded with a blank to two places.
    EXPECT_EQ(logic().RowTexts(ListId::kHistory, 0).cells,
              (std::array<std::string, 4>{".\\BACKUPS\\OLD", "3", " 5/07/2014", " 7:00"}));
    EXPECT_TRUE(face_.confirmations.empty());
}

// --- selections after a reload ---

TEST_F(MainWindowLogicTest, AReloadKeepsTheSelectedFileWhereverItNowStands) {
    // F1000 to F1149, so the last row is 149.
    WatchMany(150);
    Open();
    struct Case {
        const char* name;
        int selected;
        const char* added;  // a file added before the reload; none: a plain pass
        int expected;
    };
    // The order of the cases matters, because added files stay for the cases after them. "The last
    // row" has to run while there are 150 rows, and in the last case row 5 is F1004, since
    // /P/A.APP has taken row 0 by then.
    const Case cases[] = {
        {"a row other than the first", 2, nullptr, 2},
        {"a row past the first page", 80, nullptr, 80},
        {"the last row", 149, nullptr, 149},
        {"a file added before it moves it down", 100, "/P/A.APP", 101},
        {"a file added after it leaves it", 5, "/Q/Z.APP", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logic().OnSelection(ListId::kFiles, c.selected);
        // The path is what has to survive the reload; the row number may change. With row 100
        // selected, F1100 stands at row 101 once /P/A.APP is in front of it.
        const std::string file = logic().filtro_archivo();
        // Both ways reload the files list: the add button after its dialog, and a pass even when
        // none of the files exists.
        if (c.added != nullptr) {
            face_.chosen_files.push_back({c.added});
            logic().OnAccepted(Control::kAddOthers);
        } else {
            logic().OnAccepted(Control::kChangesOnly);
        }
        EXPECT_EQ(face_.files.selected, c.expected);
        EXPECT_EQ(logic().SelectedRow(ListId::kFiles), c.expected);
        EXPECT_EQ(logic().filtro_archivo(), file);
        EXPECT_EQ(Cell(ListId::kFiles, c.expected), file);
    }
}

// A removed file cannot be found again by its path, so here the row number decides: the same row
// if there still is one, otherwise the new last row.
TEST_F(MainWindowLogicTest, RemovingASelectedFileSelectsTheOneThatTookItsPlace) {
    WatchMany(70);
    Open();
    // Row 66 is F1066. Once it is gone F1067 stands at row 66 and 69 rows remain, the last being
    // row 68 with F1069.
    logic().OnSelection(ListId::kFiles, 66);
    logic().OnAccepted(Control::kRemoveFile);
    EXPECT_EQ(face_.files.rows, 69);
    EXPECT_EQ(face_.files.selected, 66);
    EXPECT_EQ(logic().filtro_archivo(), "/P/F1067.APP");
    // The last row removed: the new last row.
    logic().OnSelection(ListId::kFiles, 68);
    // Removes F1069. Row 68 no longer exists, so the selection goes to row 67, which is F1068
    // because F1066 is missing above it.
    logic().OnAccepted(Control::kRemoveFile);
    EXPECT_EQ(face_.files.selected, 67);
    EXPECT_EQ(logic().filtro_archivo(), "/P/F1068.APP");
}

// --- the lists ---

TEST_F(MainWindowLogicTest, TheListsKnowTheirWholeRowCountAndReadTheRestAsTheFaceAsks) {
    // The count has to be right from the start, since a scroll bar is sized by it, even though the
    // rows themselves are read only when asked for.
    WatchMany(300);
    Open();
    EXPECT_EQ(face_.files.rows, 300);
    EXPECT_EQ(logic().RowCount(ListId::kFiles), 300);
    // The last row, as End or the scroll bar reach it.
    EXPECT_EQ(Cell(ListId::kFiles, 299), "/P/F1299.APP");
    // Starts again from the top after the jump to the end: rows read out of order must still land
    // in their own places.
    for (int row = 0; row < 300; ++row)
        EXPECT_EQ(Cell(ListId::kFiles, row), "/P/F" + std::to_string(1000 + row) + ".APP");
    // One past the end and one before the start give empty cells instead of an error, so a face
    // may ask for a row that has just gone.
    EXPECT_EQ(Cell(ListId::kFiles, 300), "");
    EXPECT_EQ(Cell(ListId::kFiles, -1), "");
}

TEST_F(MainWindowLogicTest, BothListsShowTheirRowsThroughThePictures) {
    const std::string ventas = CataloguePath("ventas.app");
    const std::string nuevo = CataloguePath("nuevo.dct");
    // 307 characters, more than the 255 a catalogue path keeps. It comes first in the list because
    // the working folder's path is expected to sort after "/L".
    const std::string largo = "/" + std::string(300, 'L') + "/X.APP";
    ASSERT_TRUE(Watch(ventas, 1234567, kJuly5th2014, At(9, 30)));
    ASSERT_TRUE(Watch(nuevo));
    ASSERT_TRUE(Watch(largo, 5, kJuly5th2014, platform::kEmptyTime));
    // Stored under the full path while the watched row is cut. The version shows up in the history
    // list below only because both tables cut the path at the same place.
    ASSERT_TRUE(
        AddVersion(largo, ".\\BACKUPS\\140705-0000-X.APP", 5, kJuly5th2014, platform::kEmptyTime));
    Open();
    using Cells = std::array<std::string, 4>;
    // ARC:INDICE order; the long path is cut to 255 characters; a file never copied shows no
    // date and no time; one copied at midnight shows 0:00.
    EXPECT_EQ(logic().RowTexts(ListId::kFiles, 0).cells,
              (Cells{largo.substr(0, 255), "5", " 5/07/2014", " 0:00"}));
    EXPECT_EQ(logic().RowTexts(ListId::kFiles, 1).cells, (Cells{nuevo, "0", "", ""}));
    EXPECT_EQ(logic().RowTexts(ListId::kFiles, 2).cells,
              (Cells{ventas, "1,234,567", " 5/07/2014", " 9:30"}));
    EXPECT_EQ(logic().RowTexts(ListId::kHistory, 0).cells,
              (Cells{".\\BACKUPS\\140705-0000-X.APP", "5", " 5/07/2014", " 0:00"}));
}

// --- notices ---

TEST_F(MainWindowLogicTest, APassThatCouldNotStoreEveryFileEndsWithOneSpanishNotice) {
    // No first pass: the files have to be still uncopied, and the copy calls still uncounted, when
    // the faults are set.
    WatchFiles({{"a.app", "one"}, {"b.app", "two"}, {"c.app", "three"}}, false);
    // Calls are counted per kind of operation, and the pass makes one copy call for each file in
    // list order: the first is a.app, the third c.app. A change that added copy calls to a pass
    // would move the faults to other files.
    faults().FailCall(testing_support::FileOperation::kCopy, 1);
    faults().FailCall(testing_support::FileOperation::kCopy, 3);
    logic().OnAccepted(Control::kChangesOnly);
    // Two files failed, but the user gets one notice that lists both. b.app, stored between them,
    // is not mentioned, so one failure does not stop the pass.
    ASSERT_EQ(face_.notices.size(), 1u);
    EXPECT_EQ(face_.notices[0].kind, NoticeKind::kPassIncomplete);
    EXPECT_EQ(face_.notices[0].title, "Copia incompleta");
    EXPECT_EQ(face_.notices[0].text,
              "2 archivos no se guardaron; la próxima copia los intentará de nuevo:\n" +
                  CataloguePath("a.app") + ": no se pudo copiar\n" + CataloguePath("c.app") +
                  ": no se pudo copiar");
    EXPECT_EQ(HistoryRows(), 1);
    // The two failed files were not marked as copied, so this pass takes them again; the faults
    // are spent and the history grows from 1 to 3.
    logic().OnAccepted(Control::kChangesOnly);  // a pass that stores everything says nothing
    EXPECT_EQ(face_.notices.size(), 1u);
    EXPECT_EQ(HistoryRows(), 3);
}

TEST_F(MainWindowLogicTest, AnOperationTheLockRefusesEndsWithASpanishNotice) {
    WatchFiles({{"a.app", "kept"}});
    folder().WriteFile("a.app", "changed since");
    // The lock of the backup folder cannot be opened for writing.
    std::filesystem::remove(folder().path() / "backups/.arcavex.lock");
    // A folder under the lock's name makes the opening fail every time, whatever rights the test
    // runs with. The file left by the first pass has to be removed beforehand.
    folder().MakeFolder("backups/.arcavex.lock");
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreAll);
    ASSERT_EQ(face_.notices.size(), 1u);
    // Different from an incomplete restore: the operation never began, so the working file is
    // untouched even though the answer was yes.
    EXPECT_EQ(face_.notices[0].kind, NoticeKind::kNotRun);
    EXPECT_EQ(face_.notices[0].title, "Operación no realizada");
    EXPECT_NE(face_.notices[0].text.find("No se pudo abrir para escribir el archivo de bloqueo"),
              std::string::npos)
        << face_.notices[0].text;
    EXPECT_NE(face_.notices[0].text.find(".arcavex.lock"), std::string::npos);
    EXPECT_EQ(folder().ReadFile("a.app"), "changed since");
}

TEST_F(MainWindowLogicTest, ARestoreThatDidNotRestoreEveryFileEndsWithASpanishNotice) {
    WatchFiles({{"a.app", "kept"}, {"b.app", "bee"}});
    // Takes away the only version file of a.app while its history row stays, so the restore finds
    // a row without a file behind it.
    std::filesystem::remove(folder().path() / "backups/140705-0930-A.APP");
    folder().WriteFile("b.app", "changed");
    face_.confirm_answers = {true};
    logic().OnAccepted(Control::kRestoreAll);
    ASSERT_EQ(face_.notices.size(), 1u);
    EXPECT_EQ(face_.notices[0].kind, NoticeKind::kRestoreIncomplete);
    EXPECT_EQ(face_.notices[0].title, "Restauración incompleta");
    EXPECT_NE(face_.notices[0].text.find(CataloguePath("a.app")), std::string::npos)
        << face_.notices[0].text;
    // b.app was restored despite the failure before it, so the notice must not name it.
    EXPECT_EQ(face_.notices[0].text.find(CataloguePath("b.app")), std::string::npos);
    EXPECT_EQ(folder().ReadFile("b.app"), "bee");
    // The selected file alone: a.app says so again, b.app, restored, says nothing.
    face_.confirm_answers = {true};
    // Row 0, a.app, is still selected, so the restore of a single file reports its failure in the
    // same way.
    logic().OnAccepted(Control::kRestoreFile);
    EXPECT_EQ(face_.notices.size(), 2u);
    face_.confirm_answers = {true};
    logic().OnSelection(ListId::kFiles, 1);
    logic().OnAccepted(Control::kRestoreFile);
    EXPECT_EQ(face_.notices.size(), 2u);
}

// --- while an operation runs ---

TEST_F(MainWindowLogicTest, WhileAnOperationRunsTheWindowTakesNoEventAndRefusesToClose) {
    // Enough rows that the last ones have not been read when the operation starts; row 90 below
    // relies on that.
    WatchMany(100);
    Open();
    logic().OnSelection(ListId::kFiles, 3);
    int during = 0;
    // The face calls this from inside the operation, at its progress reports. The events are sent
    // at the first report only, and the counter goes on, so that more than one report proves the
    // operation continued after them.
    face_.during_operation = [&] {
        if (during++ > 0) return;
        EXPECT_TRUE(logic().busy());
        EXPECT_TRUE(face_.busy);
        // While busy the window says no to closing; the operation is still using the tables that
        // closing would let go.
        EXPECT_FALSE(logic().OnCloseRequest());
        logic().OnAccepted(Control::kExit);
        logic().OnAccepted(Control::kChangesOnly);
        logic().OnAccepted(Control::kRestoreAll);
        logic().OnSelection(ListId::kFiles, 7);
        logic().OnLimitAccepted(5);
        logic().OnHelp();
        // A row not read yet is not read now: the tables' scans are the operation's.
        EXPECT_EQ(Cell(ListId::kFiles, 90), "");
    };
    logic().OnAccepted(Control::kCopyAll);
    EXPECT_GT(during, 1);
    EXPECT_FALSE(logic().busy());
    EXPECT_FALSE(face_.busy);
    EXPECT_EQ(face_.progress_closed, 1);
    // On and off once. A second operation started by the events above would have made it 4.
    EXPECT_EQ(face_.busy_changes, 2);  // one operation, nothing started from inside it
    EXPECT_TRUE(face_.confirmations.empty());
    EXPECT_EQ(face_.ended, 0);
    EXPECT_FALSE(logic().closed());
    // Still held by the window: neither the exit button nor the close request has let the table
    // go.
    EXPECT_EQ(catalogue().archivos().use_count(), 1);
    EXPECT_EQ(StoredLimits(), std::vector<int>{20});
    // The selection of row 7 and the limit of 5 were dropped, not put off until the operation
    // ended.
    EXPECT_EQ(logic().SelectedRow(ListId::kFiles), 3);
    // The same row that gave nothing during the operation is read now: the empty answer was not
    // kept as its text.
    EXPECT_EQ(Cell(ListId::kFiles, 90), "/P/F1090.APP");
    // Afterwards the window takes its events again.
    EXPECT_TRUE(logic().OnCloseRequest());
    EXPECT_TRUE(logic().closed());
}

// confirmed tells whether the button asks first and so needs a scripted yes. kind and title differ
// because the two copy passes report an incomplete copy, the others an operation that was not run.
struct GivenUpWaitCase {
    const char* name;
    Control button;
    bool confirmed;
    NoticeKind kind;
    const char* title;
};

class GivenUpWaitTest : public MainWindowLogicTest,
                        public ::testing::WithParamInterface<GivenUpWaitCase> {};

// Another program holds the backup folder: the progress window says who, offers to stop
// waiting, and keeps waiting until "Dejar de esperar" is pressed; then the operation does not
// run, and its notice names the holder.
TEST_P(GivenUpWaitTest, ShowsTheHolderAndAPressEndsTheWaitWithANoticeNamingIt) {
    // As in ConfirmedOperationTest, each operation is given something to change, so that an
    // unchanged tree at the end means it did not run.
    const GivenUpWaitCase& c = GetParam();
    WatchFiles({{"a.app", "kept"}});
    folder().WriteFile("a.app", "changed since", Local(2014, 7, 5, 11, 0, 0));
    logic().OnAccepted(Control::kChangesOnly);  // a second version, so pruning has work
    folder().WriteFile("a.app", "x");           // and a working file unlike both
    logic().OnLimitAccepted(1);
    const std::string tree = Files();
    // The passes of the setup have reported progress of their own; what is read below must come
    // from the waiting operation alone.
    face_.notices.clear();
    face_.progress.clear();

    // The lock is held by another process, so the window meets it exactly as it would meet a
    // second program.
    testing_support::OtherProcessLock other;
    ASSERT_TRUE(other.held());
    int waits_shown = 0;
    face_.during_operation = [&] {
        const ProgressTexts& shown = face_.progress.back();
        // Counts only the reports that both offer to stop and name the holder, since the wait may
        // be shown before the holder is known.
        if (!shown.offers_stop_waiting || shown.holder.empty()) return;
        // A few tries of the lock go by first: nothing but the press gives the wait up.
        if (++waits_shown == 3) logic().OnStopWaiting();
    };
    if (c.confirmed) face_.confirm_answers = {true};
    logic().OnAccepted(c.button);
    other.Release();

    // The press came at the third such report and no other followed it, so the wait ended at once.
    EXPECT_EQ(waits_shown, 3);
    ASSERT_FALSE(face_.progress.empty());
    const ProgressTexts& waiting = face_.progress.back();
    EXPECT_EQ(waiting.file, "Esperando a otro programa que usa la carpeta de respaldo...");
    EXPECT_TRUE(waiting.offers_stop_waiting);
    const std::string prefix = "La está usando: ";
    // Stops the test when the prefix is missing, because the substr() below throws on a text
    // shorter than the prefix.
    ASSERT_EQ(waiting.holder.substr(0, prefix.size()), prefix) << waiting.holder;
    // The holder's description without its introduction. The notice must repeat these very words,
    // so the user reads the same name in both places.
    const std::string holder = waiting.holder.substr(prefix.size());
    EXPECT_NE(holder.find("lock_holder_tool"), std::string::npos) << holder;
    EXPECT_NE(holder.find("): test hold"), std::string::npos) << holder;

    ASSERT_EQ(face_.notices.size(), 1u);
    EXPECT_EQ(face_.notices[0].kind, c.kind);
    EXPECT_EQ(face_.notices[0].title, c.title);
    EXPECT_NE(face_.notices[0].text.find("No se hizo nada: otro programa estaba usando la "
                                         "carpeta de respaldo (" +
                                         holder + ") y se dejó de esperar a que terminara."),
              std::string::npos)
        << face_.notices[0].text;
    // Neither a version nor a working file was touched. Files() leaves the INI file out, where the
    // confirmations have stored their placements.
    EXPECT_EQ(Files(), tree);
    EXPECT_FALSE(logic().busy());
    EXPECT_FALSE(face_.busy);
}

// All six operations that take the lock, so each one is shown to give up the wait cleanly.
INSTANTIATE_TEST_SUITE_P(
    EachOperation, GivenUpWaitTest,
    ::testing::Values(GivenUpWaitCase{"SoloCambios", Control::kChangesOnly, false,
                                      NoticeKind::kPassIncomplete, "Copia incompleta"},
                      GivenUpWaitCase{"CopiaTodo", Control::kCopyAll, false,
                                      NoticeKind::kPassIncomplete, "Copia incompleta"},
                      GivenUpWaitCase{"RestaurarTodos", Control::kRestoreAll, true,
                                      NoticeKind::kNotRun, "Operación no realizada"},
                      GivenUpWaitCase{"RestaurarUnoFiles", Control::kRestoreFile, true,
                                      NoticeKind::kNotRun, "Operación no realizada"},
                      GivenUpWaitCase{"RestaurarUnoHistory", Control::kRestoreVersion, true,
                                      NoticeKind::kNotRun, "Operación no realizada"},
                      GivenUpWaitCase{"QuitarVersiones", Control::kPruneAll, true,
                                      NoticeKind::kNotRun, "Operación no realizada"}),
    [](const ::testing::TestParamInfo<GivenUpWaitCase>& param) { return param.param.name; });

TEST_F(MainWindowLogicTest, DejarDeEsperarOutsideAWaitChangesNothing) {
    WatchFiles({{"a.app", "one"}, {"b.app", "two"}}, false);
    // A press with no wait going on must not be remembered, or the next operation that has to wait
    // would give up at once.
    logic().OnStopWaiting();  // no operation
    face_.during_operation = [&] {
        // No one else holds the folder, so no report may offer to stop or name a holder.
        EXPECT_FALSE(face_.progress.back().offers_stop_waiting);
        EXPECT_EQ(face_.progress.back().holder, "");
        logic().OnStopWaiting();  // a late press, once the wait is over
    };
    logic().OnAccepted(Control::kChangesOnly);
    EXPECT_FALSE(face_.progress.empty());
    EXPECT_TRUE(face_.notices.empty());
    // Both files were stored in spite of the presses during the pass.
    EXPECT_EQ(HistoryRows(), 2);
}

// Relies on the clock set in Open(), which moves far enough at each look for the window to show at
// the first report; with a real clock so short a pass might show nothing.
TEST_F(MainWindowLogicTest, TheProgressWindowSaysHowFarTheOperationIs) {
    WatchFiles({{"a.app", "one"}, {"b.app", "two"}}, false);
    logic().OnAccepted(Control::kChangesOnly);
    ASSERT_FALSE(face_.progress.empty());
    const ProgressTexts& last = face_.progress.back();
    EXPECT_EQ(last.title, "Quelvar - Tivasco");
    // The count includes the file being worked on: it says 2 of 2 while b.app, the last one, is
    // being copied.
    EXPECT_EQ(last.count, "2 de 2 archivos");
    EXPECT_EQ(last.files_to_examine, 2);
    EXPECT_EQ(last.file, "Copiando " + CataloguePath("b.app"));
    EXPECT_EQ(face_.progress_closed, 1);
}

// --- placements ---

TEST_F(MainWindowLogicTest, TheStoredPlacementIsAppliedOnlyWhenMaximizeSaysYesOrNo) {
    // A null maximize or minimize leaves that key unwritten. An empty applied means that the face
    // must not be told any placement at all.
    struct Case {
        const char* name;
        const char* maximize;
        const char* minimize;
        const char* x;
        std::optional<Placement> applied;
    };
    // "Nothing stored" has to come first: the INI file is shared, and the keys written by one case
    // are still there for the next. A position alone, without Maximize, is not applied. The
    // comparison is exact, so "yes" does not count as "Yes". XPos must be a number as a whole, and
    // a bad one drops YPos too, though 24 is valid.
    const Case cases[] = {
        {"nothing stored", nullptr, nullptr, "40", std::nullopt},
        {"Maximize neither Yes nor No", "yes", "No", "40", std::nullopt},
        {"Maximize empty", "", "No", "40", std::nullopt},
        {"a plain placement", "No", "No", "40", Placement{false, false, 40, 24, {}, {}}},
        {"Minimize=Yes is restored", "No", "Yes", "40", Placement{false, true, 40, 24, {}, {}}},
        // The main window cannot be resized, so it is never maximised.
        {"Maximize=Yes on a fixed window", "Yes", "No", "40",
         Placement{false, false, 40, 24, {}, {}}},
        {"an XPos that is not a number", "No", "No", "4O", Placement{false, false, {}, {}, {}, {}}},
        {"an XPos with a number after it", "No", "No", "40x",
         Placement{false, false, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.maximize != nullptr) ini().Write("Main", "Maximize", c.maximize);
        if (c.minimize != nullptr) ini().Write("Main", "Minimize", c.minimize);
        ini().Write("Main", "XPos", c.x);
        ini().Write("Main", "YPos", "24");
        // The face outlives each window, so what the case before applied has to be forgotten.
        face_.applied.clear();
        Open();
        if (c.applied) {
            ASSERT_EQ(face_.applied.size(), 1u);
            EXPECT_EQ(face_.applied[0], *c.applied);
        } else {
            EXPECT_TRUE(face_.applied.empty());
        }
        // Lets this window go before the next case rewrites the keys that its successor reads at
        // opening.
        logic_.reset();
    }
}

// The place reported by a minimized window, here 7 and 9, is not where it will stand when
// restored, so only the two flags are written and the earlier XPos and YPos stay.
TEST_F(MainWindowLogicTest, AWindowMinimizedAtCloseKeepsItsLastPosition) {
    ini().Write("Main", "XPos", "40");
    ini().Write("Main", "YPos", "24");
    Open();
    face_.placement_at_close = {false, true, 7, 9, {}, {}};
    EXPECT_TRUE(logic().OnCloseRequest());
    EXPECT_EQ(ini().Read("Main", "Maximize"), "No");
    EXPECT_EQ(ini().Read("Main", "Minimize"), "Yes");
    EXPECT_EQ(ini().Read("Main", "XPos"), "40");
    EXPECT_EQ(ini().Read("Main", "YPos"), "24");
}

TEST_F(MainWindowLogicTest, EachConfirmationKeepsItsOwnPlacement) {
    ini().Write("confirmar", "Maximize", "No");
    ini().Write("confirmar", "Minimize", "No");
    ini().Write("confirmar", "XPos", "30");
    ini().Write("confirmar", "YPos", "20");
    Open();
    // Where the dialog stands when it closes, which differs from where it was opened, so that
    // reading and storing can be told apart.
    face_.dialog_placement = {false, false, 50, 60, {}, {}};
    logic().OnAccepted(Control::kRestoreAll);
    ASSERT_EQ(face_.confirmations.size(), 1u);
    // Opened at the stored 30 and 20; the new 50 and 60 are written when it closes, although no
    // yes was given.
    EXPECT_EQ(face_.confirmations[0].placement, (Placement{false, false, 30, 20, {}, {}}));
    EXPECT_EQ(ini().Read("confirmar", "XPos"), "50");
    EXPECT_EQ(ini().Read("confirmar", "YPos"), "60");
    face_.dialog_placement = {false, false, 70, 80, {}, {}};
    logic().OnAccepted(Control::kPruneAll);
    // Nothing is stored under "confirma_2" yet, and the place of the other dialog must not be used
    // instead.
    EXPECT_EQ(face_.confirmations[1].placement, std::nullopt);
    EXPECT_EQ(ini().Read("confirma_2", "XPos"), "70");
    // Closing the second dialog has left the first one's section alone.
    EXPECT_EQ(ini().Read("confirmar", "XPos"), "50");
}

// --- help ---

TEST_F(MainWindowLogicTest, F1OpensTheHelpFileWhenItIsThere) {
    // The help file is looked for at each call: the first finds none and opens nothing, the second
    // finds the file written in between.
    Open();
    logic().OnHelp();
    EXPECT_TRUE(face_.documents.empty());
    folder().WriteFile("arcavex.chm", "ITSF");
    logic().OnHelp();
    // The face is given the full path in the working folder, so opening the document does not
    // depend on where the system's viewer starts.
    EXPECT_EQ(face_.documents,
              std::vector<std::string>{(folder().path() / "arcavex.chm").string()});
}

}  // namespace
}  // namespace ui
