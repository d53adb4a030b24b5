// A catalogue in a temporary working folder, with an error manager whose messages are
// recorded instead of shown and whose fatal messages are recorded instead of ending the
// test program (the catalogue copes with a fatal message that returns).
#pragma once

#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "support/temp_working_folder.h"

namespace testing_support {

struct ShownMessage {
    platform::MessageLevel level;
    std::string title;
    std::string text;
};

class RecordingSink : public platform::MessageSink {
public:
    void Show(platform::MessageLevel level, const std::string& title,
              const std::string& text) override {
        shown.push_back({level, title, text});
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const ShownMessage& message : shown) titles.push_back(message.title);
        return titles;
    }
    std::vector<ShownMessage> shown;
};

// The working folder holds an empty "backups" folder unless told otherwise.
class CatalogueFixture {
public:
    explicit CatalogueFixture(bool make_backup_folder = true,
                              catalogue::ManagerSettings settings = {})
        : errors(sink, "ABCError.Log", [this](int status) { exit_statuses.push_back(status); }),
          catalogue(((make_backup_folder ? folder.MakeFolder("backups") : void()), errors),
                    settings) {}

    TempWorkingFolder folder;
    RecordingSink sink;
    std::vector<int> exit_statuses;  // one entry per fatal message
    platform::ErrorManager errors;
    catalogue::Catalogue catalogue;
};

}  // namespace testing_support
