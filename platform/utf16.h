// UTF-8 text to the UTF-16 of the Windows wide functions and back. Bytes
// that are not UTF-8 become U+FFFD, as the system converts them.
#pragma once

#include <string>

std::wstring wideFromUtf8(const char* text);
std::string utf8FromWide(const wchar_t* text);
