// The files list: the watched files of ARCHIVOS in ARC:INDICE order (file name, letter case
// ignored), headed "Archivos Respaldados".
#pragma once

#include "catalogue/tables.h"
#include "ui/list_model.h"

namespace ui {

class FilesModel : public PagedListModel<restore::FilesListRow> {
public:
    explicit FilesModel(catalogue::Catalogue& catalogue, QObject* parent = nullptr);

protected:
    Cells CellsOf(int row) const override;
    restore::ListPage<restore::FilesListRow> Read(const std::optional<restore::ListCursor>& after,
                                                  std::size_t count) override;

private:
    catalogue::Catalogue& catalogue_;
};

}  // namespace ui
