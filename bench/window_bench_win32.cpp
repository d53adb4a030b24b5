// The Win32 window's start and its history list against their targets, printed, never
// asserted:
//   - from process start to the window shown with both lists filled, over a catalogue of
//     10,000 watched files and 200,000 versions: at most 300 ms, and at most twice the floor
//     (a process that shows an empty dialog of the same size and font), both measured here,
//     run after run in turn;
//   - a new selection in the files list refills the history list (and paints it) in at most
//     20 ms.
// Usage: window_bench [--runs N] [--scratch DIR]. Under wine it needs the X server DISPLAY
// names.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/win32/main_dialog.h"
#include "ui/win32/resource_ids.h"
#include "window_catalogue.h"

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

void PaintPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// The floor: an empty dialog of the main window's size in its font, from a template in memory
// (a DLGTEMPLATE, no menu, the standard class, no title, then the font).
HWND ShowEmptyDialog() {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header{};
    header.style = DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    header.cx = 483;
    header.cy = 228;
    std::memcpy(words.data(), &header, sizeof header);
    words.insert(words.end(), {0, 0, 0, 10});
    for (const wchar_t c : std::wstring(L"Times New Roman")) words.push_back(c);
    words.push_back(0);
    return CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<const DLGTEMPLATE*>(words.data()), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
}

// The child: shows the window (or the floor), says "shown" on standard output and ends.
int Child(const std::string& what) {
    if (what == "empty") {
        HWND dialog = ShowEmptyDialog();
        UpdateWindow(dialog);
        PaintPending();
    } else {
        // Not released: the figure is up to the window shown, not its teardown.
        auto* session = new bench::WindowSession;
        auto* window = new ui::win32::MainDialog(session->context);
        window->Open();
        PaintPending();
    }
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

// Milliseconds from starting `self` as the child `what` to its "shown".
double TimeToShown(const std::wstring& self, const std::wstring& what) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return -1;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + self + L"\" --child " + what;
    PROCESS_INFORMATION child{};
    const LARGE_INTEGER start = Now();
    const BOOL started = CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &child);
    CloseHandle(write_end);
    char said[16];
    DWORD got = 0;
    const BOOL read = started && ReadFile(read_end, said, sizeof said, &got, nullptr);
    const LARGE_INTEGER shown = Now();
    CloseHandle(read_end);
    if (!started) return -1;
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return read && got > 0 ? Milliseconds(start, shown) : -1;
}

// In this process: selections made one after the other, each refilling and painting the
// history list.
void MeasureSelections() {
    bench::WindowSession session;
    ui::win32::MainDialog window(session.context);
    window.Open();
    PaintPending();
    HWND files_list = GetDlgItem(window.hwnd(), IDC_LIST);
    const LARGE_INTEGER start = Now();
    for (int row = 1; row <= bench::kSelections; ++row) {
        ListView_SetItemState(files_list, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        UpdateWindow(window.hwnd());
        PaintPending();
    }
    bench::ReportSelection(Milliseconds(start, Now()));
    std::printf("history rows after the last selection: %d\n",
                window.logic().RowCount(ui::ListId::kHistory));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child") return Child(argv[2]);
    int runs = 7;
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "arcavex-window-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--scratch") scratch = argv[i + 1];
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    bench::PrepareWindowCatalogue(scratch);

    std::vector<double> window, empty;
    TimeToShown(self, L"window");  // warm-up
    for (int run = 0; run < runs; ++run) {
        window.push_back(TimeToShown(self, L"window"));
        empty.push_back(TimeToShown(self, L"empty"));
    }
    bench::ReportStartTimes(window, empty, "the floor, an empty dialog of the same size");
    MeasureSelections();
    std::filesystem::current_path(scratch.parent_path());
    std::filesystem::remove_all(scratch);
    return 0;
}
