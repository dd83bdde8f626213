// The plainest safe floor under hexlist, sharing no code with the project:
// for every .png in the working directory it decodes the picture with
// stb_image, converts it to 512 page bytes, writes them to "<name>.tmp"
// with one fwrite and renames that over "<name>.sht". Nothing else: no
// checks, no catalogue, no console lines.

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <dirent.h>

#include <cstdio>
#include <string>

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
        unsigned char bytes[512] = {};
        for (int i = 0; i < 512; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if (image[(((i / 64) * 8 + bit) * 64 + i % 64) * 4] > 128) bytes[i] |= 1u << bit;
        stbi_image_free(image);
        std::string stem = name.substr(0, name.size() - 4);
        std::FILE* file = std::fopen((stem + ".tmp").c_str(), "wb");
        if (file == nullptr) return 1;
        std::fwrite(bytes, 1, sizeof bytes, file);
        std::fclose(file);
        std::rename((stem + ".tmp").c_str(), (stem + ".sht").c_str());
        ++written;
    }
    closedir(dir);
    std::printf("%d pictures\n", written);
    return 0;
}
