// The floor under hexlist: what any catalogue tool must do per game and no
// more. For every .png in the working directory it decodes the picture
// with stb_image and writes 512 page bytes to a picture file, replacing it
// the same safe way hexlist does (a temporary renamed over the old file).

#include <dirent.h>
#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "outputFile.h"
#include "pictureFile.h"

int main()
{
    DIR* dir = opendir(".");
    if (dir == nullptr) return 1;
    int written = 0;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
        int w, h, n;
        unsigned char* image = stbi_load(name.c_str(), &w, &h, &n, 4);
        if (image == nullptr || w != 64 || h != 64) {
            stbi_image_free(image);
            continue;
        }
        unsigned char bytes[pictureBytes];
        pageBytes(image, bytes);
        stbi_image_free(image);
        std::string shot = name.substr(0, name.size() - 4) + ".sht";
        OutputFile file;
        if (!beginOutput(file, shot.c_str())) return 1;
        std::fwrite(bytes, 1, sizeof bytes, file.stream);
        if (!finishOutput(file)) return 1;
        ++written;
    }
    closedir(dir);
    std::printf("%d pictures\n", written);
    return 0;
}
