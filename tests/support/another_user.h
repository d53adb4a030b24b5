// Runs a piece of a test as a user who may write only what every user may, to show what a file
// read-only for the user running arcavex does: on POSIX in a child process that drops root's
// rights for those of "nobody" (a user that is not root runs it in a child as itself); on
// Windows, where the read-only attribute binds every user, in this process.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace testing_support {

// What `body` returned, run as described above; none when it could not be run so, with the
// reason in `why_not`. `body` reports what it saw as text: a child's assertions would not
// reach the test.
std::optional<std::string> AsAnotherUser(const std::function<std::string()>& body,
                                         std::string& why_not);

// Makes the folder `folder` and everything below it readable and writable by every user, so
// that another user can work there; the test then takes away what it means to.
void OpenToEveryUser(const std::filesystem::path& folder);

// Makes the file read-only for every user (on Windows, the read-only attribute).
void MakeReadOnly(const std::filesystem::path& file);

}  // namespace testing_support
