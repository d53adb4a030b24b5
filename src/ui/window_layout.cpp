#include "ui/window_layout.h"

#include <algorithm>
#include <cassert>

#include "ui/dialog_units.h"

namespace ui {

const ControlLayout& LayoutOf(Control control) {
    const auto number = static_cast<std::size_t>(control);
    assert(number >= 1 && number <= kMainControls.size());
    return kMainControls[number - 1];
}

std::array<int, kColumns> FitColumns(int visible_width, const DialogUnits& units) {
    std::array<int, kColumns> widths{};
    int fixed = 0;
    for (std::size_t column = 1; column < kColumns; ++column) {
        widths[column] = units.ToPixelsX(kColumnFormats[column].width);
        fixed += widths[column];
    }
    // The path is cut before any other column is: its cells show where they are cut, a size,
    // date or time cut short would read as another value.
    widths[0] = std::max(visible_width - fixed, 0);
    return widths;
}

}  // namespace ui
