// Test support for table files: temporary directories, whole, sparse and
// pattern files (every byte a function of its index).
#ifndef CORVANE_TESTS_TABLEBASE_TABLE_FILES_H
#define CORVANE_TESTS_TABLEBASE_TABLE_FILES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

inline std::string makeTableDirectory() {
    char name[] = "/tmp/corvane-tb-XXXXXX";
    return mkdtemp(name) != nullptr ? std::string(name) : std::string();
}

inline void removeTableDirectory(const std::string& directory) {
    std::error_code error;
    std::filesystem::remove_all(directory, error);
}

inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // An empty vector may have no data pointer, which fwrite must not get.
    const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    uint8_t buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    fclose(file);
    return bytes;
}

// A file of the given size that holds only the given bytes (holes read as
// zeros and take no room on disk).
inline bool writeSparse(const std::string& path, uint64_t size,
                        const std::vector<std::pair<uint64_t, uint8_t>>& bytes = {}) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0) return false;
    bool ok = ftruncate(descriptor, off_t(size)) == 0;
    for (const auto& [offset, value] : bytes) {
        ok = ok && pwrite(descriptor, &value, 1, off_t(offset)) == 1;
    }
    return close(descriptor) == 0 && ok;
}

// The byte of pattern files at an entry index: never 127, so that every
// entry has a value.
inline int8_t patternByte(uint64_t index) {
    return int8_t(int32_t(((index * 0x9E3779B97F4A7C15ull) >> 40) % 255) - 128);
}

inline std::vector<uint8_t> patternBytes(uint64_t first, uint64_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint64_t i = 0; i < count; i++) bytes[i] = uint8_t(patternByte(first + i));
    return bytes;
}

#ifdef CORVANE_TB_FIXTURES
// The directory of the tables tbgen makes (kqk, krk, kpk, knk, kbk, kbnk,
// kqkr, both sides): made by the test run's set-up step, or here when it
// is missing (into a new directory, renamed into place when complete).
inline const std::string& generatedTableDirectory() {
    static const std::string directory = [] {
        const std::string target = CORVANE_TB_FIXTURES;
        if (access((target + "/complete").c_str(), F_OK) == 0) return target;
        const std::string scratch = target + ".part-" + std::to_string(getpid());
        mkdir(scratch.c_str(), 0755);
        const std::string command = std::string(CORVANE_TBGEN) + " " + scratch +
                                    " kqk krk kpk knk kbk kbnk kqkr > /dev/null";
        if (system(command.c_str()) == 0 && writeBytes(scratch + "/complete", {})) {
            // A left-over directory without its mark of completion goes.
            if (rename(scratch.c_str(), target.c_str()) != 0 &&
                access((target + "/complete").c_str(), F_OK) != 0) {
                removeTableDirectory(target);
                rename(scratch.c_str(), target.c_str());
            }
            removeTableDirectory(scratch);
        } else {
            removeTableDirectory(scratch);
        }
        return target;
    }();
    return directory;
}

#endif

#endif
