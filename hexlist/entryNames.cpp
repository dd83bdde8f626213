#include "entryNames.h"

#include <cstring>

#include "formatText.h"

namespace {

// Ends `text` at its last '.', if it has one.
void cutExtension(char* text)
{
    if (char* dot = std::strrchr(text, '.')) *dot = '\0';
}

}  // namespace

void deriveNames(const char* longName, const char* shortPath, char separator, EntryNames& names)
{
    const char* lastSeparator = std::strrchr(shortPath, separator);
    const char* shortFile = lastSeparator ? lastSeparator + 1 : shortPath;
    formatText(names.shortName, sizeof names.shortName, "%s", shortFile);
    cutExtension(names.shortName);

    // Only the three characters after the last '.' become "png": a longer
    // extension keeps its tail (Tiny.hexagon -> Tiny.pngagon), and a name
    // cut short by the buffer rewrites only what it still holds.
    formatText(names.pngName, sizeof names.pngName, "%s", longName);
    if (char* dot = std::strrchr(names.pngName, '.')) {
        const char* png = "png";
        for (int i = 0; i < 3 && dot[1 + i] != '\0'; ++i) dot[1 + i] = png[i];
    }

    formatText(names.shotName, sizeof names.shotName, "%s.sht", names.shortName);

    // The title is cut to the buffer first, then loses its extension.
    formatText(names.displayName, sizeof names.displayName, "%s", longName);
    cutExtension(names.displayName);

    catalogueLine(names.shortName, names.displayName, names.listLine, sizeof names.listLine);
}

void catalogueLine(const char* shortName, const char* title, char* line, std::uint32_t size)
{
    formatText(line, size, "%-8s %-32s", shortName, title);
}
