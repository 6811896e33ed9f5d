// The repair's backup file: the original bytes of every sector a repair is
// about to rewrite, so that `restore` can put them back.
//
// Layout (all numbers little-endian):
//   bytes 0..7    magic "DRAVBAK1"
//   bytes 8..15   size of the image file in bytes when the backup was made
//   bytes 16..19  record count N
//   bytes 20..23  zero
//   then N records of 2356 bytes: the sector address (4 bytes), then the
//   2352 bytes of that sector as they were, in increasing address order.
// The file is exactly 24 + N * 2356 bytes long.
#ifndef DRAVONIS_CLI_BACKUP_H
#define DRAVONIS_CLI_BACKUP_H

#include <cstdint>
#include <string>
#include <vector>

// Why a backup or restore stopped: the file concerned and the text to show.
struct FileFailure {
    std::string path;
    std::string text;
};

// Reads the sectors at addresses (increasing, each a whole sector of the
// image) and writes them to a new backup file, flushed to the disk. Refuses
// an existing backupPath. On failure no backup file is left behind.
bool WriteBackup(const std::string &imagePath, const std::vector<uint32_t> &addresses,
                 const std::string &backupPath, FileFailure &failure);

// Checks the whole backup file against the image first, then writes every
// record back in place and flushes the image. restored receives the
// addresses written.
bool RestoreBackup(const std::string &imagePath, const std::string &backupPath, std::vector<uint32_t> &restored,
                   FileFailure &failure);

#endif
