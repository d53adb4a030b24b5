// The pointers and handles that window messages carry as numbers (an LPARAM, an LRESULT, a
// window's GetWindowLongPtr value), taken back as their sender made them.
#pragma once

#include <windows.h>

namespace ui::win32 {

template <typename Pointer>
Pointer FromMessageValue(LONG_PTR value) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the number is the pointer it was made from
    return reinterpret_cast<Pointer>(value);
}

}  // namespace ui::win32
