#include "fatNames.h"

#include <strings.h>

#include <cstring>

#include "formatText.h"

#ifdef __linux__
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

bool fatRecordNames(const char* shortName, const char* longName, const char* wanted)
{
    if (longName[0] != '\0' && strcasecmp(longName, wanted) == 0) return true;
    return strcasecmp(shortName, wanted) == 0;
}

#ifdef __linux__
namespace {

// The directory of the last request, kept open: a scan asks for the short
// names of a directory's entries in the order the directory lists them,
// which is the order the driver reads its records in, so each request goes
// on from where the last one stopped and the whole scan reads the
// directory about once. A directory the driver refused is remembered too.
struct FatCursor {
    char directory[1024] = "";
    int fd = -1;
    bool refused = false;
};

FatCursor cursor;

// Reads records from the cursor's position to the end of the directory.
bool findFrom(const char* name, char* shortName, std::uint32_t size)
{
    // [0] the record's short name, [1] its long name (empty without one);
    // a d_reclen of 0 marks the end.
    struct __fat_dirent record[2];
    for (;;) {
        if (ioctl(cursor.fd, VFAT_IOCTL_READDIR_BOTH, record) < 0) {
            cursor.refused = true;
            return false;
        }
        if (record[0].d_reclen == 0) return false;
        record[0].d_name[sizeof record[0].d_name - 1] = '\0';
        record[1].d_name[sizeof record[1].d_name - 1] = '\0';
        if (record[1].d_reclen == 0) record[1].d_name[0] = '\0';
        if (fatRecordNames(record[0].d_name, record[1].d_name, name)) {
            formatText(shortName, size, "%s", record[0].d_name);
            return true;
        }
    }
}

}  // namespace
#endif

bool fatShortName(const char* directory, const char* name, char* shortName, std::uint32_t size)
{
#ifdef __linux__
    if (std::strcmp(cursor.directory, directory) != 0) {
        if (cursor.fd >= 0) close(cursor.fd);
        formatText(cursor.directory, sizeof cursor.directory, "%s", directory);
        cursor.fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        cursor.refused = cursor.fd < 0;
    }
    if (cursor.refused) return false;
    if (findFrom(name, shortName, size)) return true;
    // Not after the last one found: once more from the start.
    if (cursor.refused || lseek(cursor.fd, 0, SEEK_SET) != 0) return false;
    return findFrom(name, shortName, size);
#else
    (void)directory;
    (void)name;
    (void)shortName;
    (void)size;
    return false;
#endif
}
