// Renders the main window over the sample catalogue (support/sample_catalogue.h) to a PNG
// file, for the README: window_screenshot OUTPUT.png. Runs on the offscreen platform unless
// told otherwise.
#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "platform/ini_file.h"
#include "support/catalogue_fixture.h"
#include "support/sample_catalogue.h"
#include "ui/qt/main_window.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: window_screenshot OUTPUT.png\n", stderr);
        return 2;
    }
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    testing_support::CatalogueFixture sample;
    testing_support::FillSampleCatalogue(sample.catalogue);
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
