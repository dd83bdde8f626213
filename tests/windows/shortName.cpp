// Prints the last component of the short form of the path given, as the
// programs' platform layer asks for it, so that tests learn the short names
// of the platform they run on. A path given in POSIX form (under Wine) is
// taken on drive Z:, Wine's view of /.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileOperands.h"
#include "platform.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments = commandArguments(argc, argv);
    if (arguments.size() != 1) return 2;
    std::string path = arguments[0];
    if (!path.empty() && path[0] == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        path = "Z:" + path;
    }
    char shortPath[2048];
    if (!shortPathOf(path.c_str(), shortPath, sizeof shortPath)) return 1;
    const char* last = std::strrchr(shortPath, '\\');
    std::printf("%s\n", last ? last + 1 : shortPath);
    return 0;
}
