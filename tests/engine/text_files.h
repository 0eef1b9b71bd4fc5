// Test helpers: whole text files read and written, for the tests that run
// batch steps on files in their working directory.
#ifndef CORVANE_TESTS_ENGINE_TEXT_FILES_H
#define CORVANE_TESTS_ENGINE_TEXT_FILES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The file's text; empty when it cannot be read.
inline std::string readText(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "r");
    if (file != nullptr) {
        int c;
        while ((c = fgetc(file)) != EOF) {
            text += (char)c;
        }
        fclose(file);
    }
    return text;
}

inline void writeText(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    fputs(text.c_str(), file);
    fclose(file);
}

#endif
