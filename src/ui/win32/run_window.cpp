#include "ui/win32/run_window.h"

#include <cstdio>

#include "ui/no_display.h"
#include "ui/win32/main_dialog.h"
#include "ui/win32/message_box_sink.h"

namespace ui::win32 {

int RunWindow(WindowContext& context) {
    MessageBoxSink message_boxes;
    platform::MessageSink& without_window = context.errors.sink();
    // Message boxes from the start: the logic opens the tables as the dialog is made, and what
    // that tells (a damaged key, a file that can only be read, a fatal error) would otherwise
    // go to a standard error that nobody sees in a program with a window. Without a display no
    // dialog is made, and nothing is told before the line that says so.
    context.errors.SetSink(message_boxes);
    {
        MainDialog window(context);
        if (window.hwnd() == nullptr) {
            context.errors.SetSink(without_window);
            std::fputs(kNoDisplayLine, stderr);
            return kNoDisplayStatus;
        }
        window.Open();
        MSG message;
        while (!window.ended() && GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (window.TakeMessage(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Messages of the shutdown come after the last window.
    context.errors.SetSink(without_window);
    return 0;
}

}  // namespace ui::win32
