// hexlist: catalogues the .hex firmware images that lie beside this
// program. For each one it prints its name, adds a line to list.txt (short
// name and title) and turns its 64 x 64 PNG into a 512-byte .sht picture
// file. list.txt, the PNGs and the picture files are in the working
// directory. Ends with status 0, or 1 when list.txt cannot be written.

#include <cstdio>
#include <cstring>

#include "entryNames.h"
#include "formatText.h"
#include "outputFile.h"
#include "pictureFile.h"
#include "platform.h"

int main()
{
    // Names are UTF-8 text: the console is to show them as such.
    useUtf8Console();

    // Binary mode: every line ends in CR LF, written by us, on every
    // platform. The catalogue replaces an older one only once complete.
    OutputFile list;
    if (!beginOutput(list, "list.txt")) {
        std::printf("ERROR: Unable to open output file %s\n", "list.txt");
        return 1;
    }

    // The executable's directory: its path up to the last separator.
    char modulePath[2048];
    executablePath(modulePath, sizeof modulePath);
    if (char* lastSeparator = std::strrchr(modulePath, pathSeparator)) *lastSeparator = '\0';

    char search[1024];
    formatText(search, sizeof search, "%s/*.hex", modulePath);

    FoundEntry findData;
    EntryScan* scan = findFirstEntry(search, findData);
    if (scan != nullptr) {
        do {
            if (findData.isDirectory) continue;
            std::printf("File: %s\n", findData.name);

            char fullPath[1024];
            formatText(fullPath, sizeof fullPath, joinPathFormat, modulePath, findData.name);
            // Without a short form the full path itself serves.
            char shortPath[1024];
            if (!shortPathOf(fullPath, shortPath, sizeof shortPath))
                formatText(shortPath, sizeof shortPath, "%s", fullPath);

            EntryNames names;
            deriveNames(findData.name, shortPath, pathSeparator, names);
            std::fputs(names.listLine, list.stream);
            std::fputs("\r\n", list.stream);

            convertPicture(names.pngName, names.shotName);
        } while (findNextEntry(scan, findData));
        closeEntryScan(scan);
    }

    if (!finishOutput(list)) {
        std::printf("ERROR: Unable to write output file %s\n", "list.txt");
        return 1;
    }
    return 0;
}
