// Prints the last component of GetShortPathNameA of the path given, so that
// tests learn the short names of the platform they run on. A path given in
// POSIX form (under Wine) is taken on drive Z:, Wine's view of /.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    std::string path = argv[1];
    if (!path.empty() && path[0] == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        path = "Z:" + path;
    }
    char shortPath[1024];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    if (length == 0 || length >= sizeof shortPath) return 1;
    const char* last = std::strrchr(shortPath, '\\');
    std::printf("%s\n", last ? last + 1 : shortPath);
    return 0;
}
