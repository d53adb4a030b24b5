// A catalogue in a temporary working folder with the real file system, and compact ways to
// watch files, add history rows and read back what an operation left: the rows of ARCHIVOS
// and HISTORIAL, the files in the backup folder and the files beside the catalogue. Rows hold
// their times as the tables store them, so that a test sees the very bytes an operation wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "catalogue/tables.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "support/catalogue_fixture.h"

namespace testing_support {

struct WatchedRow {
    std::string archivo;
    std::uint32_t size = 0;
    platform::DayNumber date = 0;
    platform::StoredTime time = 0;
    friend bool operator==(const WatchedRow&, const WatchedRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const WatchedRow& row) {
        return out << "{\"" << row.archivo << "\", " << row.size << ", " << row.date << ", "
                   << row.time << "}";
    }
};

struct HistoryRow {
    std::string archivo;
    std::string destino;
    std::uint32_t size = 0;
    platform::DayNumber date = 0;
    platform::StoredTime time = 0;
    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const HistoryRow& row) {
        return out << "{\"" << row.archivo << "\", \"" << row.destino << "\", " << row.size << ", "
                   << row.date << ", " << row.time << "}";
    }
};

// The stored time of a local moment's time of day.
inline platform::StoredTime Stored(const platform::LocalStamp& stamp) {
    return platform::PackTime(stamp.time);
}

// A directory entry for a file of `size` bytes modified at a local date and time.
inline platform::DirectoryEntry Entry(std::uint32_t size, platform::LocalStamp modified) {
    return {size, modified.date, modified.time};
}

// A watched file's state at its last copy, for Watch: its size and modification time.
inline WatchedRow LastCopy(std::uint32_t size, platform::LocalStamp modified) {
    return {{}, size, modified.date, Stored(modified)};
}

// Every row of `table` in stored order, each as `row_of` reads the record buffer.
template <typename Table, typename RowOf>
std::vector<std::invoke_result_t<RowOf, const Table&>> RowsOf(Table& table, RowOf row_of) {
    const catalogue::OpenSet tables{&table};
    std::vector<std::invoke_result_t<RowOf, const Table&>> rows;
    table.Clear();
    EXPECT_TRUE(table.Set().ok());
    while (!table.Eof()) {
        if (!table.Next().ok()) {
            ADD_FAILURE() << "cannot read " << table.ErrorText();
            break;
        }
        rows.push_back(row_of(table));
    }
    return rows;
}

struct WorkingCatalogueSetup {
    bool backup_folder = true;  // an empty "backups" folder in the working folder
    bool window_open = false;   // the tables held open as the main window holds them
    catalogue::ManagerSettings settings = {};
};

class WorkingCatalogue {
public:
    explicit WorkingCatalogue(WorkingCatalogueSetup setup = {})
        : fixture_(setup.backup_folder, setup.settings) {
        if (setup.window_open) HoldOpenAsMainWindow();
    }

    catalogue::Catalogue& catalogue() { return fixture_.catalogue; }
    catalogue::Archivos& archivos() { return catalogue().archivos(); }
    catalogue::Historial& historial() { return catalogue().historial(); }
    const TempWorkingFolder& folder() const { return fixture_.folder; }
    const RecordingSink& messages() const { return fixture_.sink; }
    platform::FileSystem& files() { return *files_; }
    CatalogueFixture& base() { return fixture_; }

    // Holds ARCHIVOS, config and HISTORIAL open as the main window does, with the default
    // limit in config's buffer as the window has it before it loads the settings row.
    void HoldOpenAsMainWindow() {
        main_window_ =
            std::make_unique<catalogue::OpenSet>(std::initializer_list<catalogue::TableManager*>{
                &archivos(), &catalogue().config(), &historial()});
        catalogue().config().CON.TOPE = catalogue::kDefaultLimit;
    }

    // The same, then stores `limit` as the settings row, which the window loads.
    void OpenAsMainWindow(std::uint8_t limit) {
        HoldOpenAsMainWindow();
        StoreLimit(limit);
    }

    // Writes `limit` as the only settings row and keeps it in config's buffer.
    void StoreLimit(std::uint8_t limit) {
        const catalogue::OpenSet tables{&catalogue().config()};
        catalogue::Config& config = catalogue().config();
        config.Set();
        if (config.Eof()) {
            config.Clear();
            config.CON.TOPE = limit;
            ASSERT_TRUE(config.Add().ok());
        } else {
            ASSERT_TRUE(config.Next().ok());
            config.CON.TOPE = limit;
            ASSERT_TRUE(config.Put().ok());
        }
    }

    // The catalogue path of a file below the working folder: its full path, upper-cased, as
    // the dialogs that add watched files store it.
    std::string CataloguePath(const std::string& relative) const {
        return platform::UpperCase(Utf8Of(folder().path() / PathOfUtf8(relative)));
    }

    void Watch(const WatchedRow& row) {
        const catalogue::OpenSet tables{&archivos()};
        archivos().Clear();
        archivos().ARC.ARCHIVO = row.archivo;
        archivos().ARC.SIZE = row.size;
        archivos().ARC.DATE = row.date;
        archivos().ARC.TIME = row.time;
        ASSERT_TRUE(archivos().Add().ok());
    }

    // A watched file as it was at its last copy; all zero: never copied yet.
    void Watch(const std::string& archivo, const WatchedRow& last_copy = {}) {
        Watch({archivo, last_copy.size, last_copy.date, last_copy.time});
    }

    void AddHistoryRow(const HistoryRow& row) {
        const catalogue::OpenSet tables{&historial()};
        historial().Clear();
        historial().HIS.ARCHIVO = row.archivo;
        historial().HIS.DESTINO = row.destino;
        historial().HIS.SIZE = row.size;
        historial().HIS.DATE = row.date;
        historial().HIS.TIME = row.time;
        ASSERT_TRUE(historial().Add().ok());
    }

    // In stored order.
    std::vector<WatchedRow> Watched() {
        return RowsOf(archivos(), [](const catalogue::Archivos& table) {
            return WatchedRow{table.ARC.ARCHIVO.str(), table.ARC.SIZE, table.ARC.DATE,
                              table.ARC.TIME};
        });
    }

    // In stored order.
    std::vector<HistoryRow> History() {
        return RowsOf(historial(), [](const catalogue::Historial& table) {
            return HistoryRow{table.HIS.ARCHIVO.str(), table.HIS.DESTINO.str(), table.HIS.SIZE,
                              table.HIS.DATE, table.HIS.TIME};
        });
    }

    std::vector<std::string> HistoryDestinos() {
        std::vector<std::string> destinos;
        for (const HistoryRow& row : History()) destinos.push_back(row.destino);
        return destinos;
    }

    // Every entry of the backup folder but the catalogue's own files, as "name (size)" lines,
    // sorted; temporaries (names starting with ".") and an operation's journal left behind are
    // listed too, so a torn copy or an unfinished operation shows.
    std::string BackupFolder() const {
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::directory_iterator(folder().path() / "backups")) {
            const std::string name = entry.path().filename().string();
            if (IsCatalogueFile(name)) continue;
            // A journal's size depends on the temporary folder's path.
            if (name == ".arcavex.journal") {
                lines.push_back(name);
                continue;
            }
            lines.push_back(name + (entry.is_regular_file()
                                        ? " (" + std::to_string(entry.file_size()) + ")"
                                        : " (folder)"));
        }
        std::sort(lines.begin(), lines.end());
        std::string listing;
        for (const std::string& line : lines) listing += line + "\n";
        return listing;
    }

    // Every file below the working folder but the catalogue's own (whose journal files come
    // and go with its connections), as TempWorkingFolder::Tree lists them.
    std::string FilesBesideCatalogue(std::initializer_list<std::string_view> skip = {}) const {
        std::string kept;
        const std::string tree = folder().Tree(skip);
        std::size_t start = 0;
        while (start < tree.size()) {
            const std::size_t end = tree.find('\n', start) + 1;
            const std::string line = tree.substr(start, end - start);
            if (!IsCatalogueFile(line)) kept += line;
            start = end;
        }
        return kept;
    }

private:
    // The catalogue's tables and their journals all carry ".TPS" in their names; the lock of
    // the operations on the backup folder is the folder's own as well.
    static bool IsCatalogueFile(const std::string& name) {
        return platform::UpperCase(name).find(".TPS") != std::string::npos ||
               name.find(".arcavex.lock") != std::string::npos;
    }

    CatalogueFixture fixture_;
    std::unique_ptr<platform::FileSystem> files_ = platform::NewRealFileSystem();
    std::unique_ptr<catalogue::OpenSet> main_window_;
};

// The same as a GoogleTest fixture, for TEST_F and TEST_P.
class WorkingCatalogueTest : public ::testing::Test, public WorkingCatalogue {
protected:
    explicit WorkingCatalogueTest(WorkingCatalogueSetup setup = {}) : WorkingCatalogue(setup) {}
};

}  // namespace testing_support
