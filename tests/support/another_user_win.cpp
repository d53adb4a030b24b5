// The other user on Windows: this very process, as the read-only attribute binds
// administrators too.
#include <windows.h>

#include "support/another_user.h"
#include "support/test_files.h"

namespace testing_support {

std::optional<std::string> AsAnotherUser(const std::function<std::string()>& body,
                                         std::string& why_not) {
    if (WritesReadOnlyFiles()) {
        why_not = "this process writes read-only files (wine run by root does)";
        return std::nullopt;
    }
    return body();
}

void OpenToEveryUser(const std::filesystem::path&) {}

void MakeReadOnly(const std::filesystem::path& file) {
    SetFileAttributesW(file.c_str(), GetFileAttributesW(file.c_str()) | FILE_ATTRIBUTE_READONLY);
}

}  // namespace testing_support
