/*
 * Converts text between UTF-8 and UTF-16 with two system calls each way, the first to measure and
 * the second to fill.
 */
#include "utf16.h"

#include <windows.h>

std::wstring wideFromUtf8(const char* text)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], length);
    // The -1 made the length count the terminating null: "ab" measures 3 and is cut to 2.
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

std::string utf8FromWide(const wchar_t* text)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], length, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length) - 1);
    return utf8;
}
