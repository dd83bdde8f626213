#include "fatNames.h"

#include <strings.h>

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

bool fatShortName(const char* directory, const char* name, char* shortName, std::uint32_t size)
{
#ifdef __linux__
    int dir = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    // Each request yields the next record: [0] its short name, [1] its long
    // name (empty without one). A d_reclen of 0 marks the end.
    struct __fat_dirent record[2];
    bool found = false;
    while (!found && ioctl(dir, VFAT_IOCTL_READDIR_BOTH, record) >= 0 && record[0].d_reclen != 0) {
        record[0].d_name[sizeof record[0].d_name - 1] = '\0';
        record[1].d_name[sizeof record[1].d_name - 1] = '\0';
        if (record[1].d_reclen == 0) record[1].d_name[0] = '\0';
        if (fatRecordNames(record[0].d_name, record[1].d_name, name)) {
            formatText(shortName, size, "%s", record[0].d_name);
            found = true;
        }
    }
    close(dir);
    return found;
#else
    (void)directory;
    (void)name;
    (void)shortName;
    (void)size;
    return false;
#endif
}
