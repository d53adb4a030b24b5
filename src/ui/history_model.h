// The history list: the stored versions of the file selected in the files list, the
// HISTORIAL rows whose HIS:ARCHIVO equals FILTRO_ARCHIVO, in HIS:INDARCHIVO order (oldest
// first), headed "Historial de Versiones". Only that file's rows are read, through the key.
#pragma once

#include <string>

#include "catalogue/tables.h"
#include "ui/list_model.h"

namespace ui {

class HistoryModel : public PagedListModel<restore::HistoryListRow> {
public:
    explicit HistoryModel(catalogue::Catalogue& catalogue, QObject* parent = nullptr);

    // FILTRO_ARCHIVO: the upper-cased name of the selected watched file; empty shows nothing.
    // Takes effect at the next Reload.
    void SetFilter(std::string filtro_archivo) { filtro_archivo_ = std::move(filtro_archivo); }

protected:
    Cells CellsOf(int row) const override;
    restore::ListPage<restore::HistoryListRow> Read(const std::optional<restore::ListCursor>& after,
                                                    std::size_t count) override;

private:
    catalogue::Catalogue& catalogue_;
    std::string filtro_archivo_;
};

}  // namespace ui
