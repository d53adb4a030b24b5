// What the window's tests, of the logic and of its faces, stand on: a working folder with a
// real catalogue, INI file and file system (which passes every call on unless told to fail
// one), the window's context over them, and short ways to fill and read the tables.
#pragma once

#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "support/catalogue_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "ui/window_context.h"

namespace ui_testing {

// Holds one fixture's folder, error sink and tables together with an INI file and a file system,
// and hands the same objects to the window through one context. What a test writes with the
// helpers is therefore what the window reads, and a fault set on the file system reaches the
// window too. Each table helper opens just the table it needs for its own scope.
class WindowCatalogue {
public:
    WindowCatalogue()
        : ini_(fixture_.folder.path().string() + "/ARCAVEX.INI"),
          context_{fixture_.errors, ini_, fixture_.catalogue, faults_,
                   fixture_.folder.path().string()} {}

    testing_support::TempWorkingFolder& folder() { return fixture_.folder; }
    catalogue::Catalogue& catalogue() { return fixture_.catalogue; }
    platform::IniFile& ini() { return ini_; }
    const testing_support::RecordingSink& messages() const { return fixture_.sink; }
    ui::WindowContext& context() { return context_; }
    testing_support::FaultInjectingFileSystem& faults() { return faults_; }

    std::string CataloguePath(const std::string& relative) {
        return platform::UpperCase((folder().path() / relative).string());
    }
    bool Watch(const std::string& archivo, std::uint32_t size = 0,
               platform::DayNumber date = platform::kNoDate,
               platform::StoredTime time = platform::kEmptyTime) {
        // Declared before the table is used, so the set lasts until the Add has returned its
        // result.
        const catalogue::OpenSet tables{&catalogue().archivos()};
        catalogue::Archivos& archivos = catalogue().archivos();
        // Clearing first keeps values left by an earlier call or read out of the new row.
        archivos.Clear();
        archivos.ARC = {archivo, size, date, time};
        return archivos.Add().ok();
    }
    bool AddVersion(const std::string& archivo, const std::string& destino, std::uint32_t size,
                    platform::DayNumber date, platform::StoredTime time) {
        const catalogue::OpenSet tables{&catalogue().historial()};
        catalogue::Historial& historial = catalogue().historial();
        historial.Clear();
        historial.HIS = {archivo, destino, size, date, time};
        return historial.Add().ok();
    }
    std::vector<std::string> WatchedPaths() {
        const catalogue::OpenSet tables{&catalogue().archivos()};
        catalogue::Archivos& archivos = catalogue().archivos();
        std::vector<std::string> paths;
        // Set starts the read before the first row, and Next then loads each row into ARC. A
        // failed Next ends the loop as the end of the table does, so a read error shows up as a
        // shorter list.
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
    // Declaration order matters: the INI path is taken from this fixture's folder, and the context
    // is built last, over the members above it.
    testing_support::CatalogueFixture fixture_;
    platform::IniFile ini_;
    testing_support::FaultInjectingFileSystem faults_;
    ui::WindowContext context_;
};

}  // namespace ui_testing
