#include "titleRuns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gameRun.h"
#include "platform.h"
#include "wholeFile.h"
#ifndef __EMSCRIPTEN__
#include "childProcess.h"
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The memory a run may take: the simulation needs a few megabytes.
constexpr std::uint64_t runMemory = 512ull << 20;

const char* const reportHeading = "kivtools title run 1\n";

#ifdef __EMSCRIPTEN__
const char* const runsFolder = ".title-runs";

// A run's name in the folder: the FNV-1a hash of the .hex file's path.
std::string runName(const std::string& hexPath)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : hexPath) hash = (hash ^ c) * 1099511628211ull;
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}
#endif

}  // namespace

std::string reportOf(const TitleRun& run)
{
    std::string text = reportHeading;
    if (!run.shown) return text + "none " + run.why + "\n";
    char line[64];
    std::snprintf(line, sizeof line, "%s %llu\n", run.titleFound ? "title" : "screen", static_cast<unsigned long long>(run.screenCycle));
    text += line;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) text += run.screen[y * screenWidth + x] ? '#' : '.';
        text += '\n';
    }
    return text;
}

bool readReport(const std::string& text, TitleRun& run)
{
    std::string rest = text;
    // Windows' console layer may have written CR LF.
    for (std::size_t at; (at = rest.find("\r\n")) != std::string::npos;) rest.erase(at, 1);
    const std::string heading = reportHeading;
    if (rest.compare(0, heading.size(), heading) != 0) return false;
    rest.erase(0, heading.size());
    const std::size_t lineEnd = rest.find('\n');
    if (lineEnd == std::string::npos) return false;
    const std::string line = rest.substr(0, lineEnd);
    rest.erase(0, lineEnd + 1);
    run = TitleRun{};
    if (line.compare(0, 5, "none ") == 0) {
        run.why = line.substr(5);
        return !run.why.empty() && rest.empty();
    }
    char* end = nullptr;
    if (line.compare(0, 6, "title ") == 0) {
        run.titleFound = true;
        run.screenCycle = std::strtoull(line.c_str() + 6, &end, 10);
    } else if (line.compare(0, 7, "screen ") == 0) {
        run.screenCycle = std::strtoull(line.c_str() + 7, &end, 10);
    } else {
        return false;
    }
    if (end == nullptr || *end != '\0') return false;
    if (rest.size() != static_cast<std::size_t>((screenWidth + 1) * screenHeight)) return false;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x <= screenWidth; ++x) {
            const char c = rest[static_cast<std::size_t>(y * (screenWidth + 1) + x)];
            if (x == screenWidth ? c != '\n' : c != '#' && c != '.') return false;
            if (x < screenWidth) run.screen[y * screenWidth + x] = c == '#' ? 1 : 0;
        }
    }
    run.shown = true;
    return true;
}

int titleRunWorker(const std::string& hexPath)
{
#ifdef _WIN32
    // A fault ends the worker at once, with no dialog to wait on.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#endif
    std::string program, problem;
    if (!readWholeFile(hexPath.c_str(), program)) return 1;
    TitleRun run;
    std::vector<unsigned char> flash;
    if (!readProgram(program, flash, problem)) {
        run.why = "its program is larger than the chip's flash, so it cannot be run";
    } else {
        const RunOutcome outcome = runGame(flash, RunPlan{});
        if (!outcome.crash.empty()) {
            run.why = "its game crashed the chip";
        } else if (!outcome.anyPicture) {
            run.why = "its game showed only blank screens";
        } else {
            run.shown = true;
            run.screen = outcome.screen;
            run.titleFound = outcome.titleFound;
            run.screenCycle = outcome.screenCycle;
        }
    }
    const std::string report = reportOf(run);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

TitleRuns::TitleRuns(unsigned jobs, double seconds) : seconds_(seconds)
{
#ifndef __EMSCRIPTEN__
    char self[4096];
    executablePath(self, sizeof self);
    worker_ = self;
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([this] { work(); });
#else
    (void)jobs;
#endif
}

TitleRuns::~TitleRuns()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void TitleRuns::want(const std::string& hexPath)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (runs_.count(hexPath)) return;
    runs_[hexPath];
    queue_.push_back(hexPath);
    changed_.notify_all();
}

TitleRun TitleRuns::take(const std::string& hexPath)
{
#ifdef __EMSCRIPTEN__
    return runAlone(hexPath);
#else
    std::unique_lock<std::mutex> lock(mutex_);
    if (!runs_.count(hexPath)) {
        runs_[hexPath];
        queue_.push_front(hexPath);  // the one waited for goes first
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return runs_[hexPath].ended; });
    return runs_[hexPath].result;
#endif
}

void TitleRuns::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (closing_) return;  // what is still queued is no longer wanted
        const std::string hexPath = queue_.front();
        queue_.pop_front();
        if (runs_[hexPath].started) continue;
        runs_[hexPath].started = true;
        lock.unlock();
        TitleRun result = runAlone(hexPath);
        lock.lock();
        runs_[hexPath].result = std::move(result);
        runs_[hexPath].ended = true;
        changed_.notify_all();
    }
}

#ifdef __EMSCRIPTEN__
TitleRun TitleRuns::runAlone(const std::string& hexPath) const
{
    TitleRun run;
    std::string report;
    const std::string path = std::string(runsFolder) + "/" + runName(hexPath);
    if (readWholeFile(path.c_str(), report) && readReport(report, run)) return run;
    // Not made yet: the page makes it, then runs cardmake again.
    std::string wanted;
    readWholeFile((std::string(runsFolder) + "/wanted").c_str(), wanted);
    wanted += runName(hexPath) + "\t" + hexPath + "\n";
    if (std::FILE* file = openFile((std::string(runsFolder) + "/wanted").c_str(), "wb")) {
        std::fwrite(wanted.data(), 1, wanted.size(), file);
        std::fclose(file);
    }
    run.why = "its game's run is still to be made";
    return run;
}
#else
TitleRun TitleRuns::runAlone(const std::string& hexPath) const
{
    ChildLimits limits;
    limits.seconds = seconds_;
    limits.memoryBytes = runMemory;
    const ChildOutcome child = runChild({worker_, titleRunWorkerOption, hexPath}, limits);
    TitleRun run;
    char why[160];
    switch (child.end) {
    case ChildOutcome::End::exited:
        if (child.status == 0 && readReport(child.output, run)) return run;
        std::snprintf(why, sizeof why, "its game's run failed (status %d)", child.status);
        break;
    case ChildOutcome::End::crashed:
#ifdef _WIN32
        std::snprintf(why, sizeof why, "its game's run was ended by a fault (0x%08X)", static_cast<unsigned>(child.status));
#else
        std::snprintf(why, sizeof why, "its game's run was ended by a fault (signal %d)", child.status);
#endif
        break;
    case ChildOutcome::End::timedOut:
        std::snprintf(why, sizeof why, "its game's run took more than %g s and was stopped", seconds_);
        break;
    case ChildOutcome::End::notStarted:
        std::snprintf(why, sizeof why, "its game could not be run (cardmake could not start itself)");
        break;
    }
    run.why = why;
    return run;
}
#endif
