// Wildcard matching as directory searches do it: '*' stands for any run of
// characters, '?' for any one (a whole UTF-8 sequence), and letters match
// without regard to case.
#pragma once

bool matchesWildcard(const char* name, const char* pattern);
