// A working folder with a catalogue whose tables ARCHIVOS, config and HISTORIAL are held open
// as the main window holds them, a real file system, and snapshots of the catalogue's rows so
// that a test can show what an operation changed and what it left alone.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/tables.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "support/catalogue_fixture.h"

namespace restore_testing {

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

struct VersionRow {
    std::string archivo;
    std::string destino;
    std::uint32_t size = 0;
    platform::DayNumber date = 0;
    platform::StoredTime time = 0;
    friend bool operator==(const VersionRow&, const VersionRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const VersionRow& row) {
        return out << "{\"" << row.archivo << "\", \"" << row.destino << "\", " << row.size
                   << ", " << row.date << ", " << row.time << "}";
    }
};

// Every row of a table in stored order.
inline std::vector<WatchedRow> ArchivosRows(catalogue::Archivos& archivos) {
    std::vector<WatchedRow> rows;
    archivos.Clear();
    archivos.Set();
    while (!archivos.Eof() && archivos.Next().ok()) {
        rows.push_back({archivos.ARC.ARCHIVO.str(), archivos.ARC.SIZE, archivos.ARC.DATE,
                        archivos.ARC.TIME});
    }
    return rows;
}

inline std::vector<VersionRow> HistorialRows(catalogue::Historial& historial) {
    std::vector<VersionRow> rows;
    historial.Clear();
    historial.Set();
    while (!historial.Eof() && historial.Next().ok()) {
        rows.push_back({historial.HIS.ARCHIVO.str(), historial.HIS.DESTINO.str(),
                        historial.HIS.SIZE, historial.HIS.DATE, historial.HIS.TIME});
    }
    return rows;
}

class UpkeepFixture {
public:
    UpkeepFixture()
        : window_tables_({&catalogue().archivos(), &catalogue().config(),
                          &catalogue().historial()}) {
        catalogue().config().CON.TOPE = catalogue::kDefaultLimit;
    }

    catalogue::Catalogue& catalogue() { return base_.catalogue; }
    catalogue::Archivos& archivos() { return catalogue().archivos(); }
    catalogue::Historial& historial() { return catalogue().historial(); }
    const testing_support::TempWorkingFolder& folder() const { return base_.folder; }
    platform::FileSystem& files() { return *files_; }
    const std::vector<testing_support::ShownMessage>& shown() const { return base_.sink.shown; }
    testing_support::CatalogueFixture& base() { return base_; }

    // The full path of a file below the working folder, upper-cased as the catalogue keeps it.
    std::string CataloguePath(const std::string& relative) const {
        return platform::UpperCase(folder().path().string() + "/" + relative);
    }

    void AddWatched(const WatchedRow& row) {
        archivos().Clear();
        archivos().ARC.ARCHIVO = row.archivo;
        archivos().ARC.SIZE = row.size;
        archivos().ARC.DATE = row.date;
        archivos().ARC.TIME = row.time;
        archivos().Add();
    }

    void AddVersion(const VersionRow& row) {
        historial().Clear();
        historial().HIS.ARCHIVO = row.archivo;
        historial().HIS.DESTINO = row.destino;
        historial().HIS.SIZE = row.size;
        historial().HIS.DATE = row.date;
        historial().HIS.TIME = row.time;
        historial().Add();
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
            if (platform::UpperCase(line).find(".TPS") == std::string::npos) kept += line;
            start = end;
        }
        return kept;
    }

private:
    testing_support::CatalogueFixture base_;
    catalogue::OpenSet window_tables_;
    std::unique_ptr<platform::FileSystem> files_ = platform::NewRealFileSystem();
};

}  // namespace restore_testing
