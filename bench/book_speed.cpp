// Opening-book speed for both builds: builds the book of a generated PGN
// file of 2,000 random games (1 to 100 plies, results 1-0, 0-1, 1/2-1/2 in
// turn) in a temporary directory, as a batch run does, and prints games
// per second.
//   book_speed                      the measurement
//   book_speed --write-pgn FILE N   only writes N generated games to FILE
//                                   (the test fixture book_games.pgn is
//                                   "--write-pgn book_games.pgn 60")
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/random_games.h"
#include "engine/book.h"
#include "engine/startup.h"

static const int32_t BENCH_GAMES = 2000;
static const uint64_t BENCH_SEED = 2024;

static std::string generatedPgn(int32_t count) {
    return makeRandomPgn(count, BENCH_SEED, 100, "1-0 0-1 1/2-1/2 1-0 0-1 1/2-1/2 *");
}

static bool writeWholeFile(const char* path, const std::string& text) {
    FILE* file = fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
}

static int64_t fileSize(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int main(int argc, char** argv) {
    char directory[] = "/tmp/corvane-book-speed-XXXXXX";
    char* cwd = getcwd(nullptr, 0);
    if (argc == 4 && strcmp(argv[1], "--write-pgn") == 0) {
        // The module tables are built in a scratch directory: start-up
        // empties the log file of the current directory.
        if (mkdtemp(directory) == nullptr || chdir(directory) != 0) {
            return 1;
        }
        buildDistanceTables();
        initializeAllModules();
        std::string pgn = generatedPgn(atoi(argv[3]));
        if (chdir(cwd) != 0 || !writeWholeFile(argv[2], pgn)) {
            return 1;
        }
        std::string command = std::string("rm -rf ") + directory;
        return system(command.c_str()) == 0 ? 0 : 1;
    }
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0) {
        fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    buildDistanceTables();
    initializeAllModules();
    commandLineOptions.uciMode = 0;
    if (!writeWholeFile("games.pgn", generatedPgn(BENCH_GAMES))) {
        fprintf(stderr, "could not write games.pgn\n");
        return 1;
    }

    // The run's own lines go to /dev/null while it is timed.
    fflush(stdout);
    int savedOutput = dup(STDOUT_FILENO);
    int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    auto start = std::chrono::steady_clock::now();
    int32_t status = writeOpeningBook(&bookWriter, "games.pgn", BOOK_PLY_LIMIT);
    int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count();
    fflush(stdout);
    dup2(savedOutput, STDOUT_FILENO);
    close(nowhere);
    close(savedOutput);

    int64_t indexRecords = fileSize("games.pgn.idx") / BOOK_RECORD_SIZE;
    int64_t moveRecords = fileSize("games.pgn.mov") / BOOK_RECORD_SIZE;
    uint64_t gamesPerSecond = us > 0 ? static_cast<uint64_t>(BENCH_GAMES) * 1000000u / static_cast<uint64_t>(us) : 0;
    printf("book: %" PRId32 " games in %" PRId64 " ms, %" PRIu64 " games/s; %" PRId64
           " index records, %" PRId64 " move records%s\n",
           BENCH_GAMES, us / 1000, gamesPerSecond, indexRecords, moveRecords,
           status == 0 ? "" : " (FAILED)");
    std::string command = std::string("rm -rf ") + directory;
    if (chdir(cwd) != 0 || system(command.c_str()) != 0) {
        return 1;
    }
    free(cwd);
    return status == 0 ? 0 : 1;
}
