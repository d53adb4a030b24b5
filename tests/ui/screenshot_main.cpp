// Renders the main window over a small sample catalogue to a PNG file, for the README:
// window_screenshot OUTPUT.png. Runs on the offscreen platform unless told otherwise.
//
// The sample's rows name the files of a fixed project folder, C:\PROYECTOS, and their versions,
// so that every render shows the same picture; the window lists rows and needs none of the
// files to be there.
#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "backup/version_name.h"
#include "platform/ini_file.h"
#include "support/catalogue_fixture.h"
#include "ui/qt/main_window.h"

namespace {

using testing_support::Local;

struct SampleFile {
    const char* path;
    std::uint32_t size;
    platform::LocalStamp modified;
};

void Watch(catalogue::Archivos& archivos, const SampleFile& file) {
    archivos.Clear();
    archivos.ARC = {file.path, file.size, file.modified.date,
                    platform::PackTime(file.modified.time)};
    archivos.Add();
}

// A version of `file` as a pass stores it: named after the file's modification, with its size.
void AddVersion(catalogue::Historial& historial, const SampleFile& file) {
    historial.Clear();
    historial.HIS = {file.path,
                     backup::BuildVersionName(backup::kBackupFolder, file.path, file.modified.date,
                                              file.modified.time),
                     file.size, file.modified.date, platform::PackTime(file.modified.time)};
    historial.Add();
}

void FillSampleCatalogue(catalogue::Catalogue& catalogue) {
    const catalogue::OpenSet tables{&catalogue.archivos(), &catalogue.config(),
                                    &catalogue.historial()};
    const SampleFile files[] = {
        {"C:\\PROYECTOS\\CLIENTES.APP", 902'144, Local(2014, 6, 30, 17, 45, 0)},
        {"C:\\PROYECTOS\\NOTAS.TXT", 5, Local(2014, 7, 1, 8, 5, 0)},
        {"C:\\PROYECTOS\\VENTAS.APP", 1'234'567, Local(2014, 7, 5, 9, 30, 0)},
        {"C:\\PROYECTOS\\VENTAS.DCT", 48'213, Local(2014, 7, 5, 9, 12, 0)},
    };
    for (const SampleFile& file : files) {
        Watch(catalogue.archivos(), file);
        AddVersion(catalogue.historial(), file);
    }
    // Earlier versions of the first file, which the history list shows for it.
    for (int version = 1; version <= 4; ++version) {
        AddVersion(catalogue.historial(),
                   {files[0].path, 900'000 + static_cast<std::uint32_t>(version) * 512,
                    Local(2014, 6, version * 6, 8 + version, 5 * version, 0)});
    }
    catalogue.config().CON.TOPE = catalogue::kDefaultLimit;
    catalogue.config().Add();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: window_screenshot OUTPUT.png\n", stderr);
        return 2;
    }
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    testing_support::CatalogueFixture sample;
    FillSampleCatalogue(sample.catalogue);
    const auto files = platform::NewRealFileSystem();
    platform::IniFile ini((sample.folder.path() / "ARCAVEX.INI").string());
    ui::WindowContext context{sample.errors, ini, sample.catalogue, *files,
                              sample.folder.path().string()};
    ui::MainWindow window(context);
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    window.close();
    return 0;
}
