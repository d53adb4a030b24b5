// The real Win32 main window, created in process from its dialog template over a real
// catalogue in a temporary working folder and driven by messages as a user would drive it: its
// layout in dialog units and its fonts, both lists and their pictures, the spin box, every
// button with its effect on the files and the catalogue (the confirmations, message boxes and
// the system's file dialog answered from inside their loops), the placements of its three
// windows, and the input a running operation drops.
#include "ui/win32/main_dialog.h"

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "dialog_driver.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "support/first_layout_catalogue.h"
#include "support/other_process_lock.h"
#include "ui/win32/message_box_sink.h"
#include "ui/win32/message_values.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/run_window.h"
#include "ui/window_catalogue.h"
#include "ui/window_layout.h"

namespace {

using testing_support::Local;
using testing_support::Utf8Of;
using win32_testing::DialogRect;
using win32_testing::ModalAnswers;
using win32_testing::RectInDialog;
using win32_testing::Rows;
using win32_testing::TextOf;
using win32_testing::Widen;

// Day numbers run on by one a day: this one shows in the lists as " 5/07/2014", and kJuly5th2014 +
// 1, used below for a later version, shows as " 6/07/2014".
constexpr platform::DayNumber kJuly5th2014 = 77986;

// A stored time of whole minutes, its last two parts zero, so At(9, 30) shows as " 9:30" in a
// list. Midnight is given in these tests as platform::kEmptyTime instead, which beside a date
// shows as " 0:00".
platform::StoredTime At(int hours, int minutes) {
    return platform::PackTime(platform::ClockTimeFrom(hours, minutes, 0, 0));
}

// A file system that passes every call on, and does what it is told at each examine of an
// operation: what a user does, or a test looks at, while the operation runs.
class MeanwhileFileSystem final : public platform::FileSystem {
public:
    explicit MeanwhileFileSystem(platform::FileSystem& wrapped) : wrapped_(wrapped) {}
    // Empty by default, and then Examine just passes its call on. Tests set it after building
    // their files, and what it captures by reference must still be there at the next examine.
    std::function<void()> meanwhile;

    void BeginOperation() override { wrapped_.BeginOperation(); }
    platform::PathInfo Examine(std::string_view path) override {
        // The hook runs before the real examine, so a file it changed would be seen changed by the
        // very call that triggered it. It runs on the operation's own thread, inside the pass,
        // which is why messages it sends reach a window that is still busy.
        if (meanwhile) meanwhile();
        return wrapped_.Examine(path);
    }
    bool Exists(std::string_view path) override { return wrapped_.Exists(path); }
    std::unique_ptr<platform::CopyBatch> NewCopyBatch() override { return wrapped_.NewCopyBatch(); }
    platform::Status Delete(std::string_view path) override { return wrapped_.Delete(path); }
    void SetTemporaryNotice(TemporaryNotice notice) override {
        wrapped_.SetTemporaryNotice(std::move(notice));
    }
    std::string TemporaryFolderOf(std::string_view to, platform::LinkAtTarget links) override {
        return wrapped_.TemporaryFolderOf(to, links);
    }

private:
    // Not owned: the wrapped file system must outlive this one, which the fixture sees to by
    // declaring its catalogue first.
    platform::FileSystem& wrapped_;
};

// Joins a catalogue in a temporary folder, the file system with its hook and the context the
// window is made from. A test fills the catalogue, calls Open, works the window by messages, and
// then reads back both what the lists show and what the tables, the ini file and the folder hold.
class MainDialogTest : public ::testing::Test {
protected:
    // The initializers follow the order of the members: files_ wraps the catalogue's fault-making
    // file system, and context_ then points at both. The last entry stands in for opening a
    // document: it notes the path in opened_documents_, which is built after context_, so it must
    // not be called before the fixture is complete.
    MainDialogTest()
        : files_(catalogue_.faults()),
          context_{catalogue_.context().errors,
                   catalogue_.ini(),
                   catalogue_.catalogue(),
                   files_,
                   Utf8Of(folder().path()),
                   [this](const std::string& path) { opened_documents_.push_back(path); }} {}
    // The window goes first, while the rest of the fixture is whole. Left to the members' own
    // order, opened_documents_, declared after window_, would be destroyed before it, though the
    // window's context can still write there.
    ~MainDialogTest() override { window_.reset(); }

    void SetUp() override {
        // Wine makes no window without an X server.
        HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     nullptr, nullptr);
        // A fatal failure in SetUp keeps the test's body from running, so a missing display is
        // told once per test by its cause instead of by a string of failed expectations.
        if (probe == nullptr) GTEST_FAIL() << "no window can be made: DISPLAY names no X server";
        DestroyWindow(probe);
    }

    testing_support::TempWorkingFolder& folder() { return catalogue_.folder(); }
    platform::IniFile& ini() { return catalogue_.ini(); }

    ui::win32::MainDialog& Open(ui::MillisecondClock now = ui::SteadyMilliseconds) {
        // The window is held in window_ before its own Open runs, because Loop and the clocks some
        // tests pass look it up there. A test that opens a second window resets the first one
        // beforehand; otherwise the new one would be constructed while the old still stood.
        window_ = std::make_unique<ui::win32::MainDialog>(context_, std::move(now));
        window_->Open();
        // Carries out what opening left in the queue, so that a test starts from a settled window.
        Pump();
        return *window_;
    }
    // The program's loop: the window takes what is its own.
    win32_testing::TakeMessage Loop() {
        // window_ is looked up at each message, not captured, so the same loop stays good after
        // the window is closed or reset. Once the window has ended, messages go the plain way
        // through TranslateMessage and DispatchMessageW: the click on "Salir" relies on this, as
        // Click pumps after it.
        return [this](MSG& message) {
            return window_ != nullptr && !window_->ended() && window_->TakeMessage(message);
        };
    }
    void Pump() { win32_testing::Pump(Loop()); }
    void PressKey(WPARAM key) { win32_testing::PressKey(Loop(), key); }
    HWND hwnd() const { return window_->hwnd(); }
    HWND Item(int id) const { return GetDlgItem(window_->hwnd(), id); }
    HWND FilesList() const { return Item(IDC_LIST); }
    HWND HistoryList() const { return Item(IDC_LIST_2); }
    void Click(int id) {
        // Sent, not posted: the call comes back when the button's whole effect is over, with the
        // modal dialogs it opened. Their answers must therefore be expected before the click. The
        // pump afterwards carries out what the effect posted.
        SendMessageW(Item(id), BM_CLICK, 0, 0);
        Pump();
    }
    // Clicks `id` with the next confirmation answered by its yes-button or "No-Cancelar".
    void ClickConfirmed(int id, bool yes, const char* title = "Confirma la restauracion:") {
        // Must live across the click, since its timer is what answers the dialog while Click is
        // blocked. When it goes, at the end of this method, it fails the test if the confirmation
        // did not show. One may live at a time, as the timer finds it through a single static
        // pointer.
        ModalAnswers answers(hwnd());
        answers.Expect(title, [yes](HWND dialog) {
            ModalAnswers::Press(dialog, yes ? IDC_CONFIRM_YES : IDC_CONFIRM_NO);
        });
        Click(id);
    }

    // --- the catalogue ---
    std::string CataloguePath(const std::string& relative) {
        return catalogue_.CataloguePath(relative);
    }
    // With the defaults the file counts as never copied: its row reads "|0||" after the path, and
    // "Solo Cambios" takes it for changed.
    void Watch(const std::string& archivo, std::uint32_t size = 0,
               platform::DayNumber date = platform::kNoDate,
               platform::StoredTime time = platform::kEmptyTime) {
        ASSERT_TRUE(catalogue_.Watch(archivo, size, date, time));
    }
    void AddVersion(const std::string& archivo, const std::string& destino, std::uint32_t size,
                    platform::DayNumber date, platform::StoredTime time) {
        ASSERT_TRUE(catalogue_.AddVersion(archivo, destino, size, date, time));
    }
    std::vector<std::string> WatchedPaths() { return catalogue_.WatchedPaths(); }
    int HistoryRows() { return catalogue_.HistoryRows(); }
    std::vector<int> StoredLimits() { return catalogue_.StoredLimits(); }
    // Working files, watched, the window open, and (when `copied`) one version of each stored.
    void WatchFiles(std::initializer_list<std::pair<const char*, const char*>> files,
                    bool copied = true) {
        // Each file gets the time 9:30 of 5 July 2014 on disk but is watched without size or date,
        // so the copy that follows stores it. The window is opened last, when the rows are already
        // there for it to list.
        for (const auto& [name, bytes] : files) {
            folder().WriteFile(name, bytes, Local(2014, 7, 5, 9, 30, 0));
            Watch(CataloguePath(name));
        }
        Open();
        // "Solo Cambios". A test that passes false for `copied` gets the window before any copy,
        // and can prepare a failure for the first one.
        if (copied) Click(IDC_BUTTON1_2);
    }

    // The order of these members matters: files_ is built from the catalogue, context_ refers to
    // both, and window_ is made over context_, so each comes after what it leans on.
    ui_testing::WindowCatalogue catalogue_;
    MeanwhileFileSystem files_;
    ui::WindowContext context_;
    std::unique_ptr<ui::win32::MainDialog> window_;
    // The paths the window asked to have opened, in order; nothing is really opened.
    std::vector<std::string> opened_documents_;
};

TEST_F(MainDialogTest, WindowsLaysTheControlsOutFromTheDialogFontInDialogUnits) {
    Open();
    // "Times New Roman" 10 at 96 dots per inch: an average letter width of 7 pixels and a line of
    // 15 (12 above the base line, 3 below), so 4 x 8 dialog units are 7 x 15 pixels.
    EXPECT_EQ(DialogRect(hwnd(), 0, 0, 4, 8), (RECT{0, 0, 7, 15}));
    RECT inside{};
    // The client area, not the whole window, is what a dialog template measures, so the frame and
    // the title bar are left out of the comparison.
    GetClientRect(hwnd(), &inside);
    EXPECT_EQ(inside, DialogRect(hwnd(), 0, 0, ui::kMainWidth, ui::kMainHeight));
    EXPECT_EQ(TextOf(hwnd()), ui::kMainTitle);
    for (const ui::ControlLayout& layout : ui::kMainControls) {
        SCOPED_TRACE(layout.name);
        // The control's id is worked out from the layout's own entry, so a control that the layout
        // names but the template lacks fails here, and the ASSERT stops the test before its null
        // handle is used.
        HWND control = Item(ARCAVEX_CONTROL_ID(static_cast<int>(layout.control)));
        ASSERT_NE(control, nullptr);
        const RECT at = RectInDialog(control);
        const RECT expected = DialogRect(hwnd(), layout.x, layout.y, layout.width, layout.height);
        EXPECT_EQ(at.left, expected.left);
        EXPECT_EQ(at.top, expected.top);
        // A width or height of zero in the layout means that it gives none, so just the left and
        // top edges are compared for that control.
        if (layout.width != 0) {
            EXPECT_EQ(at.right, expected.right);
        }
        if (layout.height != 0) {
            EXPECT_EQ(at.bottom, expected.bottom);
        }
        // A list has no text of its own: its layout text is the header of the first column. The
        // spin box is left out because its text is the current limit.
        if (layout.kind == ui::ControlKind::kList) {
            EXPECT_EQ(win32_testing::HeaderOf(control, 0), layout.text);
        } else if (layout.kind != ui::ControlKind::kSpinBox) {
            EXPECT_EQ(TextOf(control), layout.text);
        }
        // 8 points at 96 dots per inch are 10.67 pixels, made 11; 10 points 13.33, made 13.
        LOGFONTW font{};
        // Asks the control itself for its font, so the check covers what Windows made of the
        // template. A negative lfHeight is the height of the letters without the extra space above
        // them, which is how point sizes are converted.
        GetObjectW(ui::win32::FromMessageValue<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)),
                   sizeof font, &font);
        EXPECT_EQ(font.lfHeight, layout.points == 8 ? -11 : -13);
        EXPECT_EQ(win32_testing::Narrow(font.lfFaceName), "Times New Roman");
    }
}

TEST_F(MainDialogTest, TheManifestAsksForCommonControlsSixAndPerMonitorResolution) {
    Open();
    // The list view of common controls 6 lies in the side-by-side store, not in system32.
    wchar_t loaded[MAX_PATH] = {};
    // GetModuleHandleW finds a library already loaded and loads none, so the path is that of the
    // copy the window is really using. It is compared in capitals because the case of a Windows
    // path carries no meaning.
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), loaded, MAX_PATH);
    EXPECT_NE(platform::UpperCase(win32_testing::Narrow(loaded)).find("COMMON-CONTROLS"),
              std::string::npos)
        << win32_testing::Narrow(loaded);
    // Resource 1 of type 24 (RT_MANIFEST) is where Windows looks for a program's manifest; the
    // null module means the running test program itself.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    // The size is taken from the resource because its bytes have no terminating zero.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(nullptr, found))),
                               SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

TEST_F(MainDialogTest, TheConfirmationsCarryTheirTitlesButtonsAndFocus) {
    struct Case {
        const char* name;
        int button;
        const char* title;
        const char* yes;
    };
    const Case cases[] = {
        {"Restaurar Todos", IDC_BUTTON1_4,
         "Confirma la restauracion:", "Si-Sobreescribir archivos"},
        {"Quitar Versiones excedentes", IDC_BUTTON1_8,
         "Confirma la eliminacion de Archivos de Respaldo ?", "Si-Eliminar Archivos"},
    };
    WatchFiles({{"a.app", "kept"}});
    // The file now differs from its stored version, so a restoration that went ahead despite the
    // "No" would be seen in its bytes.
    folder().WriteFile("a.app", "changed since");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string yes, no, focused;
        RECT inside{}, yes_at{}, no_at{}, yes_expected{}, no_expected{};
        {
            // A block of its own, so that the check for a dialog that did not show is made before
            // the expectations below read what the answer gathered.
            ModalAnswers answers(hwnd());
            answers.Expect(test.title, [&](HWND dialog) {
                yes = TextOf(GetDlgItem(dialog, IDC_CONFIRM_YES));
                no = TextOf(GetDlgItem(dialog, IDC_CONFIRM_NO));
                // The focus is waited for, as the timer can find the dialog visible before the
                // system has given it the keyboard. Should none come, the text stays empty and the
                // expectation on "No-Cancelar" fails.
                focused = TextOf(win32_testing::AwaitFocus(win32_testing::DialogManagerOf(dialog)));
                GetClientRect(dialog, &inside);
                yes_at = RectInDialog(GetDlgItem(dialog, IDC_CONFIRM_YES));
                no_at = RectInDialog(GetDlgItem(dialog, IDC_CONFIRM_NO));
                // Converted while the dialog is still open, since dialog units depend on its font
                // and MapDialogRect needs its live window. All that is compared after the click
                // has to be copied out here.
                yes_expected = DialogRect(dialog, 11, 10, 93, 14);
                no_expected = DialogRect(dialog, 131, 10, 50, 14);
                EXPECT_EQ(inside, DialogRect(dialog, 0, 0, ui::kConfirmationWidth,
                                             ui::kConfirmationHeight));
                // Enter presses the focused button.
                win32_testing::PressKey(win32_testing::DialogManagerOf(dialog), VK_RETURN);
            });
            Click(test.button);
        }
        EXPECT_EQ(yes, test.yes);
        EXPECT_EQ(no, "No-Cancelar");
        EXPECT_EQ(focused, "No-Cancelar");
        EXPECT_EQ(yes_at, yes_expected);
        EXPECT_EQ(no_at, no_expected);
        // Two spaces are what the logic holds after a "No"; a "yes" leaves "SI", as the next test
        // shows.
        EXPECT_EQ(window_->logic().respuesta().text, "  ");
        EXPECT_EQ(folder().ReadFile("a.app"), "changed since");
        EXPECT_EQ(HistoryRows(), 1);
    }
}

// All three ways out are tried on the same changed file: had one of them counted as a yes, the
// file would read "kept" again. The real yes comes last, and proves that a restoration was
// possible all along.
TEST_F(MainDialogTest, OnlyTheYesButtonAnswersYes) {
    WatchFiles({{"a.app", "kept"}});
    folder().WriteFile("a.app", "changed since");
    const struct {
        const char* name;
        std::function<void(HWND)> answer;
    } ways[] = {
        {"No-Cancelar", [](HWND dialog) { ModalAnswers::Press(dialog, IDC_CONFIRM_NO); }},
        {"Escape",
         [](HWND dialog) {
             // The key goes through the dialog manager, which turns Escape into the dialog's
             // IDCANCEL; dispatched straight to the focused button it would do nothing.
             win32_testing::PressKey(win32_testing::DialogManagerOf(dialog), VK_ESCAPE);
         }},
        {"the close button", [](HWND dialog) { SendMessageW(dialog, WM_CLOSE, 0, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ModalAnswers answers(hwnd());
        answers.Expect("Confirma la restauracion:", way.answer);
        Click(IDC_BUTTON1_4);
        EXPECT_EQ(folder().ReadFile("a.app"), "changed since");
    }
    ClickConfirmed(IDC_BUTTON1_4, true);
    EXPECT_EQ(folder().ReadFile("a.app"), "kept");
    EXPECT_EQ(window_->logic().respuesta().text, "SI");
}

TEST_F(MainDialogTest, BothListsShowTheirRowsThroughThePicturesInFittedColumns) {
    const std::string ventas = CataloguePath("ventas.app");
    const std::string nuevo = CataloguePath("nuevo.dct");
    // A path of 309 characters: 3 for the drive, 300 letters and 6 for "\X.APP". The row expected
    // below keeps 255 of them, the drive and 252 letters, and has lost the file's name.
    const std::string largo = "C:\\" + std::string(300, 'L') + "\\X.APP";
    Watch(ventas, 1234567, kJuly5th2014, At(9, 30));
    Watch(nuevo);
    Watch(largo, 5, kJuly5th2014, platform::kEmptyTime);
    AddVersion(largo, ".\\BACKUPS\\140705-0000-X.APP", 5, kJuly5th2014, platform::kEmptyTime);
    Open();
    // ARC:INDICE order; the long path cut to 255 characters; a file never copied shows no date
    // and no time; one copied at midnight shows 0:00.
    EXPECT_EQ(Rows(FilesList()),
              (std::vector<std::string>{largo.substr(0, 255) + "|5| 5/07/2014| 0:00",
                                        nuevo + "|0||", ventas + "|1,234,567| 5/07/2014| 9:30"}));
    EXPECT_EQ(Rows(HistoryList()),
              std::vector<std::string>{".\\BACKUPS\\140705-0000-X.APP|5| 5/07/2014| 0:00"});
    for (HWND list : {FilesList(), HistoryList()}) {
        EXPECT_EQ(win32_testing::HeaderOf(list, 1), "Bytes");
        EXPECT_EQ(win32_testing::HeaderOf(list, 2), "Fecha");
        EXPECT_EQ(win32_testing::HeaderOf(list, 3), "Hora");
        for (int column = 0; column < 4; ++column) {
            LVCOLUMNW format{};
            format.mask = LVCF_FMT;
            ListView_GetColumn(list, column, &format);
            // The path column is set to the left, the three others are centred. The mask drops the
            // other bits of the format, such as those for pictures.
            EXPECT_EQ(format.fmt & LVCFMT_JUSTIFYMASK, column == 0 ? LVCFMT_LEFT : LVCFMT_CENTER);
        }
    }
    EXPECT_EQ(win32_testing::HeaderOf(HistoryList(), 0), "Historial de Versiones");
    // Opening selects the first row of both lists without a click, and other tests here build on
    // that when they press a button straight after Open.
    EXPECT_EQ(win32_testing::SelectedRow(FilesList()), 0);
    EXPECT_EQ(win32_testing::SelectedRow(HistoryList()), 0);
}

TEST_F(MainDialogTest, EveryColumnIsSeenWholeWithOrWithoutTheScrollBar) {
    // Thirty rows, f100.app to f129.app, are more than the files list can show at once, which
    // forces its vertical scroll bar.
    for (int i = 0; i < 30; ++i) Watch(CataloguePath("f" + std::to_string(100 + i) + ".app"));
    Open();
    // The history list (no row) has no scroll bar, the files list (30 rows) its vertical one.
    for (HWND list : {HistoryList(), FilesList()}) {
        SCOPED_TRACE(list == FilesList() ? "files" : "history");
        RECT inside{};
        GetClientRect(list, &inside);
        int total = 0;
        for (int column = 0; column < 4; ++column) total += ListView_GetColumnWidth(list, column);
        // The client width leaves out a vertical scroll bar, so this holds in both lists just when
        // the path column takes what the three fixed columns leave. With 4 units to 7 pixels those
        // are 91, 70 and 70 pixels wide.
        EXPECT_EQ(total, inside.right);
        EXPECT_EQ(ListView_GetColumnWidth(list, 1), DialogRect(hwnd(), 0, 0, 52, 0).right);
        EXPECT_EQ(ListView_GetColumnWidth(list, 2), DialogRect(hwnd(), 0, 0, 40, 0).right);
        EXPECT_EQ(ListView_GetColumnWidth(list, 3), DialogRect(hwnd(), 0, 0, 40, 0).right);
        EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL);
        // The widest date and time fit their columns with the list's margins.
        EXPECT_LT(ListView_GetStringWidth(list, L"28/12/2014") + 12,
                  ListView_GetColumnWidth(list, 2));
        EXPECT_LT(ListView_GetStringWidth(list, L"23:59") + 12, ListView_GetColumnWidth(list, 3));
    }
    EXPECT_TRUE(GetWindowLongW(FilesList(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLongW(HistoryList(), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(MainDialogTest, TheHistoryFollowsTheFilesSelection) {
    const std::string a = CataloguePath("a.app");
    const std::string b = CataloguePath("b.app");
    // Watched in reverse order, so that the first row being "a" shows that the list goes by path
    // and not by the order of adding.
    Watch(b);
    Watch(a);
    // The versions too are added out of order. The two of "b" share the time 8:00 and differ by a
    // day, the two of "a" share the day and differ by an hour, so both the date and the time have
    // to count in the sorting.
    AddVersion(b, ".\\BACKUPS\\B2", 2, kJuly5th2014 + 1, At(8, 0));
    AddVersion(a, ".\\BACKUPS\\A2", 2, kJuly5th2014, At(10, 0));
    AddVersion(a, ".\\BACKUPS\\A1", 1, kJuly5th2014, At(9, 0));
    AddVersion(b, ".\\BACKUPS\\B1", 1, kJuly5th2014, At(8, 0));
    Open();
    // The first row is selected at once; its versions show oldest first.
    EXPECT_EQ(window_->logic().filtro_archivo(), a);
    EXPECT_EQ(Rows(HistoryList()), (std::vector<std::string>{".\\BACKUPS\\A1|1| 5/07/2014| 9:00",
                                                             ".\\BACKUPS\\A2|2| 5/07/2014|10:00"}));
    win32_testing::SelectRow(Loop(), FilesList(), 1);
    EXPECT_EQ(window_->logic().filtro_archivo(), b);
    EXPECT_EQ(Rows(HistoryList()), (std::vector<std::string>{".\\BACKUPS\\B1|1| 5/07/2014| 8:00",
                                                             ".\\BACKUPS\\B2|2| 6/07/2014| 8:00"}));
    // The keys move the selection as a click does.
    SetFocus(FilesList());
    // From row 1 back to row 0, so the history has to return to the versions of "a".
    PressKey(VK_UP);
    EXPECT_EQ(window_->logic().filtro_archivo(), a);
    EXPECT_EQ(Rows(HistoryList()).size(), 2u);
    win32_testing::SelectRow(Loop(), HistoryList(), 1);
    EXPECT_EQ(window_->logic().SelectedRow(ui::ListId::kHistory), 1);
}

TEST_F(MainDialogTest, AnotherFileWithAsManyVersionsRepaintsEveryHistoryRowButNotTheHeader) {
    const std::string a = CataloguePath("a.app");
    const std::string b = CataloguePath("b.app");
    Watch(b);
    Watch(a);
    // Three versions for each file: as the number of rows stays the same when the selection moves,
    // the history list gets no change of count that would make it repaint, and the window has to
    // ask for it.
    for (int version = 1; version <= 3; ++version) {
        AddVersion(a, ".\\BACKUPS\\A" + std::to_string(version), 1, kJuly5th2014, At(version, 0));
        AddVersion(b, ".\\BACKUPS\\B" + std::to_string(version), 1, kJuly5th2014, At(version, 0));
    }
    Open();
    // Paints what is still due, so that what is found waiting later comes from the change of
    // selection.
    UpdateWindow(window_->hwnd());
    HWND history = HistoryList();
    // Selected without the queue carried out, so that what waits to be painted can be seen.
    ListView_SetItemState(FilesList(), 1, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    // The list tells its parent of the new selection while the message is being handled, so the
    // logic already follows it with nothing pumped.
    EXPECT_EQ(window_->logic().filtro_archivo(), b);
    // The last row, whose selection did not change, shows another version now.
    RECT last{};
    // Row 2 is the telling one: the selected row 0 could be repainted just for its selection. The
    // rectangle and the update region are both in the list's client pixels, so the middle of the
    // row can be looked up directly.
    ListView_GetItemRect(history, 2, &last, LVIR_BOUNDS);
    // GetUpdateRgn fills a region that must already exist. It is the test's own, and is deleted
    // below.
    HRGN waiting = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(history, waiting, FALSE);
    EXPECT_TRUE(PtInRegion(waiting, (last.left + last.right) / 2, (last.top + last.bottom) / 2));
    DeleteObject(waiting);
    // With no rectangle asked for, the result alone tells whether something waits to be painted; a
    // header that waited here would flicker at each change of file.
    EXPECT_FALSE(GetUpdateRect(ListView_GetHeader(history), nullptr, FALSE));
    // One row selected and focused in each list: the new file's first version.
    for (HWND list : {FilesList(), history}) EXPECT_EQ(ListView_GetSelectedCount(list), 1u);
    EXPECT_EQ(win32_testing::SelectedRow(FilesList()), 1);
    EXPECT_EQ(win32_testing::SelectedRow(history), 0);
    EXPECT_EQ(ListView_GetNextItem(history, -1, LVNI_FOCUSED), 0);
    EXPECT_EQ(Rows(history).back(), ".\\BACKUPS\\B3|1| 5/07/2014| 3:00");
}

TEST_F(MainDialogTest, TheListKnowsItsWholeRowCountAndEndReachesTheLastRow) {
    constexpr int kFiles = 300;
    {
        // The table is held open for this block alone, so the test's own use of it is over when
        // the window opens it. The records are added directly, without the Watch helper.
        const catalogue::OpenSet tables{&catalogue_.catalogue().archivos()};
        catalogue::Archivos& archivos = catalogue_.catalogue().archivos();
        for (int i = 0; i < kFiles; ++i) {
            archivos.Clear();
            // Names from F1000 to F1299 have the same length, so their order as text is also their
            // order as numbers and row 299 must be F1299.
            archivos.ARC.ARCHIVO = "C:\\P\\F" + std::to_string(1000 + i) + ".APP";
            ASSERT_TRUE(archivos.Add().ok());
        }
    }
    Open();
    EXPECT_EQ(ListView_GetItemCount(FilesList()), kFiles);
    SetFocus(FilesList());
    PressKey(VK_END);
    EXPECT_EQ(win32_testing::SelectedRow(FilesList()), kFiles - 1);
    EXPECT_EQ(window_->logic().filtro_archivo(), "C:\\P\\F1299.APP");
    // Reads all the rows after the jump to the end, so rows that were passed over, and those
    // before them, have to give their right texts as well.
    const std::vector<std::string> rows = Rows(FilesList());
    ASSERT_EQ(rows.size(), std::size_t{kFiles});
    for (int row = 0; row < kFiles; ++row) {
        EXPECT_EQ(rows[static_cast<std::size_t>(row)],
                  "C:\\P\\F" + std::to_string(1000 + row) + ".APP|0||");
    }
}

TEST_F(MainDialogTest, TheSpinBoxStoresEachStepWithinOneToFifty) {
    Open();
    HWND arrows = Item(IDC_CON_TOPE_ARROWS);
    EXPECT_EQ(TextOf(Item(IDC_CON_TOPE)), "20");
    EXPECT_EQ(StoredLimits(), std::vector<int>{20});
    SetFocus(Item(IDC_CON_TOPE));
    const struct {
        int from;
        WPARAM key;
        int stored;
    } steps[] = {{49, VK_UP, 50}, {50, VK_UP, 50}, {2, VK_DOWN, 1}, {1, VK_DOWN, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.from);
        // Puts the arrows at the starting value, so the key makes a single step from there. From
        // 49 up the result is 50 and from 50 up it stays 50; from 2 down it is 1 and from 1 down
        // it stays 1.
        SendMessageW(arrows, UDM_SETPOS32, 0, step.from);
        PressKey(step.key);
        EXPECT_EQ(StoredLimits(), std::vector<int>{step.stored});
        EXPECT_EQ(TextOf(Item(IDC_CON_TOPE)), std::to_string(step.stored));
        EXPECT_EQ(window_->logic().limit(), step.stored);
    }
}

TEST_F(MainDialogTest, ATypedLimitIsStoredOnEnterOrWhenTheFocusLeaves) {
    Open();
    HWND box = Item(IDC_CON_TOPE);
    // WM_NEXTDLGCTL with TRUE names the control to go to. Unlike a bare SetFocus it lets the
    // dialog manager keep its default button in step, which matters for the Enter that follows.
    SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    SetWindowTextW(box, L"35");
    Pump();
    // Still the first limit: typing alone stores nothing, so a half-typed number does not reach
    // the table.
    EXPECT_EQ(StoredLimits(), std::vector<int>{20});
    PressKey(VK_RETURN);
    EXPECT_EQ(StoredLimits(), std::vector<int>{35});
    SetWindowTextW(box, L"99");
    Pump();
    EXPECT_EQ(StoredLimits(), std::vector<int>{35});
    SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(FilesList()), TRUE);
    Pump();
    // 99 lies above the range and is brought down to 50, in the table and in the box, when the
    // focus leaves.
    EXPECT_EQ(StoredLimits(), std::vector<int>{50});
    EXPECT_EQ(TextOf(box), "50");
}

TEST_F(MainDialogTest, TheAddButtonsAddEveryFileChosenInTheSystemsDialog) {
    const struct {
        int button;
        const char* title;
        const char* mask;
        const wchar_t* typed;
        std::vector<std::string> added;  // after "tres.app", already watched
    } cases[] = {
        {IDC_LOOKUPFILE,
         "Seleccione los Archivos APP a Agregar",
         "APLICACIONES",
         L"\"uno.app\" \"TRES.APP\" \"cuatro.app\"",
         {"uno.app", "cuatro.app"}},
        {IDC_LOOKUPFILE_3,
         "Seleccione el archivo DCT",
         "DICCIONARIOS",
         L"\"DOS.DCT\" \"cinco.dct\"",
         {"DOS.DCT", "cinco.dct"}},
        {IDC_LOOKUPFILE_2, "Seleccionar Otros Archivos", "All Files", L"sin_punto", {"sin_punto"}},
    };
    // Each case starts from an emptied table with "tres.app" alone in it. The first types
    // "TRES.APP" among the others: names differing just in case are the same file, so it is not
    // added twice and two of the three typed are new.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        for (const char* name :
             {"uno.app", "DOS.DCT", "tres.app", "cuatro.app", "cinco.dct", "sin_punto"}) {
            folder().WriteFile(name, "bytes");
        }
        {
            const catalogue::OpenSet tables{&catalogue_.catalogue().archivos()};
            // Goes back to the start for each record, as the one deleted in the round before was
            // the first.
            while (catalogue_.catalogue().archivos().Records() > 0) {
                catalogue_.catalogue().archivos().Set();
                catalogue_.catalogue().archivos().Next();
                catalogue_.catalogue().archivos().Delete();
            }
        }
        Watch(CataloguePath("tres.app"));
        Open();
        // The system's file dialog can move the process to the folder it shows, and the
        // catalogue's paths such as ".\BACKUPS" depend on the working folder, so it has to be the
        // same afterwards.
        const std::filesystem::path working_folder = std::filesystem::current_path();
        std::string mask;
        {
            ModalAnswers answers(hwnd());
            answers.Expect(test.title, [&](HWND dialog) {
                // cmb1 and cmb13 are the system's ids, from dlgs.h, for the list of file types and
                // the box for the file's name.
                mask = TextOf(GetDlgItem(dialog, cmb1));
                SetDlgItemTextW(dialog, cmb13, test.typed);
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            });
            Click(test.button);
        }
        EXPECT_EQ(mask, test.mask);
        EXPECT_EQ(std::filesystem::current_path(), working_folder);
        std::vector<std::string> expected{CataloguePath("tres.app")};
        // The new files follow in the order typed, not by name: "cuatro.app" comes last although
        // it sorts before "tres.app".
        for (const std::string& name : test.added) expected.push_back(CataloguePath(name));
        EXPECT_EQ(WatchedPaths(), expected);
        EXPECT_EQ(ListView_GetItemCount(FilesList()), static_cast<int>(expected.size()));
        // Closes this window before the next case empties the table and opens another.
        window_.reset();
    }
}

TEST_F(MainDialogTest, ACancelledFileDialogAddsNothing) {
    folder().WriteFile("uno.app", "bytes");
    Open();
    {
        ModalAnswers answers(hwnd());
        answers.Expect("Seleccione los Archivos APP a Agregar", [](HWND dialog) {
            // The name of a real file is filled in before cancelling, so a window that ignored the
            // cancel would add it and be found out.
            SetDlgItemTextW(dialog, cmb13, L"uno.app");
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        });
        Click(IDC_LOOKUPFILE);
    }
    EXPECT_TRUE(WatchedPaths().empty());
    EXPECT_EQ(ListView_GetItemCount(FilesList()), 0);
}

TEST_F(MainDialogTest, SoloCambiosAndCopiaTodoStoreVersionsAndShowThemInTheHistory) {
    folder().WriteFile("a.app", "first", Local(2014, 7, 5, 9, 30, 0));
    folder().WriteFile("b.app", "bee", Local(2014, 7, 5, 9, 31, 0));
    Watch(CataloguePath("a.app"));
    Watch(CataloguePath("b.app"));
    Open();
    Click(IDC_BUTTON1_2);  // Solo Cambios: both never copied
    EXPECT_EQ(HistoryRows(), 2);
    EXPECT_EQ(Rows(HistoryList()),
              std::vector<std::string>{".\\BACKUPS\\140705-0930-A.APP|5| 5/07/2014| 9:30"});
    // The stored copy is named from the file's own date and time, then its name in capitals: 9:30
    // on 5 July 2014 gives 140705-0930-A.APP.
    EXPECT_EQ(folder().ReadFile("backups/140705-0930-A.APP"), "first");
    Click(IDC_BUTTON1_2);  // nothing changed
    EXPECT_EQ(HistoryRows(), 2);
    folder().WriteFile("a.app", "second", Local(2014, 7, 5, 10, 0, 0));
    Click(IDC_BUTTON1);  // Copia TODO
    // Two versions and one more: b.app has not changed since its copy of 9:31, so copying
    // everything gives it no second row in the history.
    EXPECT_EQ(HistoryRows(), 3);
    EXPECT_EQ(Rows(FilesList()).front(), CataloguePath("a.app") + "|6| 5/07/2014|10:00");
    EXPECT_EQ(ListView_GetItemCount(HistoryList()), 2);
    EXPECT_EQ(folder().ReadFile("backups/140705-1000-A.APP"), "second");
}

TEST_F(MainDialogTest, RestaurarUnoRestoresTheSelectedFileOrVersion) {
    WatchFiles({{"a.app", "a kept"}, {"b.app", "b kept"}});
    // A time of its own, 10:30, so that the copy made further down gets another name than the
    // version of 9:30.
    folder().WriteFile("a.app", "a changed", Local(2014, 7, 5, 10, 30, 0));
    folder().WriteFile("b.app", "b changed");
    win32_testing::SelectRow(Loop(), FilesList(), 1);
    ClickConfirmed(IDC_BUTTON1_6, false);
    EXPECT_EQ(folder().ReadFile("b.app"), "b changed");
    ClickConfirmed(IDC_BUTTON1_6, true);
    EXPECT_EQ(folder().ReadFile("b.app"), "b kept");
    // Just the selected file is restored; the other one keeps its change.
    EXPECT_EQ(folder().ReadFile("a.app"), "a changed");
    // Beside the history: the version selected there.
    win32_testing::SelectRow(Loop(), FilesList(), 0);
    // Stores "a changed" as the second version. Row 0 of the history is then the older one, "a
    // kept", so restoring it shows that the row selected counts and not the newest version.
    Click(IDC_BUTTON1_2);
    EXPECT_EQ(ListView_GetItemCount(HistoryList()), 2);
    win32_testing::SelectRow(Loop(), HistoryList(), 0);
    ClickConfirmed(IDC_BUTTON1_7, true);
    EXPECT_EQ(folder().ReadFile("a.app"), "a kept");
}

TEST_F(MainDialogTest, QuitarDelListadoRemovesTheSelectedFileAndKeepsItsVersions) {
    Watch(CataloguePath("a.app"));
    Watch(CataloguePath("b.app"));
    AddVersion(CataloguePath("a.app"), ".\\BACKUPS\\A1", 1, kJuly5th2014, At(9, 0));
    Open();
    // No row is selected by hand: a.app is the first row, so opening has already selected it. Its
    // version stays in the history, to be found again if the file is watched once more.
    Click(IDC_BUTTON1_5);
    EXPECT_EQ(WatchedPaths(), std::vector<std::string>{CataloguePath("b.app")});
    EXPECT_EQ(Rows(FilesList()), std::vector<std::string>{CataloguePath("b.app") + "|0||"});
    EXPECT_EQ(HistoryRows(), 1);
}

TEST_F(MainDialogTest, QuitarVersionesExcedentesKeepsTheNewestAfterYes) {
    const std::string a = CataloguePath("a.app");
    for (int minute = 0; minute < 3; ++minute) {
        const std::string name = "140705-090" + std::to_string(minute) + "-A.APP";
        folder().WriteFile("backups/" + name, "v");
        AddVersion(a, ".\\BACKUPS\\" + name, 1, kJuly5th2014, At(9, minute));
    }
    Watch(a);
    Open();
    // One above the limit wanted, so that the key steps it down to 2 and it is stored as a user's
    // own step would be.
    SendMessageW(Item(IDC_CON_TOPE_ARROWS), UDM_SETPOS32, 0, 3);
    SetFocus(Item(IDC_CON_TOPE));
    PressKey(VK_DOWN);  // 2
    const char* title = "Confirma la eliminacion de Archivos de Respaldo ?";
    ClickConfirmed(IDC_BUTTON1_8, false, title);
    EXPECT_EQ(HistoryRows(), 3);
    ClickConfirmed(IDC_BUTTON1_8, true, title);
    // Of three versions with a limit of 2 the oldest goes, that of 9:00, its row and its file
    // together.
    EXPECT_EQ(HistoryRows(), 2);
    EXPECT_EQ(ListView_GetItemCount(HistoryList()), 2);
    EXPECT_FALSE(folder().Exists("backups/140705-0900-A.APP"));
    EXPECT_TRUE(folder().Exists("backups/140705-0902-A.APP"));
}

TEST_F(MainDialogTest, RecuperarHistorialShowsTheImportedVersions) {
    const std::string a = CataloguePath("a.app");
    Watch(a);
    {
        const catalogue::OpenSet tables{&catalogue_.catalogue().historial2()};
        catalogue::Historial2& older = catalogue_.catalogue().historial2();
        older.Clear();
        // One version of the watched file, put in the older history alone. The history list stays
        // empty until the button brings it over.
        older.HIS2 = {a, ".\\BACKUPS\\OLD", 3, kJuly5th2014, At(7, 0), 1};
        ASSERT_TRUE(older.Add().ok());
    }
    Open();
    EXPECT_EQ(ListView_GetItemCount(HistoryList()), 0);
    Click(IDC_BUTTON1_9);
    EXPECT_EQ(Rows(HistoryList()), std::vector<std::string>{".\\BACKUPS\\OLD|3| 5/07/2014| 7:00"});
}

TEST_F(MainDialogTest, EnterOnAFocusedButtonPressesIt) {
    Watch(CataloguePath("a.app"));
    Open();
    // Given through the dialog manager, so that the button also becomes the default one, which is
    // what Enter presses.
    SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_BUTTON1_5)), TRUE);
    PressKey(VK_RETURN);
    EXPECT_TRUE(WatchedPaths().empty());
}

TEST_F(MainDialogTest, SalirStoresThePlacementAndASecondStartTakesIt) {
    Open();
    // Moved to whole dialog units, because the ini file keeps the place in units: 40 across are 70
    // pixels and 24 down are 45, which come back as exactly 40 and 24.
    SetWindowPos(hwnd(), nullptr, DialogRect(hwnd(), 40, 24, 0, 0).left,
                 DialogRect(hwnd(), 40, 24, 0, 0).top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Click(IDC_BUTTON1_3);
    EXPECT_TRUE(window_->ended());
    // The tables are let go at closing, while the window's object still exists.
    EXPECT_EQ(catalogue_.catalogue().archivos().use_count(), 0);
    EXPECT_EQ(ini().Read("Main", "Maximize"), "No");
    EXPECT_EQ(ini().Read("Main", "Minimize"), "No");
    EXPECT_EQ(ini().Read("Main", "XPos"), "40");
    EXPECT_EQ(ini().Read("Main", "YPos"), "24");
    window_.reset();
    Open();
    RECT at{};
    GetWindowRect(hwnd(), &at);
    EXPECT_EQ(at.left, DialogRect(hwnd(), 40, 24, 0, 0).left);
    EXPECT_EQ(at.top, DialogRect(hwnd(), 40, 24, 0, 0).top);
    // A close request closes as "Salir" does.
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(window_->ended());
    EXPECT_EQ(ini().Read("Main", "XPos"), "40");
}

TEST_F(MainDialogTest, AWindowMinimizedAtClosingKeepsWhereItStood) {
    ini().Write("Main", "Maximize", "No");
    ini().Write("Main", "XPos", "60");
    ini().Write("Main", "YPos", "30");
    Open();
    // Windows parks a minimized window away from where it stood, so the place stored has to be the
    // one it would be restored to: 60 stays 60.
    ShowWindow(hwnd(), SW_MINIMIZE);
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(ini().Read("Main", "Minimize"), "Yes");
    EXPECT_EQ(ini().Read("Main", "XPos"), "60");
}

TEST_F(MainDialogTest, EachConfirmationKeepsItsOwnPlacement) {
    ini().Write("confirmar", "Maximize", "No");
    ini().Write("confirmar", "Minimize", "No");
    ini().Write("confirmar", "XPos", "30");
    ini().Write("confirmar", "YPos", "20");
    Open();
    RECT confirmar_at{}, confirma_2_at{}, expected{};
    {
        ModalAnswers answers(hwnd());
        answers.Expect("Confirma la restauracion:", [&](HWND dialog) {
            GetWindowRect(dialog, &confirmar_at);
            expected = DialogRect(dialog, 30, 20, 0, 0);
            const RECT moved = DialogRect(dialog, 50, 60, 0, 0);
            // Moved before it is answered: the place stored must be that at closing, 50 and 60,
            // not the one it was opened at.
            SetWindowPos(dialog, nullptr, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ModalAnswers::Press(dialog, IDC_CONFIRM_NO);
        });
        Click(IDC_BUTTON1_4);
    }
    EXPECT_EQ(confirmar_at.left, expected.left);
    EXPECT_EQ(confirmar_at.top, expected.top);
    EXPECT_EQ(ini().Read("confirmar", "XPos"), "50");
    EXPECT_EQ(ini().Read("confirmar", "YPos"), "60");
    {
        ModalAnswers answers(hwnd());
        answers.Expect("Confirma la eliminacion de Archivos de Respaldo ?", [&](HWND dialog) {
            GetWindowRect(dialog, &confirma_2_at);
            ModalAnswers::Press(dialog, IDC_CONFIRM_NO);
        });
        Click(IDC_BUTTON1_8);
    }
    // The second confirmation has nothing stored yet and must not borrow the first one's place;
    // afterwards it has a section of its own, and the first one's is unchanged.
    EXPECT_NE(confirma_2_at.left, expected.left);
    EXPECT_EQ(ini().Read("confirma_2", "Maximize"), "No");
    EXPECT_FALSE(ini().Read("confirma_2", "XPos").empty());
    EXPECT_EQ(ini().Read("confirmar", "XPos"), "50");
    // With both confirmations closed, the error manager names the main window's procedure again.
    EXPECT_EQ(catalogue_.context().errors.procedure(), "Main");
}

TEST_F(MainDialogTest, WhileAnOperationRunsClicksKeysAndCloseRequestsAreDropped) {
    folder().WriteFile("a.app", "one");
    Watch(CataloguePath("a.app"));
    // Watched but not on the disk, so the pass has one file to store, which is why one version is
    // expected below.
    Watch(CataloguePath("b.app"));
    Open();
    files_.meanwhile = [this] {
        files_.meanwhile = nullptr;
        // "Quitar del Listado" clicked, Enter on it, and a close request, all during the pass.
        HWND remove = Item(IDC_BUTTON1_5);
        // Posted input waits in the queue until something pumps it during or after the pass, while
        // the close request sent further down arrives at once. Both roads have to be shut.
        PostMessageW(remove, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        PostMessageW(remove, WM_LBUTTONUP, 0, 0);
        PostMessageW(remove, WM_KEYDOWN, VK_RETURN, 1);
        SendMessageW(hwnd(), WM_CLOSE, 0, 0);
        PostMessageW(hwnd(), WM_CLOSE, 0, 0);
    };
    Click(IDC_BUTTON1_2);
    EXPECT_FALSE(window_->ended());
    EXPECT_EQ(WatchedPaths().size(), 2u);
    EXPECT_EQ(HistoryRows(), 1);
    // Pumped once more, to show that the dropped input was not just put off until the operation
    // ended.
    Pump();
    EXPECT_FALSE(window_->ended());
    // Once the pass has ended, a close request closes.
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(window_->ended());
}

TEST_F(MainDialogTest, F1OpensTheHelpFileWhenItIsThere) {
    Open();
    SetFocus(FilesList());
    PressKey(VK_F1);
    EXPECT_TRUE(opened_documents_.empty());
    folder().WriteFile("ARCAVEX.CHM", "help");
    // The same key now finds the file, so its presence is looked up at each press and not once at
    // opening.
    PressKey(VK_F1);
    ASSERT_EQ(opened_documents_.size(), 1u);
    // Compared in capitals, since the file was written as ARCAVEX.CHM and the case of a Windows
    // name carries no meaning.
    EXPECT_EQ(platform::UpperCase(opened_documents_[0]),
              platform::UpperCase(Utf8Of(folder().path() / "arcavex.chm")));
}

TEST_F(MainDialogTest, MessagesAndNoticesAreMessageBoxesWithTheirLinesAndTheButtonOk) {
    Open();
    ui::win32::MessageBoxSink sink;
    const struct {
        const char* name;
        const char* title;
        std::function<void(const char* title)> show;
        const char* text;
        const char* button;
    } cases[] = {
        // The tests run with the system's texts in Spanish (tests/ui/win32/CMakeLists.txt): the
        // system's own box says "Aceptar".
        {"the system's own box", "Sistema",
         [this](const char* title) { MessageBoxW(hwnd(), L"x", Widen(title).c_str(), MB_OK); }, "x",
         "Aceptar"},
        {"a notice of the error manager", "Access Denied",
         [&](const char* title) {
             // The error manager parts its lines with "|", which the box shows as line breaks; the
             // window's own notice, further down, brings its "\n" already made.
             sink.Show(platform::MessageLevel::kNotice, title, "first|second");
         },
         "first\r\nsecond", "OK"},
        {"a fatal message", "Invalid File",
         [&](const char* title) {
             sink.Show(platform::MessageLevel::kFatal, title,
                       std::string("Bad key.") + platform::kFatalSuffix);
         },
         "Bad key.  Press OK to end this application", "OK"},
        {"a notice of the window", "Operación no realizada",
         [this](const char* title) {
             window_->ShowNotice({ui::NoticeKind::kNotRun, title, "uno\ndos"});
         },
         "uno\ndos", "OK"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string text, button;
        {
            ModalAnswers answers(hwnd());
            answers.Expect(test.title, [&](HWND box) {
                // 0xFFFF is the id of the text in a system message box. It is read while the box
                // is open, since its controls go with it.
                text = TextOf(GetDlgItem(box, 0xFFFF));
                button = TextOf(GetDlgItem(box, IDOK));
                ModalAnswers::Press(box, IDOK);
            });
            // Comes back when the box has been answered, so its text and button have been read by
            // the end of the block.
            test.show(test.title);
        }
        EXPECT_EQ(text, test.text);
        EXPECT_EQ(button, test.button);
    }
}

// The logic opens the tables while the dialog is made, before the window shows: what that
// tells is a message box too, not a line on a standard error nobody sees.
TEST_F(MainDialogTest, TheRunTellsWhatOpeningTheTablesFoundInAMessageBoxBeforeTheWindowShows) {
    Watch(CataloguePath("a.app"));
    ASSERT_EQ(testing_support::ExecuteOnFile(folder().path() / "backups" / "ARCHIVOS.TPS",
                                             "DROP INDEX INDICE"),
              0);
    // No main window is named, so the main window, itself a dialog by its class, is answered too,
    // when it shows. Pressing "Salir" there is what lets RunWindow return.
    ModalAnswers answers(nullptr);
    answers.Expect("Invalid Key", [](HWND box) { ModalAnswers::Press(box, IDOK); });
    answers.Expect("Quelvar - Tivasco",
                   [](HWND main) { ModalAnswers::Press(main, IDC_BUTTON1_3); });  // "Salir"
    EXPECT_EQ(ui::win32::RunWindow(context_), 0);
    // The order is the point: the message was shown and answered before the main window came up.
    EXPECT_EQ(answers.shown(), (std::vector<std::string>{"Invalid Key", "Quelvar - Tivasco"}));
    // Nothing went to the fixture's own message sink: the run put its message box in that place.
    EXPECT_TRUE(catalogue_.messages().shown.empty());
    EXPECT_EQ(WatchedPaths(), std::vector<std::string>{CataloguePath("a.app")});
}

TEST_F(MainDialogTest, ALongOperationShowsItsProgressAndABusyCursorUntilItEnds) {
    for (const char* name : {"a.app", "b.app", "c.app"}) {
        folder().WriteFile(name, name);
        Watch(CataloguePath(name));
    }
    // A clock that runs a second at each look: the progress window shows at the first report.
    std::int64_t clock = 0;
    Open([&clock] { return clock += 1000; });
    std::vector<std::string> counts;
    std::string title;
    std::vector<bool> busy;
    files_.meanwhile = [&] {
        busy.push_back(GetCursor() == LoadCursorW(nullptr, IDC_WAIT));
        HWND progress = window_->progress_window();
        // The first files may be examined before the first report has brought the progress window
        // up; those rounds add a cursor but no count.
        if (progress == nullptr) return;
        EXPECT_TRUE(IsWindowVisible(progress));
        title = TextOf(progress);
        counts.push_back(TextOf(GetDlgItem(progress, IDC_PROGRESS_COUNT)));
        // The button to stop waiting belongs to a wait for another program, and there is none
        // here.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(progress, IDC_PROGRESS_STOP_WAITING)));
    };
    Click(IDC_BUTTON1_2);
    // The hook holds references to this test's locals, so it is taken away once the pass is over.
    files_.meanwhile = nullptr;
    ASSERT_FALSE(counts.empty());
    // With three files the count is a single digit, so dropping the first character of "1 de 3
    // archivos" leaves the same text for each of them.
    for (const std::string& count : counts) EXPECT_EQ(count.substr(1), " de 3 archivos");
    EXPECT_EQ(title, "Quelvar - Tivasco");
    EXPECT_EQ(busy, std::vector<bool>(busy.size(), true));
    EXPECT_EQ(window_->progress_window(), nullptr);
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(HistoryRows(), 3);
}

TEST_F(MainDialogTest, AWaitForAnotherProgramShowsInTheProgressWindowUntilItLetsGo) {
    folder().WriteFile("a.app", "bytes");
    Watch(CataloguePath("a.app"));
    testing_support::OtherProcessLock other;
    ASSERT_TRUE(other.held());
    // The clock is read at each report of the pass, so at each try of the lock: once the
    // progress window shows, what it says is taken and the other program lets go.
    std::string shown;
    bool released = false;
    Open([&] {
        HWND progress = window_->progress_window();
        // The text is taken at the first sight of the progress window and the lock released once;
        // later reports would overwrite it with the names of files.
        if (progress != nullptr && !released) {
            shown = TextOf(GetDlgItem(progress, IDC_PROGRESS_FILE));
            other.Release();
            released = true;
        }
        // By this clock no time passes, so it is the wait that brings the progress window up, not
        // a delay run out.
        return std::int64_t{0};
    });
    Click(IDC_BUTTON1_2);
    EXPECT_TRUE(released);
    EXPECT_EQ(shown, "Esperando a otro programa que usa la carpeta de respaldo...");
    EXPECT_EQ(HistoryRows(), 1);
    EXPECT_EQ(window_->progress_window(), nullptr);
}

TEST_F(MainDialogTest, DejarDeEsperarShowsWhileAnotherProgramHoldsTheFolderAndEndsTheWait) {
    folder().MakeFolder("backups");
    folder().WriteFile("a.app", "bytes");
    Watch(CataloguePath("a.app"));
    testing_support::OtherProcessLock other;
    ASSERT_TRUE(other.held());
    std::string holder;
    std::string button;
    // Looked at each time the progress window is brought up to date: once the wait shows its
    // holder, a click on the button is queued, as the system queues one.
    Open([&] {
        HWND progress = window_->progress_window();
        if (progress != nullptr && button.empty()) {
            HWND stop = GetDlgItem(progress, IDC_PROGRESS_STOP_WAITING);
            holder = TextOf(GetDlgItem(progress, IDC_PROGRESS_HOLDER));
            if (IsWindowVisible(stop) && !holder.empty()) {
                button = TextOf(stop);
                // Posted and not sent, so it is the waiting operation that has to fetch the click
                // and let it through, unlike the clicks dropped while a pass works. Both points
                // lie inside the button, as a release outside it would not press it.
                PostMessageW(stop, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
                PostMessageW(stop, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
            }
        }
        // The real clock, so the wait goes on as it would for a user until the click ends it.
        return ui::SteadyMilliseconds();
    });
    std::string text;
    {
        ModalAnswers answers(hwnd());
        answers.Expect("Copia incompleta", [&](HWND box) {
            text = TextOf(GetDlgItem(box, 0xFFFF));
            ModalAnswers::Press(box, IDOK);
        });
        Click(IDC_BUTTON1_2);
    }
    // Let go only after the pass has ended, so that it ended by the click and not because the
    // folder came free.
    other.Release();
    EXPECT_EQ(button, "Dejar de esperar");
    const std::string prefix = "La está usando: ";
    ASSERT_EQ(holder.substr(0, prefix.size()), prefix) << holder;
    EXPECT_NE(holder.find("lock_holder_tool"), std::string::npos) << holder;
    // The notice names the same holder as the progress window did, without the words before it.
    EXPECT_NE(text.find("No se hizo nada: otro programa estaba usando la carpeta de respaldo (" +
                        holder.substr(prefix.size()) + ")"),
              std::string::npos)
        << text;
    EXPECT_EQ(HistoryRows(), 0);
    EXPECT_EQ(window_->progress_window(), nullptr);
}

TEST_F(MainDialogTest, APassThatCouldNotStoreEveryFileEndsWithOneNotice) {
    WatchFiles({{"a.app", "one"}, {"b.app", "two"}}, false);
    // Makes the first copy fail: a.app is the one named in the notice, while the pass goes on and
    // stores b.app, the one version expected.
    catalogue_.faults().FailCall(testing_support::FileOperation::kCopy, 1);
    std::string text;
    {
        ModalAnswers answers(hwnd());
        // A single answer is expected, so a second notice for the same pass would fail the test as
        // a dialog nobody expected.
        answers.Expect("Copia incompleta", [&](HWND box) {
            text = TextOf(GetDlgItem(box, 0xFFFF));
            ModalAnswers::Press(box, IDOK);
        });
        Click(IDC_BUTTON1_2);
    }
    EXPECT_NE(text.find(CataloguePath("a.app")), std::string::npos) << text;
    EXPECT_EQ(text.find(CataloguePath("b.app")), std::string::npos) << text;
    EXPECT_EQ(HistoryRows(), 1);
}

}  // namespace
