// Test module: the test-suite runner.
#include "engine/testsuite.h"

#include "board/pgn.h"
#include "engine/moduletest.h"

// The runner needs the search threads; until they exist only the failure on
// a file that cannot be opened is in place.
int32_t runTestSuite(const char* path) {
    PgnFile file = {};
    int32_t result = openPgnFile(&file, path);
    closePgnFile(&file);
    return result == 0 ? 0 : -1;
}

int32_t runModuleTestSuite() {
    return runTestSuite(MODULE_TEST_FILE);
}
