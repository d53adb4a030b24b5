// Opens the Win32 main window over the sample catalogue (support/sample_catalogue.h), filled
// into the working folder it is given, and runs it until it is closed, so that
// scripts/screenshot-windows.sh can take its picture: window_screenshot FOLDER. FOLDER must
// hold an empty "backups" folder.
#include <cstdio>
#include <filesystem>

#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "support/sample_catalogue.h"
#include "support/temp_working_folder.h"
#include "ui/win32/run_window.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: window_screenshot FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = testing_support::PathOfUtf8(argv[1]);
    std::filesystem::current_path(folder);
    platform::StandardErrorSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    catalogue::Catalogue catalogue(errors);
    testing_support::FillSampleCatalogue(catalogue);
    platform::IniFile ini(testing_support::Utf8Of(folder / "ARCAVEX.INI"));
    const auto files = platform::NewRealFileSystem();
    ui::WindowContext context{errors, ini, catalogue, *files, testing_support::Utf8Of(folder)};
    return ui::win32::RunWindow(context);
}
