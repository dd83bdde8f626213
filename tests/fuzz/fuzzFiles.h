// For fuzz targets that run a program's code on a file: names for the input
// and the output in a private temporary folder of this process's own
// (removed when the run ends), quiet standard output, and the fuzz input
// written as the input file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

struct FuzzFiles {
    std::string input, output;
};

inline std::string& fuzzFolder()
{
    static std::string folder;
    return folder;
}

inline void removeFuzzFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(fuzzFolder(), ignored);
}

// The programs report on standard output; libFuzzer speaks on standard error.
inline FuzzFiles fuzzFiles(const char* stem, const char* inputExtension, const char* outputExtension)
{
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fuzzFolder() = pattern;
    std::atexit(removeFuzzFolder);
    std::string base = pattern + "/" + stem;
    return {base + inputExtension, base + outputExtension};
}

// Writes the fuzz input to files.input and removes the last output.
inline void prepareRun(const FuzzFiles& files, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(files.input.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::remove(files.output.c_str());
}

// The whole of a file, or false when it is not there.
inline bool readOutput(const FuzzFiles& files, std::string& bytes)
{
    std::FILE* f = std::fopen(files.output.c_str(), "rb");
    if (f == nullptr) return false;
    bytes.clear();
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(f);
    return true;
}
