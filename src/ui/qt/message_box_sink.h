// The error manager's messages shown as message boxes with a button "OK", on top of the
// window that is active; "|" in a text starts a new line.
#pragma once

#include "platform/error_manager.h"

namespace ui {

class MessageBoxSink : public platform::MessageSink {
public:
    void Show(platform::MessageLevel level, const std::string& title,
              const std::string& text) override;
};

}  // namespace ui
