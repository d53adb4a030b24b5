// The Win32 face of the history list's context menu, the real dialog under wine: the menu
// comes up from the keyboard (WM_CONTEXTMENU as Shift+F10 and the menu key send it) with its
// entries in order, "Abrir" hands a copy of the version to the system's viewer, and the
// program's own comparison shows in its read-only window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_driver.h"
#include "ui/win32/main_dialog.h"
#include "ui/win32/message_values.h"
#include "ui/win32/resource_ids.h"
#include "ui/window_catalogue.h"

namespace {

using win32_testing::ModalAnswers;
using win32_testing::Narrow;
using win32_testing::TextOf;

constexpr platform::DayNumber kJuly5th2014 = 77986;

platform::StoredTime At(int hours, int minutes) {
    return platform::PackTime(platform::ClockTimeFrom(hours, minutes, 0, 0));
}

// Chooses the entry at `index` of the next popup menu once it shows, by the keyboard, after
// noting every entry's text.
class MenuAnswer {
public:
    explicit MenuAnswer(int index) : index_(index) {
        instance_ = this;
        timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &Tick);
    }
    ~MenuAnswer() {
        KillTimer(nullptr, timer_);
        instance_ = nullptr;
    }
    MenuAnswer(const MenuAnswer&) = delete;
    MenuAnswer& operator=(const MenuAnswer&) = delete;
    const std::vector<std::string>& entries() const { return entries_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (instance_ != nullptr && instance_->entries_.empty()) instance_->Look();
    }
    // The popup menu this thread shows. FindWindow would give any program's: the tests run
    // side by side on one display, and one would answer another's menu and leave its own open.
    static HWND ThisThreadsMenu() {
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM into) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(window, name, 16);
                if (std::wstring_view(name) != L"#32768" || !IsWindowVisible(window)) return TRUE;
                *ui::win32::FromMessageValue<HWND*>(into) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    void Look() {
        HWND menu = ThisThreadsMenu();
        if (menu == nullptr) return;
        auto items = ui::win32::FromMessageValue<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        for (int i = 0; i < GetMenuItemCount(items); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(items, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            entries_.push_back(Narrow(text));
        }
        for (int i = 0; i <= index_; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    }

    inline static MenuAnswer* instance_ = nullptr;
    int index_;
    UINT_PTR timer_ = 0;
    std::vector<std::string> entries_;
};

class VersionMenuDialogTest : public ::testing::Test {
protected:
    VersionMenuDialogTest() {
        context().comparison_programs = {};
        context().open_document = [this](const std::string& path) { opened_.push_back(path); };
        const std::string archivo = catalogue_.CataloguePath("VENTAS.APP");
        catalogue_.folder().WriteFile("VENTAS.APP", "tres\n");
        catalogue_.folder().WriteFile("backups/140705-0930-VENTAS.APP", "uno\n");
        catalogue_.folder().WriteFile("backups/140705-1015-VENTAS.APP", "dos\n");
        EXPECT_TRUE(catalogue_.Watch(archivo));
        EXPECT_TRUE(catalogue_.AddVersion(archivo, ".\\BACKUPS\\140705-0930-VENTAS.APP", 4,
                                          kJuly5th2014, At(9, 30)));
        EXPECT_TRUE(catalogue_.AddVersion(archivo, ".\\BACKUPS\\140705-1015-VENTAS.APP", 4,
                                          kJuly5th2014, At(10, 15)));
    }
    ~VersionMenuDialogTest() override { window_.reset(); }

    ui::WindowContext& context() { return catalogue_.context(); }
    void Open() {
        window_ = std::make_unique<ui::win32::MainDialog>(context());
        ASSERT_NE(window_->hwnd(), nullptr) << "no window can be made: DISPLAY names no X server";
        window_->Open();
        Pump();
    }
    void Pump() {
        win32_testing::Pump([this](MSG& message) { return window_->TakeMessage(message); });
    }
    HWND History() const { return GetDlgItem(window_->hwnd(), IDC_LIST_2); }
    // The menu of `list` asked for from the keyboard, its entry `index` chosen.
    std::vector<std::string> ChooseFromMenu(int index, int list = IDC_LIST_2) {
        MenuAnswer answer(index);
        SendMessageW(window_->hwnd(), WM_CONTEXTMENU,
                     reinterpret_cast<WPARAM>(GetDlgItem(window_->hwnd(), list)),
                     MAKELPARAM(-1, -1));
        Pump();
        return answer.entries();
    }

    ui_testing::WindowCatalogue catalogue_;
    std::unique_ptr<ui::win32::MainDialog> window_;
    std::vector<std::string> opened_;
};

TEST_F(VersionMenuDialogTest, TheMenuShowsItsEntriesAndOpenHandsOnACopyOfTheVersion) {
    Open();
    EXPECT_EQ(ChooseFromMenu(0),
              (std::vector<std::string>{"Abrir", "Guardar como…", "Comparar con el archivo actual",
                                        "Comparar con la versión anterior"}));
    ASSERT_EQ(opened_.size(), 1U);
    const std::string& copy = opened_[0];
    EXPECT_EQ(copy.substr(copy.size() - 23), "\\140705-0930-VENTAS.APP") << copy;
    EXPECT_EQ(window_->logic().scratch_folder(), copy.substr(0, copy.find("\\1\\")));
}

TEST_F(VersionMenuDialogTest, ComparingWithThePreviousVersionShowsTheLinesInTheOwnWindow) {
    Open();
    ListView_SetItemState(History(), 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
    std::string shown;
    ModalAnswers answers(window_->hwnd());
    answers.Expect("Comparación de versiones", [&shown](HWND dialog) {
        HWND text = GetDlgItem(dialog, IDC_COMPARISON_TEXT);
        if ((GetWindowLongW(text, GWL_STYLE) & ES_READONLY) != 0) shown = TextOf(text);
        ModalAnswers::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(ChooseFromMenu(3).size(), 4U);
    EXPECT_EQ(shown,
              "--- 140705-0930-VENTAS.APP\r\n+++ 140705-1015-VENTAS.APP\r\n\r\n- uno\r\n+ dos\r\n");
    EXPECT_TRUE(opened_.empty());
}

TEST_F(VersionMenuDialogTest, TheFilesListsMenuVerifiesTheCopiesAndEndsWithOneNotice) {
    Open();
    std::string notice;
    ModalAnswers answers(window_->hwnd());
    answers.Expect("Verificación de copias", [&notice](HWND dialog) {
        // The message box's text is its static control's (id 0xFFFF).
        notice = TextOf(GetDlgItem(dialog, 0xFFFF));
        ModalAnswers::Press(dialog, IDOK);
    });
    EXPECT_EQ(ChooseFromMenu(0, IDC_LIST), std::vector<std::string>{"Verificar copias"});
    EXPECT_EQ(notice.rfind("Todas las copias están bien: 2 versiones comprobadas.", 0), 0U)
        << notice;
}

}  // namespace
