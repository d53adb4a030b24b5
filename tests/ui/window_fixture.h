// The window's catalogue (window_catalogue.h), the Qt main window opened on it as the program
// opens it, and ways to answer the window's modal dialogs for real: the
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

#include "ui/qt/list_view.h"
#include "ui/qt/main_window.h"
#include "window_catalogue.h"

namespace ui_testing {

class WindowFixture : public WindowCatalogue {
public:
    ~WindowFixture() { CloseWindow(); }

    ui::MainWindow& OpenWindow() {
        window_ = std::make_unique<ui::MainWindow>(context());
        window_->show();
        return *window_;
    }
    void CloseWindow() {
        if (window_) window_->close();
        window_.reset();
    }
    ui::MainWindow& window() { return *window_; }

    // The catalogue's rows, each add checked.
    void Watch(const std::string& archivo, std::uint32_t size = 0,
               platform::DayNumber date = platform::kNoDate,
               platform::StoredTime time = platform::kEmptyTime) {
        QVERIFY(WindowCatalogue::Watch(archivo, size, date, time));
    }
    void AddVersion(const std::string& archivo, const std::string& destino, std::uint32_t size,
                    platform::DayNumber date, platform::StoredTime time) {
        QVERIFY(WindowCatalogue::AddVersion(archivo, destino, size, date, time));
    }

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

private:
    std::unique_ptr<ui::MainWindow> window_;
    bool answered_ = false;
};

}  // namespace ui_testing
