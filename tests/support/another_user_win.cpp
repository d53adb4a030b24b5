// The other user on Windows: this very process, as the read-only attribute binds
// administrators too.
#include <windows.h>

#include "support/another_user.h"

namespace testing_support {

std::optional<std::string> AsAnotherUser(const std::function<std::string()>& body,
                                         std::string&) {
    return body();
}

void OpenToEveryUser(const std::filesystem::path&) {}

void MakeReadOnly(const std::filesystem::path& file) {
    SetFileAttributesW(file.c_str(), GetFileAttributesW(file.c_str()) | FILE_ATTRIBUTE_READONLY);
}

}  // namespace testing_support
