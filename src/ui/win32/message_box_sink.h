// The error manager's messages shown with MessageBoxW, owned by the window that is active so
// that it waits on top of it: a notice with a warning sign, a fatal message with an error
// sign, each with the system's own OK button; "|" in a text starts a new line.
#pragma once

#include "platform/error_manager.h"

namespace ui::win32 {

class MessageBoxSink : public platform::MessageSink {
public:
    void Show(platform::MessageLevel level, const std::string& title,
              const std::string& text) override;
};

}  // namespace ui::win32
