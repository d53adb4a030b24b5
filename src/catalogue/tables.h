// The four catalogue tables, each a table manager with its current-row buffer named after
// its field prefix (ARC, HIS, HIS2, CON) and its keys, and the catalogue that owns them from
// start-up to shutdown.
//
//   Table       File                              Keys
//   ARCHIVOS    .\backups\ARCHIVOS.TPS            INDICE (ARCHIVO; case ignored; empty left out)
//   HISTORIAL   .\backups\HISTORIAL_NUEVO.TPS     INDARCHIVO (ARCHIVO, DATE, TIME),
//                                                 INDDESTINO (DESTINO's version; others left out)
//   HISTORIAL2  .\backups\HISTORIAL.TPS           INDARCHIVO (ARCHIVO, VERSION), INDVERSION
//   config      .\backups\config.tps              none
#pragma once

#include <memory>

#include "catalogue/records.h"
#include "catalogue/table_manager.h"

namespace catalogue {

class Archivos : public TableManager {
public:
    Archivos(platform::ErrorManager& errors, ManagerSettings settings);
    ArchivosRecord ARC;
    static const KeyDef& INDICE;
    void Clear(ClearMode mode = ClearMode::kZero);

protected:
    std::vector<Value> BufferFields() const override;
    void LoadBuffer(const std::vector<Value>& fields) override;
};

class Historial : public TableManager {
public:
    Historial(platform::ErrorManager& errors, ManagerSettings settings);
    HistorialRecord HIS;
    static const KeyDef& INDARCHIVO;
    // The rows naming one version (HIS:DESTINO as FoldedVersion folds it); rows naming no
    // version file in the backup folder are left out.
    static const KeyDef& INDDESTINO;
    void Clear(ClearMode mode = ClearMode::kZero);

protected:
    std::vector<Value> BufferFields() const override;
    void LoadBuffer(const std::vector<Value>& fields) override;
};

class Historial2 : public TableManager {
public:
    Historial2(platform::ErrorManager& errors, ManagerSettings settings);
    Historial2Record HIS2;
    static const KeyDef& INDARCHIVO;
    static const KeyDef& INDVERSION;
    void Clear(ClearMode mode = ClearMode::kZero);

protected:
    std::vector<Value> BufferFields() const override;
    void LoadBuffer(const std::vector<Value>& fields) override;
};

class Config : public TableManager {
public:
    Config(platform::ErrorManager& errors, ManagerSettings settings);
    ConfigRecord CON;
    void Clear(ClearMode mode = ClearMode::kZero);
    // Field 1, TOPE, is valid from 1 to 50; otherwise "Range Error" when asked to show it.
    int CheckField(int field, bool show_message) override;

protected:
    std::vector<Value> BufferFields() const override;
    void LoadBuffer(const std::vector<Value>& fields) override;
};

inline constexpr std::uint8_t kLowestLimit = 1;
inline constexpr std::uint8_t kHighestLimit = 50;
inline constexpr std::uint8_t kDefaultLimit = 20;

// The table managers of the catalogue. Creating it opens no file. The managers are released
// in the order ARCHIVOS, HISTORIAL, config, HISTORIAL2, each closing its file if still open.
class Catalogue {
public:
    explicit Catalogue(platform::ErrorManager& errors, ManagerSettings settings = {});
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The error manager the table managers report through: a backup pass holds its notices
    // while it holds the backup folder, so that no message window keeps other programs out.
    platform::ErrorManager& errors() { return errors_; }
    Archivos& archivos() { return *archivos_; }
    Historial& historial() { return *historial_; }
    Config& config() { return *config_; }
    Historial2& historial2() { return *historial2_; }

private:
    platform::ErrorManager& errors_;
    std::unique_ptr<Archivos> archivos_;
    std::unique_ptr<Historial> historial_;
    std::unique_ptr<Config> config_;
    std::unique_ptr<Historial2> historial2_;
};

// Opens a set of tables (OpenTable, then MarkInUse, for each in turn) and closes each once
// when the set goes away: the open set of an operation that works outside the main window.
class OpenSet {
public:
    explicit OpenSet(std::initializer_list<TableManager*> tables);
    ~OpenSet();
    OpenSet(const OpenSet&) = delete;
    OpenSet& operator=(const OpenSet&) = delete;

private:
    std::vector<TableManager*> tables_;
};

}  // namespace catalogue
