// Test fixture: runs each test in a fresh temporary working directory, so
// that the log file "corvane.log" can be read back, and restores the
// directory and the UCI-mode flag afterwards.
#ifndef CORVANE_TESTS_LOG_DIRECTORY_H
#define CORVANE_TESTS_LOG_DIRECTORY_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane.h"

class LogDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(savedDirectory, sizeof(savedDirectory)), nullptr);
        snprintf(directory, sizeof(directory), "/tmp/corvane-log-XXXXXX");
        ASSERT_NE(mkdtemp(directory), nullptr);
        ASSERT_EQ(chdir(directory), 0);
        savedUciMode = commandLineOptions.uciMode;
    }

    void TearDown() override {
        commandLineOptions.uciMode = savedUciMode;
        EXPECT_EQ(chdir(savedDirectory), 0);
        std::string command = std::string("rm -rf ") + directory;
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // The log file's text, or "<missing>" when there is none.
    static std::string logContents() {
        FILE* file = fopen("corvane.log", "r");
        if (file == nullptr) {
            return "<missing>";
        }
        std::string text;
        int c;
        while ((c = fgetc(file)) != EOF) {
            text += static_cast<char>(c);
        }
        fclose(file);
        return text;
    }

    char savedDirectory[4096];
    char directory[64];
    uint8_t savedUciMode = 1;
};

#endif
