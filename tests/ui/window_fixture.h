// A working folder with a real catalogue, INI file and file system, the main window opened on
// them as the program opens it, and ways to answer the window's modal dialogs for real: the
// answer is given from the dialog's own event loop, by clicking its buttons.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "support/catalogue_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "ui/list_view.h"
#include "ui/main_window.h"

namespace ui_testing {

class WindowFixture {
public:
    WindowFixture()
        : ini_(fixture_.folder.path().string() + "/ARCAVEX.INI"),
          context_{fixture_.errors, ini_, fixture_.catalogue, faults_,
                   fixture_.folder.path().string()} {}
    ~WindowFixture() { CloseWindow(); }

    testing_support::TempWorkingFolder& folder() { return fixture_.folder; }
    catalogue::Catalogue& catalogue() { return fixture_.catalogue; }
    platform::IniFile& ini() { return ini_; }
    const testing_support::RecordingSink& messages() const { return fixture_.sink; }
    ui::WindowContext& context() { return context_; }
    // The window's file system, which passes every call on unless told to fail one.
    testing_support::FaultInjectingFileSystem& faults() { return faults_; }

    ui::MainWindow& OpenWindow() {
        window_ = std::make_unique<ui::MainWindow>(context_);
        window_->show();
        return *window_;
    }
    void CloseWindow() {
        if (window_) window_->close();
        window_.reset();
    }
    ui::MainWindow& window() { return *window_; }

    template <typename Widget = QWidget>
    Widget* Find(const char* name) {
        return window_->findChild<Widget*>(QString::fromUtf8(name));
    }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    ui::ListView* FilesList() { return Find<ui::ListView>("LIST"); }
    ui::ListView* HistoryList() { return Find<ui::ListView>("LIST_2"); }

    // The displayed texts of a list, one line per row, cells joined by "|".
    static QStringList Rows(const QAbstractItemView* view) {
        QStringList rows;
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells << model->index(row, column).data().toString();
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Runs `answer` on the next modal dialog once it is open (from inside its own loop).
    // `seen` tells afterwards whether one opened.
    void AnswerNextDialog(const std::function<void(QWidget*)>& answer) {
        answered_ = false;
        auto* poll = new QTimer(window_.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, answer] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || !dialog->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            answered_ = true;
            answer(dialog);
        });
        poll->start();
    }
    bool answered() const { return answered_; }

    // Presses one of a confirmation's buttons: "BUTTON2" is yes, "BUTTON1" "No-Cancelar".
    void ConfirmNext(const char* button) {
        AnswerNextDialog([button](QWidget* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromUtf8(button)),
                              Qt::LeftButton);
        });
    }

    // --- the catalogue ---
    std::string CataloguePath(const std::string& relative) {
        return platform::UpperCase((folder().path() / relative).string());
    }
    void Watch(const std::string& archivo, std::uint32_t size = 0,
               platform::DayNumber date = platform::kNoDate,
               platform::StoredTime time = platform::kEmptyTime) {
        const catalogue::OpenSet tables{&catalogue().archivos()};
        catalogue::Archivos& archivos = catalogue().archivos();
        archivos.Clear();
        archivos.ARC = {archivo, size, date, time};
        QVERIFY(archivos.Add().ok());
    }
    void AddVersion(const std::string& archivo, const std::string& destino, std::uint32_t size,
                    platform::DayNumber date, platform::StoredTime time) {
        const catalogue::OpenSet tables{&catalogue().historial()};
        catalogue::Historial& historial = catalogue().historial();
        historial.Clear();
        historial.HIS = {archivo, destino, size, date, time};
        QVERIFY(historial.Add().ok());
    }
    std::vector<std::string> WatchedPaths() {
        const catalogue::OpenSet tables{&catalogue().archivos()};
        catalogue::Archivos& archivos = catalogue().archivos();
        std::vector<std::string> paths;
        archivos.Set();
        while (!archivos.Eof() && archivos.Next().ok()) paths.push_back(archivos.ARC.ARCHIVO.str());
        return paths;
    }
    int HistoryRows() {
        const catalogue::OpenSet tables{&catalogue().historial()};
        return static_cast<int>(catalogue().historial().Records());
    }
    std::vector<int> StoredLimits() {
        const catalogue::OpenSet tables{&catalogue().config()};
        catalogue::Config& config = catalogue().config();
        std::vector<int> limits;
        config.Set();
        while (!config.Eof() && config.Next().ok()) limits.push_back(config.CON.TOPE);
        return limits;
    }

private:
    testing_support::CatalogueFixture fixture_;
    platform::IniFile ini_;
    testing_support::FaultInjectingFileSystem faults_;
    ui::WindowContext context_;
    std::unique_ptr<ui::MainWindow> window_;
    bool answered_ = false;
};

}  // namespace ui_testing
