// Renders the main window over a small sample catalogue to a PNG file, for the README:
// window_screenshot OUTPUT.png. Runs on the offscreen platform unless told otherwise.
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "backup/backup.h"
#include "platform/ini_file.h"
#include "restore/restore.h"
#include "support/catalogue_fixture.h"
#include "ui/list_view.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: window_screenshot OUTPUT.png\n", stderr);
        return 2;
    }
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    testing_support::CatalogueFixture sample;
    using testing_support::Local;
    const std::string proyectos = "proyectos/";
    sample.folder.WriteFile(proyectos + "VENTAS.APP", std::string(1'234'567, 'v'),
                            Local(2014, 7, 5, 9, 30, 0));
    sample.folder.WriteFile(proyectos + "VENTAS.DCT", std::string(48'213, 'd'),
                            Local(2014, 7, 5, 9, 12, 0));
    sample.folder.WriteFile(proyectos + "CLIENTES.APP", std::string(902'144, 'c'),
                            Local(2014, 6, 30, 17, 45, 0));
    sample.folder.WriteFile(proyectos + "notas.txt", "notas", Local(2014, 7, 1, 8, 5, 0));
    const auto files = platform::NewRealFileSystem();
    {
        const catalogue::OpenSet tables{&sample.catalogue.archivos(), &sample.catalogue.config(),
                                        &sample.catalogue.historial()};
        for (const char* name : {"VENTAS.APP", "VENTAS.DCT", "CLIENTES.APP", "notas.txt"}) {
            restore::AddWatchedFile(sample.catalogue,
                                    (sample.folder.path() / proyectos / name).string());
        }
        sample.catalogue.config().CON.TOPE = catalogue::kDefaultLimit;
        sample.catalogue.config().Add();
        // Earlier versions of the application, then today's state of every file.
        for (std::size_t day = 1; day <= 4; ++day) {
            sample.folder.WriteFile(proyectos + "CLIENTES.APP", std::string(900'000 + day * 512, 'c'),
                                    Local(2014, 6, static_cast<int>(day) * 6, 8 + static_cast<int>(day), 5 * static_cast<int>(day), 0));
            backup::RunBackupPass(sample.catalogue, *files, false);
        }
        sample.folder.WriteFile(proyectos + "CLIENTES.APP", std::string(902'144, 'c'),
                                Local(2014, 6, 30, 17, 45, 0));
        backup::RunBackupPass(sample.catalogue, *files, false);
    }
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
