// Presses of the device's buttons written as text. One press is
// BUTTON@T[+HOLD]: BUTTON (up, right, left, down, a, b, any case) held from
// T seconds of the device's time for HOLD seconds (0.1 unless given), times
// from 0 to 3600 s. A script of presses, for a long test, is text of one
// press a line: blank lines and lines that start with '#' are passed over,
// spaces and tabs around a press, and a CR before a line's end, are not
// part of it.
#pragma once

#include <string>
#include <vector>

#include "gameRun.h"

// Seconds of the device's time, 0 to 3600; false for anything else.
bool readSeconds(const std::string& text, double& seconds);

// BUTTON@T[+HOLD]; false when `text` is none.
bool readPress(const std::string& text, ButtonPress& press);

// The presses of a script, added to `presses` in its order. False at the
// first line that is no press, `problem` saying which and why
// ("line 3: ...").
bool readPressScript(const std::string& text, std::vector<ButtonPress>& presses, std::string& problem);
