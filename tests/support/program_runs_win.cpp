// Programs started with CreateProcessW, killed with TerminateProcess and waited for on their
// process handles.
#include <windows.h>

#include "platform/handle_win.h"
#include "platform/wide_win.h"
#include "support/program_runs.h"

namespace testing_support {
namespace {

using platform::internal::HandleNumber;
using platform::internal::HandleOf;
using platform::internal::Narrow;
using platform::internal::Widen;

// `word` as the C runtime's argument splitting gives it back whole: in double quotes when it
// is empty or holds a blank or a quote, a quote escaped with a backslash, and the backslashes
// before a quote (or the closing one) doubled.
std::wstring Quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

std::wstring WithBackslashes(std::wstring path) {
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

// "NAME=value" texts as CreateProcessW takes them: each ended by a null, then one more.
std::wstring EnvironmentBlock(const std::vector<std::string>& environment) {
    std::wstring block;
    for (const std::string& variable : environment) {
        block += Widen(variable);
        block += L'\0';
    }
    if (block.empty()) block += L'\0';
    return block + L'\0';
}

// A handle the started program inherits; INVALID_HANDLE_VALUE when the file cannot be opened.
HANDLE InheritedFile(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(Widen(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE InheritedCopy(HANDLE handle) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return INVALID_HANDLE_VALUE;
    }
    return copy;
}

void CloseIfOpen(HANDLE handle) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

}  // namespace

const char kNullDevice[] = "NUL";

std::vector<std::string> ThisEnvironment() {
    std::vector<std::string> variables;
    wchar_t* const block = GetEnvironmentStringsW();
    if (block == nullptr) return variables;
    for (const wchar_t* variable = block; *variable != L'\0';) {
        const std::wstring text(variable);
        variables.push_back(Narrow(text));
        variable += text.size() + 1;
    }
    FreeEnvironmentStringsW(block);
    return variables;
}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& stderr_path, const std::vector<std::string>& environment,
                       const RunOptions& options) {
    const std::wstring program_file = WithBackslashes(Widen(program));
    std::wstring command_line = Quoted(program_file);
    for (const std::string& argument : arguments) {
        command_line += L' ';
        command_line += options.arguments_as_typed ? Widen(argument) : Quoted(Widen(argument));
    }
    std::wstring block = EnvironmentBlock(environment);
    const HANDLE input = InheritedFile(kNullDevice, GENERIC_READ, OPEN_EXISTING);
    const HANDLE error = InheritedFile(stderr_path, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE output =
        options.standard_output.empty()
            ? InheritedCopy(GetStdHandle(STD_OUTPUT_HANDLE))
            : InheritedFile(options.standard_output, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION started{};
    if (input != INVALID_HANDLE_VALUE && error != INVALID_HANDLE_VALUE &&
        CreateProcessW(program_file.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &started)) {
        CloseHandle(started.hThread);
        process_ = HandleNumber(started.hProcess);
    }
    // The program has its own copies now; no program started later inherits these.
    CloseIfOpen(input);
    CloseIfOpen(error);
    CloseIfOpen(output);
}

ProgramRun::~ProgramRun() {
    if (!started()) return;
    if (!ended_) KillIfRunning();
    CloseHandle(HandleOf(process_));
}

bool ProgramRun::HasEnded() {
    if (!started()) return true;
    if (!ended_ && WaitForSingleObject(HandleOf(process_), 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(HandleOf(process_), &code);
        Ended(static_cast<int>(code));
    }
    return ended_;
}

bool ProgramRun::KillIfRunning() {
    if (HasEnded()) return false;
    // It may end by itself meanwhile: then the kill fails, and its own status stands.
    const bool killed = TerminateProcess(HandleOf(process_), 1) != 0;
    WaitForSingleObject(HandleOf(process_), INFINITE);
    if (!killed) return !HasEnded();
    Ended(-1);
    return true;
}

int ProgramRun::Wait() {
    if (started() && !ended_) {
        WaitForSingleObject(HandleOf(process_), INFINITE);
        HasEnded();
    }
    return exit_status_;
}

}  // namespace testing_support
