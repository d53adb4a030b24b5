// The real Win32 main window, created in process from its dialog template over a real
// catalogue in a temporary working folder and driven by messages as a user would drive it: its
// layout in dialog units and its fonts, both lists and their pictures, the spin box, every
// button with its effect on the files and the catalogue (the confirmations, message boxes and
// the system's file dialog answered from inside their loops), the placements of its three
// windows, and the input a running operation drops.
#include "ui/win32/main_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "dialog_driver.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "support/catalogue_fixture.h"
#include "ui/win32/message_box_sink.h"
#include "ui/win32/resource_ids.h"
#include "ui/window_layout.h"

namespace {

using testing_support::Local;
using testing_support::Utf8Of;
using win32_testing::DialogRect;
using win32_testing::ModalAnswers;
using win32_testing::Pump;
using win32_testing::RectInDialog;
using win32_testing::Rows;
using win32_testing::TextOf;

constexpr platform::DayNumber kJuly5th2014 = 77986;

platform::StoredTime At(int hours, int minutes) {
    return platform::PackTime(platform::ClockTimeFrom(hours, minutes, 0, 0));
}

// A file system that passes every call on, and does what it is told at the first examine of
// an operation: what a user does while the operation runs.
class MeanwhileFileSystem final : public platform::FileSystem {
public:
    explicit MeanwhileFileSystem(platform::FileSystem& wrapped) : wrapped_(wrapped) {}
    std::function<void()> meanwhile;

    void BeginOperation() override { wrapped_.BeginOperation(); }
    platform::PathInfo Examine(std::string_view path) override {
        if (meanwhile) std::exchange(meanwhile, nullptr)();
        return wrapped_.Examine(path);
    }
    bool Exists(std::string_view path) override { return wrapped_.Exists(path); }
    std::unique_ptr<platform::CopyBatch> NewCopyBatch() override { return wrapped_.NewCopyBatch(); }
    platform::Status Delete(std::string_view path) override { return wrapped_.Delete(path); }
    void SetTemporaryNotice(TemporaryNotice notice) override {
        wrapped_.SetTemporaryNotice(std::move(notice));
    }

private:
    platform::FileSystem& wrapped_;
};

class MainDialogTest : public ::testing::Test {
protected:
    MainDialogTest()
        : ini_(Utf8Of(folder().path() / "ARCAVEX.INI")),
          real_files_(platform::NewRealFileSystem()),
          files_(*real_files_),
          context_{fixture_.errors,
                   ini_,
                   fixture_.catalogue,
                   files_,
                   Utf8Of(folder().path()),
                   [this](const std::string& path) { opened_documents_.push_back(path); }} {}
    ~MainDialogTest() override { window_.reset(); }

    testing_support::TempWorkingFolder& folder() { return fixture_.folder; }

    ui::win32::MainDialog& Open() {
        window_ = std::make_unique<ui::win32::MainDialog>(context_);
        EXPECT_NE(window_->hwnd(), nullptr) << "no window: is DISPLAY an X server?";
        window_->Open();
        Pump(window_->hwnd());
        return *window_;
    }
    HWND hwnd() const { return window_->hwnd(); }
    HWND Item(int id) const { return GetDlgItem(window_->hwnd(), id); }
    HWND FilesList() const { return Item(IDC_LIST); }
    HWND HistoryList() const { return Item(IDC_LIST_2); }
    void Click(int id) {
        SendMessageW(Item(id), BM_CLICK, 0, 0);
        if (!window_->ended()) Pump(hwnd());
    }
    // Runs `click` with the next confirmation answered by its yes-button or "No-Cancelar".
    void ClickConfirmed(int id, bool yes, const char* title = "Confirma la restauracion:") {
        ModalAnswers answers(hwnd());
        answers.Expect(title, [yes](HWND dialog) {
            ModalAnswers::Press(dialog, yes ? IDC_CONFIRM_YES : IDC_CONFIRM_NO);
        });
        Click(id);
    }

    // --- the catalogue ---
    std::string CataloguePath(const std::string& relative) {
        return platform::UpperCase(Utf8Of(folder().path() / relative));
    }
    void Watch(const std::string& archivo, std::uint32_t size = 0,
               platform::DayNumber date = platform::kNoDate,
               platform::StoredTime time = platform::kEmptyTime) {
        const catalogue::OpenSet tables{&fixture_.catalogue.archivos()};
        catalogue::Archivos& archivos = fixture_.catalogue.archivos();
        archivos.Clear();
        archivos.ARC = {archivo, size, date, time};
        ASSERT_TRUE(archivos.Add().ok());
    }
    void AddVersion(const std::string& archivo, const std::string& destino, std::uint32_t size,
                    platform::DayNumber date, platform::StoredTime time) {
        const catalogue::OpenSet tables{&fixture_.catalogue.historial()};
        catalogue::Historial& historial = fixture_.catalogue.historial();
        historial.Clear();
        historial.HIS = {archivo, destino, size, date, time};
        ASSERT_TRUE(historial.Add().ok());
    }
    std::vector<std::string> WatchedPaths() {
        const catalogue::OpenSet tables{&fixture_.catalogue.archivos()};
        catalogue::Archivos& archivos = fixture_.catalogue.archivos();
        std::vector<std::string> paths;
        archivos.Set();
        while (!archivos.Eof() && archivos.Next().ok()) paths.push_back(archivos.ARC.ARCHIVO.str());
        return paths;
    }
    int HistoryRows() {
        const catalogue::OpenSet tables{&fixture_.catalogue.historial()};
        return static_cast<int>(fixture_.catalogue.historial().Records());
    }
    std::vector<int> StoredLimits() {
        const catalogue::OpenSet tables{&fixture_.catalogue.config()};
        catalogue::Config& config = fixture_.catalogue.config();
        std::vector<int> limits;
        config.Set();
        while (!config.Eof() && config.Next().ok()) limits.push_back(config.CON.TOPE);
        return limits;
    }
    // Working files, watched, the window open, and (when `copied`) one version of each stored.
    void WatchFiles(std::initializer_list<std::pair<const char*, const char*>> files,
                    bool copied = true) {
        for (const auto& [name, bytes] : files) {
            folder().WriteFile(name, bytes, Local(2014, 7, 5, 9, 30, 0));
            Watch(CataloguePath(name));
        }
        Open();
        if (copied) Click(IDC_BUTTON1_2);
    }

    testing_support::CatalogueFixture fixture_;
    platform::IniFile ini_;
    std::unique_ptr<platform::FileSystem> real_files_;
    MeanwhileFileSystem files_;
    ui::WindowContext context_;
    std::unique_ptr<ui::win32::MainDialog> window_;
    std::vector<std::string> opened_documents_;
};

TEST_F(MainDialogTest, WindowsLaysTheControlsOutFromTheDialogFontInDialogUnits) {
    Open();
    // "Times New Roman" 10 at 96 dots per inch: an average letter width of 7 pixels and a line of
    // 15 (12 above the base line, 3 below), so 4 x 8 dialog units are 7 x 15 pixels.
    EXPECT_EQ(DialogRect(hwnd(), 0, 0, 4, 8), (RECT{0, 0, 7, 15}));
    RECT inside{};
    GetClientRect(hwnd(), &inside);
    EXPECT_EQ(inside, DialogRect(hwnd(), 0, 0, ui::kMainWidth, ui::kMainHeight));
    EXPECT_EQ(TextOf(hwnd()), ui::kMainTitle);
    for (const ui::ControlLayout& layout : ui::kMainControls) {
        SCOPED_TRACE(layout.name);
        HWND control = Item(ARCAVEX_CONTROL_ID(static_cast<int>(layout.control)));
        ASSERT_NE(control, nullptr);
        const RECT at = RectInDialog(control);
        const RECT expected = DialogRect(hwnd(), layout.x, layout.y, layout.width, layout.height);
        EXPECT_EQ(at.left, expected.left);
        EXPECT_EQ(at.top, expected.top);
        if (layout.width != 0) {
            EXPECT_EQ(at.right, expected.right);
        }
        if (layout.height != 0) {
            EXPECT_EQ(at.bottom, expected.bottom);
        }
        if (layout.kind == ui::ControlKind::kList) {
            EXPECT_EQ(win32_testing::HeaderOf(control, 0), layout.text);
        } else if (layout.kind != ui::ControlKind::kSpinBox) {
            EXPECT_EQ(TextOf(control), layout.text);
        }
        // 8 points at 96 dots per inch are 10.67 pixels, made 11; 10 points 13.33, made 13.
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        EXPECT_EQ(font.lfHeight, layout.points == 8 ? -11 : -13);
        EXPECT_EQ(win32_testing::Narrow(font.lfFaceName), "Times New Roman");
    }
}

}  // namespace
