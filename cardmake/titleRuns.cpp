/*
 * Runs each game in a process of its own, so that a crash or a hang there costs one result and not
 * the whole program. want queues a run, a thread in work picks it up, and runAlone starts this
 * same program again as a worker; titleRunWorker there prints a report, which readReport turns
 * back into the TitleRun that take hands over. Under Emscripten there are no threads or children:
 * take reads reports the page has made, and the destructor writes down those still to be made. The
 * queue, the runs and the counts are shared under mutex_, and changed_ wakes both workers and
 * takers.
 */
#include "titleRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "coverChoice.h"
#include "gameRun.h"
#include "platform.h"
#include "wholeFile.h"
#ifndef __EMSCRIPTEN__
#include "childProcess.h"
#endif
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The memory a run may take: the simulation needs a few megabytes.
constexpr std::uint64_t runMemory = 512ull << 20;

// readReport refuses a text that does not begin with this, so reportOf and readReport must stay in
// step with it.
const char* const reportHeading = "kivtools title run 1\n";

#ifdef __EMSCRIPTEN__
const char* const runsFolder = ".title-runs";

// A run's name in the folder: the FNV-1a hash of its key (the .hex file's
// path, and the screens it presses past).
std::string runName(const std::string& key)
{
    // The name depends on nothing but the key, so a later round finds the report made for an
    // earlier one.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}
#endif

}  // namespace

// The high half of a byte comes first, so 0xA5 becomes "a5". The digits must stay lower case, as
// readScreenCode takes no others.
std::string screenCode(const PackedScreen& screen)
{
    static const char digits[] = "0123456789abcdef";
    std::string code;
    for (std::uint8_t byte : screen) {
        code += digits[byte >> 4];
        code += digits[byte & 15];
    }
    return code;
}

bool readScreenCode(const std::string& code, Screen& screen)
{
    // One digit stands for four pixels. This check is also what keeps the copying below inside the
    // screen.
    if (code.size() * 4 != screen.size()) return false;
    // A digit's value (16: none) and its four pixels, as bytes in order.
    static const auto tables = [] {
        struct {
            std::uint8_t value[256];
            std::uint8_t pixels[16][4];
        } t{};
        for (int c = 0; c < 256; ++c) t.value[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 16;
        // The highest bit is the leftmost pixel: digit a is 10, binary 1010, and gives the pixels
        // 1, 0, 1, 0.
        for (int v = 0; v < 16; ++v)
            for (int bit = 0; bit < 4; ++bit) t.pixels[v][bit] = static_cast<std::uint8_t>(v >> (3 - bit) & 1);
        return t;
    }();
    std::uint8_t* pixel = screen.data();
    for (const char c : code) {
        // The cast keeps a character above 127 from becoming a negative index.
        const std::uint8_t value = tables.value[static_cast<unsigned char>(c)];
        // A wrong digit ends the reading midway, so the screen is to be used only after a true
        // result.
        if (value == 16) return false;
        std::memcpy(pixel, tables.pixels[value], 4);
        pixel += 4;
    }
    return true;
}

// Screens go through the pool because pressPastSharedScreens counts and compares them by pointer.
// Results to be compared must therefore use the same pool.
RunResult runResultOf(const TitleRun& run, ScreenPool& pool)
{
    RunResult result;
    result.shown = run.shown;
    result.why = run.why;
    result.titleFound = run.titleFound;
    // A run that showed nothing keeps its reason and gets no screens.
    if (!run.shown) return result;
    result.screen = {run.screenCycle, pool.held(packScreen(run.screen.data()))};
    for (const TitleRun::Intro& intro : run.intros)
        result.intros.push_back({intro.cycle, pool.held(packScreen(intro.screen.data()))});
    return result;
}

// Writes either one "none" line with the reason, or a "title" or "screen" block followed by an
// "intro" block for each intro. A block is a line such as "title 1200" and then the rows of the
// screen. The reason must be neither empty nor hold a line break, or readReport refuses the
// report.
std::string reportOf(const TitleRun& run)
{
    std::string text = reportHeading;
    if (!run.shown) return text + "none " + run.why + "\n";
    auto block = [&](const char* kind, std::uint64_t cycle, const Screen& screen) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %llu\n", kind, static_cast<unsigned long long>(cycle));
        text += line;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) text += screen[y * screenWidth + x] ? '#' : '.';
            text += '\n';
        }
    };
    block(run.titleFound ? "title" : "screen", run.screenCycle, run.screen);
    for (const TitleRun::Intro& intro : run.intros) block("intro", intro.cycle, intro.screen);
    return text;
}

// Takes the text apart from the front, erasing each piece once it is read, and returns false at
// the first thing out of place. The run may then be partly filled, but its shown is still false.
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
    // A screen's rows, a line each, # lit; the rest of the text after them.
    auto readRows = [&](Screen& screen) {
        // The length is checked once for the whole block, so the indexing below stays inside the
        // text.
        if (rest.size() < static_cast<std::size_t>((screenWidth + 1) * screenHeight)) return false;
        for (int y = 0; y < screenHeight; ++y) {
            // One step past the width, to check the line break that ends each row. The text
            // therefore has screenWidth + 1 characters to a row, while the screen has screenWidth.
            for (int x = 0; x <= screenWidth; ++x) {
                const char c = rest[static_cast<std::size_t>(y * (screenWidth + 1) + x)];
                if (x == screenWidth ? c != '\n' : c != '#' && c != '.') return false;
                if (x < screenWidth) screen[y * screenWidth + x] = c == '#' ? 1 : 0;
            }
        }
        rest.erase(0, static_cast<std::size_t>((screenWidth + 1) * screenHeight));
        return true;
    };
    // "KIND CYCLE": the cycle after the kind's word and a space.
    auto readCycle = [](const std::string& text, std::size_t from, std::uint64_t& cycle) {
        // strtoull would skip blanks and accept a sign, so the first character must be a digit.
        if (from >= text.size() || text[from] < '0' || text[from] > '9') return false;
        char* end = nullptr;
        cycle = std::strtoull(text.c_str() + from, &end, 10);
        // The number must run to the end of the line: "1200" passes and "1200x" does not.
        return end != nullptr && *end == '\0';
    };
    if (line.compare(0, 6, "title ") == 0) {
        run.titleFound = true;
        if (!readCycle(line, 6, run.screenCycle)) return false;
    } else if (line.compare(0, 7, "screen ") != 0 || !readCycle(line, 7, run.screenCycle)) {
        return false;
    }
    if (!readRows(run.screen)) return false;
    // Whatever follows the first screen must be whole intro blocks; one stray character makes the
    // report invalid.
    while (!rest.empty()) {
        const std::size_t introEnd = rest.find('\n');
        if (introEnd == std::string::npos || rest.compare(0, 6, "intro ") != 0) return false;
        TitleRun::Intro intro;
        if (!readCycle(rest.substr(0, introEnd), 6, intro.cycle)) return false;
        rest.erase(0, introEnd + 1);
        if (!readRows(intro.screen)) return false;
        run.intros.push_back(intro);
    }
    // Set last, so that a report broken off midway does not count as a shown screen.
    run.shown = true;
    return true;
}

// The child's side of runAlone. It returns 1 with no report when its input cannot be read or the
// report cannot be written. A game that fails to run is still a report, with its reason, and
// returns 0.
int titleRunWorker(const std::string& hexPath, const std::vector<std::string>& skip)
{
#ifdef _WIN32
    // A fault ends the worker at once, with no dialog to wait on.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#endif
    std::string program, problem;
    if (!readWholeFile(hexPath.c_str(), program)) return 1;
    TitleRun run;
    RunPlan plan;
    auto skipCode = [&](const std::string& code) {
        plan.skip.emplace_back();
        return readScreenCode(code, plan.skip.back());
    };
    for (const std::string& given : skip) {
        // An argument beginning with @ names a file of codes, one to a line; a code has only hex
        // digits, so the two cannot be confused.
        if (given.empty() || given[0] != '@') {
            if (!skipCode(given)) return 1;
            continue;
        }
        std::string codes;
        if (!readWholeFile(given.c_str() + 1, codes)) return 1;
        // Room for a last line without a line break is counted in: three codes that each end in
        // one reserve four places. Reserving at once saves moving whole screens as the list grows.
        plan.skip.reserve(plan.skip.size() + static_cast<std::size_t>(std::count(codes.begin(), codes.end(), '\n')) + 1);
        std::string code;
        for (std::size_t at = 0; at < codes.size();) {
            std::size_t end = codes.find('\n', at);
            if (end == std::string::npos) end = codes.size();
            code.assign(codes, at, end - at);
            if (!skipCode(code)) return 1;
            at = end + 1;
        }
    }
    // A title that shows neither a name nor art on its cover may be an
    // intro to press past.
    plan.mayBeIntro = [](const Screen& screen) { return screenMayBeIntro(screen.data()); };
    std::vector<unsigned char> flash;
    if (!readProgram(program, flash, problem)) {
        run.why = "its program is larger than the chip's flash, so it cannot be run";
    } else {
        const RunOutcome outcome = runGame(flash, plan);
        // Asked first, so a game that drew a picture and then crashed is reported as crashed.
        if (!outcome.crash.empty()) {
            run.why = "its game crashed the chip";
        } else if (!outcome.anyPicture) {
            run.why = "its game showed only blank screens";
        } else {
            run.shown = true;
            run.screen = outcome.screen;
            run.titleFound = outcome.titleFound();
            run.screenCycle = outcome.screenCycle;
            for (const RunOutcome::Intro& intro : outcome.intros) run.intros.push_back({intro.since, intro.screen});
        }
    }
    // The report must be all that goes to stdout, since the parent reads the whole output as one
    // report.
    const std::string report = reportOf(run);
    std::fwrite(report.data(), 1, report.size(), stdout);
    // The flush brings out a failed write while the exit status can still tell of it.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

TitleRuns::TitleRuns(unsigned jobs, double seconds) : seconds_(seconds)
{
#ifndef __EMSCRIPTEN__
    char self[4096];
    executablePath(self, sizeof self);
    worker_ = self;
    // hardware_concurrency may return 0 when the count is unknown, hence at least one thread.
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    // The threads start last, because runAlone uses worker_ without a lock.
    for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([this] { work(); });
#else
    (void)jobs;
#endif
}

TitleRuns::~TitleRuns()
{
    {
        // Set under the lock, so that a thread just about to wait cannot miss it. The lock must be
        // let go before the joins, as the threads need it to wake up.
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    // A thread in the middle of a run finishes that run first, so this can take as long as a run
    // does.
    for (std::thread& thread : threads_) thread.join();
#ifdef __EMSCRIPTEN__
    // The runs wanted, for the page, once.
    if (!pageWanted_.empty())
        if (std::FILE* file = openFile((std::string(runsFolder) + "/wanted").c_str(), "wb")) {
            std::fwrite(pageWanted_.data(), 1, pageWanted_.size(), file);
            std::fclose(file);
        }
#endif
    // Done after the joins, because a worker still running may be reading its skip file from this
    // folder.
    if (!folder_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::u8path(folder_), error);
    }
}

SkipScreens::~SkipScreens()
{
#ifndef __EMSCRIPTEN__
    // The file goes with the last holder of the set, so the set must be kept for as long as a
    // worker may still read it. On the page the file stays, for the runs made after this program
    // ends.
    if (!file.empty()) std::remove(file.c_str());
#endif
}

SkipSet TitleRuns::skipSet(std::vector<std::string> codes)
{
    std::shared_ptr<SkipScreens> skip(new SkipScreens);
    skip->codes = std::move(codes);
    std::lock_guard<std::mutex> lock(mutex_);
    // Each call gets a new id, even for the same codes, and keyOf tells sets apart by it outside
    // the page.
    skip->id = ++skipSets_;
    std::string path;
#ifdef __EMSCRIPTEN__
    // Beside the runs, for the page to hand to each run that presses past
    // them; named for them, the same name in each round.
    std::string all;
    for (const std::string& code : skip->codes) all += code + "\n";
    path = std::string(runsFolder) + "/skip-" + runName(all);
#else
    // A folder of our own, made anew (never one that was there), so that
    // nobody else's file is taken for ours; removed at the end.
    namespace fs = std::filesystem;
    std::error_code error;
    // Made for the first set and shared by the later ones; mutex_ keeps two callers from both
    // making it.
    if (folder_.empty()) {
#ifdef _WIN32
        const unsigned long process = GetCurrentProcessId();
#else
        const unsigned long process = static_cast<unsigned long>(getpid());
#endif
        // If there is no temporary folder the loop does not start, path stays empty, and the codes
        // go to the workers on the command line.
        const fs::path temporary = fs::temp_directory_path(error);
        for (unsigned attempt = 0; !error && attempt < 100 && folder_.empty(); ++attempt) {
            const fs::path folder = temporary / ("cardmake-" + std::to_string(process) + "-" + std::to_string(attempt));
            // create_directory returns false for a folder that exists, so only a new one is taken:
            // if cardmake-1234-0 is there, cardmake-1234-1 is tried next.
            if (fs::create_directory(folder, error)) folder_ = folder.u8string();
            // Without this, one failed attempt would end the loop.
            error.clear();
        }
    }
    if (!folder_.empty()) path = folder_ + "/skip" + std::to_string(skip->id);
#endif
    if (!path.empty()) {
        if (std::FILE* file = openFile(path.c_str(), "wb")) {
            bool whole = true;
            for (const std::string& code : skip->codes)
                whole = whole && std::fwrite(code.data(), 1, code.size(), file) == code.size() && std::fputc('\n', file) != EOF;
            // fclose is called first so that the file is closed in either case, and because
            // buffered data may fail to be written only then. A file not written whole is not
            // used, and the codes are kept instead.
            if (std::fclose(file) == 0 && whole) skip->file = path;
        }
    }
    // The workers read them from the file.
    if (!skip->file.empty()) std::vector<std::string>().swap(skip->codes);
    return skip;
}

// The same game with and without skipped screens must be two runs, so the set is part of the key.
// Without a set the key is the bare path.
std::string TitleRuns::keyOf(const std::string& hexPath, const SkipSet& skip)
{
    std::string key = hexPath;
    if (!skip) return key;
#ifdef __EMSCRIPTEN__
    // The page's name of the run comes of it.
    if (!skip->file.empty()) return key + "\t@" + skip->file;
    for (const std::string& code : skip->codes) key += "\t" + code;
#else
    // A short number stands in for the long codes: PONG.HEX with set 2 becomes PONG.HEX, a tab and
    // #2.
    key += "\t#" + std::to_string(skip->id);
#endif
    return key;
}

// Returns at once; the result is fetched with take, given the same path and set. Wanting a run
// that is already queued or ended changes nothing. On the page no thread empties the queue, and
// take does the work itself.
void TitleRuns::want(const std::string& hexPath, const SkipSet& skip)
{
    const std::string key = keyOf(hexPath, skip);
    std::lock_guard<std::mutex> lock(mutex_);
    if (runs_.count(key)) return;
    runs_[key] = Run{hexPath, skip, false, false, nullptr};
    ++wanted_;
    queue_.push_back(key);
    changed_.notify_all();
}

// Waits until the run has ended and starts it if nobody wanted it before. The run is then
// forgotten, so a second take of the same key runs the game again. Only one caller at a time may
// wait for a key.
TitleRun TitleRuns::take(const std::string& hexPath, const SkipSet& skip)
{
    const std::string key = keyOf(hexPath, skip);
    TitleRun result;
#ifdef __EMSCRIPTEN__
    // Each run is read from what the page made, or wanted.
    std::lock_guard<std::mutex> lock(mutex_);
    result = runAlone(Run{hexPath, skip, false, false, nullptr});
#else
    std::unique_lock<std::mutex> lock(mutex_);
    if (!runs_.count(key)) {
        runs_[key] = Run{hexPath, skip, false, false, nullptr};
        ++wanted_;
        queue_.push_front(key);  // the one waited for goes first
        changed_.notify_all();
    }
    // The wait lets go of mutex_, which the workers need to store the result.
    changed_.wait(lock, [&] { return runs_[key].ended; });
    // The result must be moved out before the erase destroys the run that holds it.
    result = std::move(*runs_[key].result);
    runs_.erase(key);
#endif
    return result;
}

void TitleRuns::onProgress(std::function<void(std::size_t, std::size_t)> report)
{
    // The report is called under this same lock, so once this returns the old one is no longer in
    // use. Passing nullptr ends the reporting.
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = std::move(report);
}

void TitleRuns::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (closing_) return;  // what is still queued is no longer wanted
        const std::string key = queue_.front();
        queue_.pop_front();
        const auto there = runs_.find(key);
        // A key whose run is gone or already started is passed over.
        if (there == runs_.end() || there->second.started) continue;
        Run& run = there->second;
        run.started = true;
        // The lock is dropped for the length of the run, so that several games run side by side.
        // The reference to the run stays good meanwhile: standard maps do not move their elements
        // when others are added, and take erases a run only after it has ended.
        lock.unlock();
        auto result = std::make_unique<TitleRun>(runAlone(run));
        lock.lock();
        run.result = std::move(result);
        run.ended = true;
        ++ended_;
        // Called with mutex_ held, so the report must not call back into this object, or it would
        // wait for itself.
        if (progress_) progress_(ended_, wanted_);
        changed_.notify_all();
    }
}

#ifdef __EMSCRIPTEN__
// take calls this with mutex_ held, which also guards pageWanted_.
TitleRun TitleRuns::runAlone(const Run& wantedRun)
{
    TitleRun run;
    std::string report;
    const std::string name = runName(keyOf(wantedRun.hexPath, wantedRun.skip));
    const std::string path = std::string(runsFolder) + "/" + name;
    // A report that cannot be read or is not valid counts as not made, so it is asked for again.
    if (readWholeFile(path.c_str(), report) && readReport(report, run)) return run;
    // Not made yet: the page makes it, then runs cardmake again.
    pageWanted_ += name + "\t" + wantedRun.hexPath;
    // Each line for the page holds the run's name, the game's path and what to skip, separated by
    // tabs: either one @ file or the codes themselves.
    if (wantedRun.skip && !wantedRun.skip->file.empty())
        pageWanted_ += "\t@" + wantedRun.skip->file;
    else if (wantedRun.skip)
        for (const std::string& code : wantedRun.skip->codes) pageWanted_ += "\t" + code;
    pageWanted_ += "\n";
    // This result fills the place for this round, with no screen shown.
    run.why = "its game's run is still to be made";
    return run;
}
#else
TitleRun TitleRuns::runAlone(const Run& wantedRun)
{
    ChildLimits limits;
    limits.seconds = seconds_;
    limits.memoryBytes = runMemory;
    std::vector<std::string> arguments = {worker_, titleRunWorkerOption, wantedRun.hexPath};
    if (wantedRun.skip && !wantedRun.skip->file.empty())
        arguments.push_back("@" + wantedRun.skip->file);
    else if (wantedRun.skip)  // no file could be written: on the command line
        arguments.insert(arguments.end(), wantedRun.skip->codes.begin(), wantedRun.skip->codes.end());
    // A start that fails is tried again a few times, a moment apart: a
    // system short of processes or memory for an instant (Windows under
    // load, Wine) is not the game's fault.
    ChildOutcome child = runChild(arguments, limits);
    // At most four starts in all, with waits of 100, 200 and 300 ms between them. A crash or a
    // timeout is not tried again, as the game did get its run.
    for (int retry = 1; retry <= 3 && child.end == ChildOutcome::End::notStarted; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * retry));
        child = runChild(arguments, limits);
    }
    TitleRun run;
    char why[160];
    switch (child.end) {
    case ChildOutcome::End::exited:
        // A worker that exits with 0 but leaves no valid report counts as failed too, and the
        // reason then says status 0.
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
        // %g leaves out needless zeros, so a limit of 10.0 reads as 10 s and 2.5 as 2.5 s.
        std::snprintf(why, sizeof why, "its game's run took more than %g s and was stopped", seconds_);
        break;
    case ChildOutcome::End::notStarted:
        std::snprintf(why, sizeof why, "its game could not be run (cardmake could not start itself)");
        break;
    }
    // shown is still false here, even after a report that broke off, so callers see a run without
    // a screen and this reason.
    run.why = why;
    return run;
}
#endif
