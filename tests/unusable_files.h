// Test fixtures: paths that a batch run cannot use as a PGN file. Each is
// made in a working directory (or is a system path that behaves the same
// for every user): a missing file, a directory, a FIFO, a device that never
// ends, a regular file whose first read fails, and a file that cannot be
// opened for reading. A run must refuse each at once; a FIFO or a device
// read as a file would block it or never end.
#ifndef CORVANE_TESTS_UNUSABLE_FILES_H
#define CORVANE_TESTS_UNUSABLE_FILES_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/files.h"

struct UnusableFile {
    const char* kind;
    std::string path;  // relative to the working directory, or absolute
    std::string base;  // the last part of the path
};

// True when the path cannot be opened for reading (tried without waiting).
inline bool cannotBeOpened(const std::string& path) {
    int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (descriptor >= 0) {
        close(descriptor);
        return false;
    }
    return true;
}

// A regular file that cannot be opened: one without permissions, or, for
// root (whom permissions do not stop), a write-only kernel setting. Empty
// when neither exists here; that case is then left out.
inline std::string makeUnopenableFile(const std::string& directory, const std::string& name) {
    if (geteuid() != 0) {
        std::string path = directory + "/" + name;
        writeFile(path, "[White \"a\"]\n\n1. e4 *\n");
        chmod(path.c_str(), 0);
        return cannotBeOpened(path) ? name : "";
    }
    const std::string writeOnly = "/proc/sys/vm/compact_memory";
    struct stat status;
    if (stat(writeOnly.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        cannotBeOpened(writeOnly)) {
        return writeOnly;
    }
    return "";
}

// Makes the fixtures in the directory and returns them all.
inline std::vector<UnusableFile> makeUnusableFiles(const std::string& directory) {
    std::vector<UnusableFile> files = {{"missing", "missing.pgn", "missing.pgn"}};
    EXPECT_EQ(mkdir((directory + "/directory.pgn").c_str(), 0755), 0);
    files.push_back({"directory", "directory.pgn", "directory.pgn"});
    EXPECT_EQ(mkfifo((directory + "/fifo.pgn").c_str(), 0644), 0);
    files.push_back({"FIFO", "fifo.pgn", "fifo.pgn"});
    files.push_back({"device", "/dev/zero", "zero"});
    // A regular file to stat whose read at offset 0 fails (nothing is
    // mapped at address 0 of the reading process).
    files.push_back({"read error", "/proc/self/mem", "mem"});
    std::string unopenable = makeUnopenableFile(directory, "unreadable.pgn");
    if (!unopenable.empty()) {
        files.push_back({"unopenable", unopenable, unopenable.substr(unopenable.rfind('/') + 1)});
    }
    return files;
}

#endif
