/*
 * Fills in one request for GetOpenFileNameW, lets the dialog write its answer into a single large
 * buffer, and cuts that buffer into full paths. The request holds bare pointers, so the widened
 * texts and the buffer stay in named locals until the call returns.
 */
#include "ui/win32/open_file_dialog.h"

#include <commdlg.h>

#include "platform/wide_win.h"

namespace ui::win32 {
namespace {

using platform::internal::Narrow;
using platform::internal::Widen;

// Room for many chosen names: the folder, then every name, each ended by a zero.
constexpr DWORD kChosenCharacters = 1 << 16;

// "folder\0name\0name\0\0" for several files, "path\0\0" for one.
std::vector<std::string> SplitChosen(const std::wstring& buffer) {
    std::vector<std::wstring> parts;
    // An empty part ends the walk, so the zeros that fill the rest of the buffer never count as
    // names.
    for (std::size_t at = 0; at < buffer.size() && buffer[at] != L'\0';) {
        const std::size_t end = buffer.find(L'\0', at);
        parts.push_back(buffer.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> chosen;
    // A single part is already a full path. With more, the first is the folder: C:\a, x.txt and
    // y.txt give C:\a\x.txt and C:\a\y.txt.
    if (parts.size() == 1) {
        chosen.push_back(Narrow(parts.front()));
        return chosen;
    }
    std::wstring folder = parts.empty() ? std::wstring() : parts.front();
    // A drive's root, such as C:\, already ends in a backslash and must not get a second.
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    for (std::size_t i = 1; i < parts.size(); ++i) chosen.push_back(Narrow(folder + parts[i]));
    return chosen;
}

}  // namespace

std::vector<std::string> ChooseFilesToOpen(HWND owner, const FileDialogTexts& texts,
                                           const std::string& folder) {
    const std::wstring title = Widen(texts.title);
    const std::wstring start = Widen(folder);
    std::wstring filter = Widen(texts.mask_description);
    filter += L'\0';
    filter += Widen(texts.pattern);
    filter += L'\0';
    std::wstring buffer(kChosenCharacters, L'\0');

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();  // ends in the string's own zero: a double zero
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = kChosenCharacters;
    dialog.lpstrInitialDir = start.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                   OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog)) return {};
    return SplitChosen(buffer);
}

}  // namespace ui::win32
