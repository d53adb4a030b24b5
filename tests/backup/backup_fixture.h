// A catalogue in a temporary working folder with the real file system, and compact ways to
// watch files, add history rows and read back what a pass left: the rows of ARCHIVOS and
// HISTORIAL and the files in the backup folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "support/catalogue_fixture.h"

namespace backup_testing {

struct WatchedRow {
    std::string archivo;
    std::uint32_t size = 0;
    platform::DayNumber date = 0;
    platform::ClockTime time = 0;  // unpacked
    friend bool operator==(const WatchedRow&, const WatchedRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const WatchedRow& row) {
        return out << "{" << row.archivo << ", " << row.size << ", " << row.date << ", " << row.time
                   << "}";
    }
};

struct HistoryRow {
    std::string archivo;
    std::string destino;
    std::uint32_t size = 0;
    platform::DayNumber date = 0;
    platform::ClockTime time = 0;  // unpacked
    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const HistoryRow& row) {
        return out << "{" << row.archivo << ", " << row.destino << ", " << row.size << ", "
                   << row.date << ", " << row.time << "}";
    }
};

class BackupFixture : public ::testing::Test {
protected:
    explicit BackupFixture(bool make_backup_folder = true,
                           catalogue::ManagerSettings settings = {})
        : fixture_(make_backup_folder, settings) {}

    catalogue::Catalogue& catalogue() { return fixture_.catalogue; }
    const testing_support::TempWorkingFolder& folder() const { return fixture_.folder; }
    const testing_support::RecordingSink& messages() const { return fixture_.sink; }
    platform::FileSystem& file_system() { return *file_system_; }

    // Opens ARCHIVOS, HISTORIAL and config as the main window does and loads the settings row,
    // which holds `limit`.
    void OpenAsMainWindow(std::uint8_t limit) {
        main_window_ =
            std::make_unique<catalogue::OpenSet>(std::initializer_list<catalogue::TableManager*>{
                &catalogue().archivos(), &catalogue().config(), &catalogue().historial()});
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
        return platform::UpperCase((folder().path() / relative).string());
    }

    void Watch(const std::string& archivo, const WatchedRow& last_copy = {}) {
        const catalogue::OpenSet tables{&catalogue().archivos()};
        catalogue::Archivos& archivos = catalogue().archivos();
        archivos.Clear();
        archivos.ARC.ARCHIVO = archivo;
        archivos.ARC.SIZE = last_copy.size;
        archivos.ARC.DATE = last_copy.date;
        archivos.ARC.TIME = platform::PackTime(last_copy.time);
        ASSERT_TRUE(archivos.Add().ok());
    }

    void AddHistoryRow(const HistoryRow& row) {
        const catalogue::OpenSet tables{&catalogue().historial()};
        catalogue::Historial& historial = catalogue().historial();
        historial.Clear();
        historial.HIS.ARCHIVO = row.archivo;
        historial.HIS.DESTINO = row.destino;
        historial.HIS.SIZE = row.size;
        historial.HIS.DATE = row.date;
        historial.HIS.TIME = platform::PackTime(row.time);
        ASSERT_TRUE(historial.Add().ok());
    }

    std::vector<WatchedRow> Watched() {
        const catalogue::OpenSet tables{&catalogue().archivos()};
        catalogue::Archivos& archivos = catalogue().archivos();
        std::vector<WatchedRow> rows;
        EXPECT_TRUE(archivos.Set().ok());
        while (!archivos.Eof()) {
            EXPECT_TRUE(archivos.Next().ok());
            rows.push_back({archivos.ARC.ARCHIVO.str(), archivos.ARC.SIZE, archivos.ARC.DATE,
                            platform::UnpackTime(archivos.ARC.TIME)});
        }
        return rows;
    }

    // In stored order.
    std::vector<HistoryRow> History() {
        const catalogue::OpenSet tables{&catalogue().historial()};
        catalogue::Historial& historial = catalogue().historial();
        std::vector<HistoryRow> rows;
        EXPECT_TRUE(historial.Set().ok());
        while (!historial.Eof()) {
            EXPECT_TRUE(historial.Next().ok());
            rows.push_back({historial.HIS.ARCHIVO.str(), historial.HIS.DESTINO.str(),
                            historial.HIS.SIZE, historial.HIS.DATE,
                            platform::UnpackTime(historial.HIS.TIME)});
        }
        return rows;
    }

    std::vector<std::string> HistoryDestinos() {
        std::vector<std::string> destinos;
        for (const HistoryRow& row : History()) destinos.push_back(row.destino);
        return destinos;
    }

    // Every entry of the backup folder but the catalogue's own files, as "name (size)" lines,
    // sorted; temporaries (names starting with ".") are listed too, so a torn copy shows.
    std::string BackupFolder() const {
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::directory_iterator(folder().path() / "backups")) {
            const std::string name = entry.path().filename().string();
            if (platform::UpperCase(name).find(".TPS") != std::string::npos) continue;
            lines.push_back(name + (entry.is_regular_file()
                                        ? " (" + std::to_string(entry.file_size()) + ")"
                                        : " (folder)"));
        }
        std::sort(lines.begin(), lines.end());
        std::string listing;
        for (const std::string& line : lines) listing += line + "\n";
        return listing;
    }

    testing_support::CatalogueFixture fixture_;
    std::unique_ptr<platform::FileSystem> file_system_ = platform::NewRealFileSystem();
    std::unique_ptr<catalogue::OpenSet> main_window_;
};

// A directory entry for a file of `size` bytes modified at a local date and time.
inline platform::DirectoryEntry Entry(std::uint32_t size, platform::LocalStamp modified) {
    return {size, modified.date, modified.time};
}

// The watched-file row of a file as it was at its last copy.
inline WatchedRow LastCopy(std::uint32_t size, platform::LocalStamp modified) {
    return {{}, size, modified.date, modified.time};
}

}  // namespace backup_testing
