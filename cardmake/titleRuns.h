// The runs that find games' title screens for cardmake. A game is code from
// a stranger: each run is made in a process of its own (cardmake started
// again as its worker, titleRunWorker), held to a time and an amount of
// memory, so that a game that brings its simulation down takes no other
// game and not the card with it. Several run at once, one a core; what
// comes of them does not depend on how many.
//
// The screens a run presses past go to its worker in a file of their own,
// written once for all the runs that press past them, in a folder of
// cardmake's own in the system's temporary folder, removed at the end.
//
// The page has no processes: there cardmake reads the runs from the folder
// .title-runs of its working folder, where the page puts what its own
// workers made of each game, and lists there (in `wanted`) the runs it
// lacked, for the page to make before it runs cardmake again: a line each,
// the run's name, the .hex file's path and the screens to press past ("@"
// and the file in .title-runs that holds them, or the codes themselves, as
// screenCode writes them), parted by tabs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "displayController.h"
#include "gameResult.h"

// What came of a run.
struct TitleRun {
    bool shown = false;          // a screen to make a cover of
    std::string why;             // else, why not (", listed without a cover" follows it)
    Screen screen{};
    bool titleFound = false;     // a title screen, else the best screen there was
    std::uint64_t screenCycle = 0;
    // The intros the run passed before it, each when first shown: screens a
    // card maker may take for the cover instead.
    struct Intro {
        std::uint64_t cycle = 0;
        Screen screen{};
    };
    std::vector<Intro> intros;
};

// What is kept of a run: its screens held in `pool`.
RunResult runResultOf(const TitleRun& run, ScreenPool& pool);

// The worker's argument, before the .hex file's path and the codes of the
// screens to press past.
constexpr const char* titleRunWorkerOption = "--title-run-worker";

// The worker: runs the game of `hexPath` as hexrun looks for its title,
// pressing past the screens `skip` holds the codes of (or, for an argument
// "@PATH", the codes the file PATH holds, a line each), and writes what came
// of it to the standard output. Status 0 once it has written that.
int titleRunWorker(const std::string& hexPath, const std::vector<std::string>& skip);

// A screen as 2048 hexadecimal digits (a digit for 4 pixels, left to
// right, rows top to bottom, the first pixel the digit's high bit), and
// back: false for a text that is not one.
std::string screenCode(const PackedScreen& screen);
bool readScreenCode(const std::string& code, Screen& screen);

// The worker's report, and back: false for a text that is not one.
std::string reportOf(const TitleRun& run);
bool readReport(const std::string& text, TitleRun& run);

// Screens to press past, held once for every run that presses past them.
class SkipScreens {
public:
    ~SkipScreens();
    SkipScreens(const SkipScreens&) = delete;
    SkipScreens& operator=(const SkipScreens&) = delete;

private:
    friend class TitleRuns;
    SkipScreens() = default;
    unsigned id = 0;
    std::vector<std::string> codes;  // screenCode of each, where there is no file
    std::string file;                // the codes, a line each, for the workers
};
using SkipSet = std::shared_ptr<const SkipScreens>;

class TitleRuns {
public:
    // `jobs` runs at once (0: one a core), each held to `seconds`.
    TitleRuns(unsigned jobs, double seconds);
    ~TitleRuns();
    TitleRuns(const TitleRuns&) = delete;
    TitleRuns& operator=(const TitleRuns&) = delete;

    // The screens of `codes` (screenCode), in that order, to press past.
    SkipSet skipSet(std::vector<std::string> codes);
    // Starts the run of the game in `hexPath`, pressing past the screens
    // `skip` holds, when a core is free.
    void want(const std::string& hexPath, const SkipSet& skip = nullptr);
    // What came of that run (started now if it was not wanted before), once
    // it has ended. A run is taken once: it is forgotten then.
    TitleRun take(const std::string& hexPath, const SkipSet& skip = nullptr);
    // Called as each run ends, with how many have ended of how many were
    // wanted (in the thread that ran it, one call at a time).
    void onProgress(std::function<void(std::size_t ended, std::size_t wanted)> report);

private:
    struct Run {
        std::string hexPath;
        SkipSet skip;
        bool started = false, ended = false;
        std::unique_ptr<TitleRun> result;  // once ended
    };
    static std::string keyOf(const std::string& hexPath, const SkipSet& skip);
    TitleRun runAlone(const Run& run);
    void work();

    double seconds_;
    std::string worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::map<std::string, Run> runs_;
    std::vector<std::thread> threads_;
    bool closing_ = false;
    std::function<void(std::size_t, std::size_t)> progress_;
    std::size_t ended_ = 0, wanted_ = 0;
    unsigned skipSets_ = 0;
    std::string folder_;  // of the files of screens to press past
    std::string pageWanted_;  // the page's runs still to be made
};
