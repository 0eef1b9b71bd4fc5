// Test helpers: whole files read and written, for the tests that run batch
// steps and programs on files of their working directory.
#ifndef CORVANE_TESTS_FILES_H
#define CORVANE_TESTS_FILES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The file's bytes; "<missing>" when it cannot be opened.
inline std::string readFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return "<missing>";
    }
    std::string bytes;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes.append(buffer, count);
    }
    fclose(file);
    return bytes;
}

inline void writeFile(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

#endif
