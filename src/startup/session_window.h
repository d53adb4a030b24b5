// What a face of the window is given of the session.
#pragma once

#include "startup/session.h"
#include "ui/window_context.h"

namespace startup {

inline ui::WindowContext WindowContextOf(Session& session) {
    return {session.errors, session.ini.file(), session.catalogue, *session.files,
            session.working_folder};
}

}  // namespace startup
