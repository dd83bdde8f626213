/*
 * Starts a program suspended with a quoted command line, puts it in a job that carries its limits,
 * then lets it run. The parent alternates between emptying the output pipe and a short wait on the
 * process, and after the end reads the exit code to choose the outcome. The starting mutex is
 * shared by concurrent calls and covers the creation of the process. Failures before the process
 * exists return the default notStarted.
 */
#include "childProcess.h"

#include <windows.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "utf16.h"

namespace {

// One argument as the C runtime's parser reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3, which reads back as one backslash
        // and a literal quote; one before a letter stays one.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // Trailing backslashes stand before the closing quote, so they are doubled: otherwise the last
    // would escape it and the argument would run on into the next.
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

// Handles are made inheritable only while one child is made, so that no
// child holds another's pipe open.
std::mutex starting;

}  // namespace

ChildOutcome runChild(const std::vector<std::string>& arguments, const ChildLimits& limits)
{
    ChildOutcome outcome;
    if (arguments.empty()) return outcome;
    std::wstring commandLine;
    for (const std::string& argument : arguments) commandLine += (commandLine.empty() ? L"" : L" ") + quoted(wideFromUtf8(argument.c_str()));
    const std::wstring program = wideFromUtf8(arguments[0].c_str());

    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16)) return outcome;
    HANDLE devNull = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);

    // The job holds the child to its memory, and ends it with the job.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
        // Closing the last job handle also ends processes the child started that are still in the
        // job. The exception flag makes an unhandled exception end the child without an error
        // dialog that would hold it.
        limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                                 JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        limit.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit);
    }

    PROCESS_INFORMATION process{};
    BOOL started;
    {
        std::lock_guard<std::mutex> lock(starting);
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        if (devNull != INVALID_HANDLE_VALUE) SetHandleInformation(devNull, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = nullptr;
        startup.StartupInfo.hStdOutput = writeEnd;
        startup.StartupInfo.hStdError = devNull != INVALID_HANDLE_VALUE ? devNull : nullptr;
        // The child inherits these two handles and no other the program
        // has open.
        HANDLE inherited[2] = {writeEnd, devNull};
        const DWORD count = devNull != INVALID_HANDLE_VALUE ? 2 : 1;
        SIZE_T listSize = 0;
        // This first call is expected to fail: it only reports the bytes the list needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
        std::vector<unsigned char> list(listSize);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
        // Suspended, so that no code of the child runs before it is put in the job.
        DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
        if (listSize > 0 && InitializeProcThreadAttributeList(attributes, 1, 0, &listSize)) {
            if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                          count * sizeof(HANDLE), nullptr, nullptr)) {
                startup.lpAttributeList = attributes;
                flags |= EXTENDED_STARTUPINFO_PRESENT;
            }
        }
        // CreateProcessW may write to the command line, hence a mutable buffer; inheritance must
        // be on for the handle list to work.
        started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                 &startup.StartupInfo, &process);
        if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(attributes);
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    }
    CloseHandle(writeEnd);
    if (devNull != INVALID_HANDLE_VALUE) CloseHandle(devNull);
    if (!started) {
        CloseHandle(readEnd);
        if (job != nullptr) CloseHandle(job);
        return outcome;
    }
    if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    // What it writes is read as it comes, so that it never waits on a full
    // pipe, until it ends or its time is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
    bool timedOut = false;
    auto drain = [&] {
        DWORD waiting = 0;
        // Peeking first keeps ReadFile from blocking on an empty pipe, which would stop the
        // deadline checks.
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(readEnd, buffer, waiting < sizeof buffer ? waiting : sizeof buffer, &got, nullptr) || got == 0) break;
            outcome.output.append(buffer, got);
        }
    };
    for (;;) {
        drain();
        // The 10 ms wait paces the loop, and stands before the deadline check so that a child
        // already ended is not counted as timed out.
        if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            TerminateProcess(process.hProcess, 1);
            // TerminateProcess only starts the ending; the last drain and the exit code need it
            // finished.
            WaitForSingleObject(process.hProcess, INFINITE);
            break;
        }
    }
    // Takes what was written between the last drain and the end.
    drain();
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);
    if (job != nullptr) CloseHandle(job);
    // Checked first, as the code 1 given to TerminateProcess would pass for an ordinary exit.
    if (timedOut) {
        outcome.end = ChildOutcome::End::timedOut;
    } else if (code >= 0xC0000000u || code == 3) {
        // An exception the child did not handle (0xC0000005 and the like),
        // or the C runtime's abort().
        outcome.end = ChildOutcome::End::crashed;
        // The cast keeps the bits, so 0xC0000005 is stored as -1073741819.
        outcome.status = static_cast<int>(code);
    } else {
        outcome.end = ChildOutcome::End::exited;
        outcome.status = static_cast<int>(code);
    }
    return outcome;
}
