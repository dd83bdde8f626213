/*
 * Turns times, single presses and whole scripts from text into numbers and ButtonPress values. The
 * script reader cuts out lines, hands those with content to the press reader, and that splits at
 * '@' and '+' and passes both times through the one range check. Outputs may be partly written
 * when a call fails, so only the returned bool tells whether they count.
 */
#include "inputScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

bool readSeconds(const std::string& text, double& seconds)
{
    // strtod() takes nothing from an empty text and leaves `end` on its '\0', which would pass
    // below as 0 seconds.
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= 3600;
}

bool readPress(const std::string& text, ButtonPress& press)
{
    const std::size_t at = text.find('@');
    if (at == std::string::npos || !buttonNamed(text.substr(0, at), press.button)) return false;
    std::string when = text.substr(at + 1);
    const std::size_t plus = when.find('+');
    press.hold = 0.1;
    // A hold of 0 is within readSeconds()'s range but refused here. For "a@2+0.5", `when` is
    // "2+0.5" and `plus` is 1, giving hold 0.5 and at 2; with no '+', the substr() below takes all
    // of `when`.
    if (plus != std::string::npos && !(readSeconds(when.substr(plus + 1), press.hold) && press.hold > 0)) return false;
    return readSeconds(when.substr(0, plus), press.at);
}

bool readPressScript(const std::string& text, std::vector<ButtonPress>& presses, std::string& problem)
{
    std::size_t from = 0;
    for (long line = 1; from < text.size(); ++line) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string press = text.substr(from, end - from);
        // Moved on before the skip below, or a blank line would be read forever. After a last line
        // without '\n' this passes text.size(), which ends the loop.
        from = end + 1;
        const std::size_t first = press.find_first_not_of(" \t\r");
        if (first == std::string::npos || press[first] == '#') continue;
        press = press.substr(first, press.find_last_not_of(" \t\r") + 1 - first);
        ButtonPress read;
        if (!readPress(press, read)) {
            // A line of a binary file can be long and unprintable: it is
            // named by its number, and shown only when it is short and
            // plain ASCII, as every press is.
            bool printable = press.size() <= 40;
            for (char c : press) printable = printable && c >= ' ' && c < 0x7f;
            problem = "line " + std::to_string(line) + ": " + (printable ? "\"" + press + "\" is no press: " : "no press: ") +
                      "give BUTTON@T or BUTTON@T+HOLD, a press a line, BUTTON one of up, down, left, right, a, b, T and HOLD in seconds";
            return false;
        }
        presses.push_back(read);
    }
    return true;
}
