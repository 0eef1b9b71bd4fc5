#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/random_games.h"
#include "board/io.h"
#include "board/pgn.h"
#include "board/tools.h"
#include "engine/book.h"
#include "tests/book_files.h"
#include "tests/files.h"
#include "tests/log_directory.h"
#include "tests/support.h"
#include "tests/unusable_files.h"

namespace {

using bookfiles::Entry;
using bookfiles::moveWord;

// The key of the position after the coordinate moves from the start.
uint64_t keyAfter(std::initializer_list<const char*> moves) {
    // The checks in here are EXPECT and not ASSERT because gtest's ASSERT macros return without a
    // value, which a function returning a key cannot do.
    GameRecord game = {};
    clearGameRecord(&game);
    for (const char* move : moves) {
        EXPECT_EQ(appendMoveToGame(&game, moveWord(move)), 0) << move;
    }
    SearchContext context = {};
    setupPositionFromGame(&context, &game);
    resetGameRecord(&game);
    return context.position.hashValue;
}

// The index of a book with no position: every home slot free.
std::string emptyIndex() {
    // The length 16 must be given: without it the string would end at the first zero byte. The
    // last eight bytes are two 32-bit fields of -1, firstMove and next.
    std::string record("\0\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff", 16);
    std::string index;
    for (int32_t i = 0; i < BOOK_HOME_SLOTS; i++) index += record;
    return index;
}

// The result tag and the move text are independent, so a test can make them disagree. The blank
// line at the end separates one game from the next when texts are joined.
std::string game(const char* white, const char* black, const char* result, const char* moves) {
    return std::string("[White \"") + white + "\"]\n[Black \"" + black + "\"]\n[Result \"" +
           result + "\"]\n\n" + moves + "\n\n";
}

class Book : public LogDirectoryTest {
protected:
    void SetUp() override {
        LogDirectoryTest::SetUp();
        ensureModulesInitialized();
        // The option is global, so it is set for each test and not inherited from whatever ran
        // before.
        commandLineOptions.uciMode = 0;
    }

    // Writes games.pgn (unless pgn is null) and builds its book as the batch
    // run does; keeps the output and the two files.
    int32_t build(const char* pgn) {
        // With null the directory stays as it is, which lets a test build from a PGN that it has
        // just deleted.
        if (pgn != nullptr) writeFile("games.pgn", pgn);
        testing::internal::CaptureStdout();
        BookWriter book;
        int32_t status = writeOpeningBook(&book, "games.pgn", BOOK_PLY_LIMIT);
        output = testing::internal::GetCapturedStdout();
        // Both streams have to be closed before the files are read below, as records could
        // otherwise still sit in a stream's buffer.
        EXPECT_EQ(book.indexFile, nullptr);
        EXPECT_EQ(book.movesFile, nullptr);
        index = readFile("games.pgn.idx");
        moves = readFile("games.pgn.mov");
        return status;
    }
    // Literals and nullptr still choose the pointer overload, since that needs no user-defined
    // conversion. A std::string must not be constructed from null.
    int32_t build(const std::string& pgn) { return build(pgn.c_str()); }

    // The book's record for the move in the position, by walking the files.
    Entry find(uint64_t key, const char* move) {
        for (const Entry& entry : bookfiles::walkBook(index, moves)) {
            if (entry.key == key && entry.move == moveWord(move)) return entry;
        }
        // A move that is not in the book comes back with zero games and zero score, so a test
        // expecting a count fails on the comparison.
        return {key, moveWord(move), 0, 0};
    }

    // These hold the result of the last build(). Tests that use a BookWriter directly must load
    // index and moves themselves before walking them.
    std::string output;
    std::string index;
    std::string moves;
};

// The five plies make four different position and move pairs, because both games begin with e4.
// Hence four move records of 16 bytes in the tests below.
const std::string TWO_WINS = game("A", "B", "1-0", "1. e4 e5 2. Nf3 1-0") +
                             game("C", "D", "1-0", "1. e4 c5 1-0");

// An empty PGN file gives the empty book; a missing one gives none: its
// line, and the book that was there stays.
TEST_F(Book, EmptyPgnGivesAnEmptyBookAndAMissingOneNone) {
    ASSERT_EQ(build(""), 0);
    EXPECT_EQ(index.size(), 160112u);
    EXPECT_EQ(index, emptyIndex());
    EXPECT_EQ(moves, "");
    EXPECT_EQ(output, "\nProcessing book file 'games.pgn' [0 game(s)]\n");
    EXPECT_EQ(logContents(), output);

    ASSERT_EQ(unlink("games.pgn"), 0);
    ASSERT_EQ(build(nullptr), -1);
    EXPECT_TRUE(index == emptyIndex());
    EXPECT_EQ(moves, "");
    EXPECT_EQ(output, "### Could not read PGN file 'games.pgn'. ###\n");
}

TEST_F(Book, TwoWinsOfWhite) {
    ASSERT_EQ(build(TWO_WINS), 0);
    EXPECT_EQ(output,
              "\nProcessing book file 'games.pgn' [2 game(s)]\n"
              "Processing book game #1.\nProcessing book game #2.\n");
    const uint64_t start = keyAfter({});
    const uint64_t e4 = keyAfter({"e2e4"});
    const uint64_t e4e5 = keyAfter({"e2e4", "e7e5"});
    // From-square plus 64 times to-square: e2 is 12 and e4 is 28, so 12 + 64 * 28 = 1804.
    EXPECT_EQ(moveWord("e2e4"), 1804);
    EXPECT_EQ(find(start, "e2e4").games, 2);
    EXPECT_EQ(find(start, "e2e4").score, 2);
    EXPECT_EQ(find(e4, "e7e5").games, 1);
    // Scores are kept from the view of the side making the move. White won this game, so Black's
    // reply counts -1 while White's moves count +1.
    EXPECT_EQ(find(e4, "e7e5").score, -1);
    EXPECT_EQ(find(e4, "c7c5").games, 1);
    EXPECT_EQ(find(e4, "c7c5").score, -1);
    EXPECT_EQ(find(e4e5, "g1f3").games, 1);
    EXPECT_EQ(find(e4e5, "g1f3").score, 1);
    EXPECT_EQ(moves.size(), 4u * 16);
    EXPECT_EQ(bookfiles::walkBook(index, moves).size(), 4u);
    // Three positions have moves; the first move record is the start
    // position's e2e4, and e4's replies are linked in the order played.
    int32_t positions = 0;
    // Counts index records that own a move list: the start, the position after e4 and the one
    // after e4 e5. The final position of a game is not entered, as no move follows it.
    for (int64_t offset = 0; offset < (int64_t)index.size(); offset += 16) {
        positions += bookfiles::indexRecordAt(index, offset).firstMove != BOOK_NONE;
    }
    EXPECT_EQ(positions, 3);
    EXPECT_EQ(bookfiles::moveRecordAt(moves, 0).move, 1804);
    EXPECT_EQ(bookfiles::moveRecordAt(moves, 16).move, moveWord("e7e5"));
    // Records are appended in the order first played: e2e4 at 0, e7e5 at 16, g1f3 at 32. The
    // second game only updates e2e4 and then appends c7c5 at 48, so the reply list jumps over
    // g1f3.
    EXPECT_EQ(bookfiles::moveRecordAt(moves, 16).next, 48);
    EXPECT_EQ(bookfiles::moveRecordAt(moves, 48).move, moveWord("c7c5"));
}

TEST_F(Book, ThirdGameUpdatesInPlaceAndADrawAddsGamesOnly) {
    ASSERT_EQ(build(TWO_WINS + game("E", "F", "1/2-1/2", "1. e4 e5 1/2-1/2") +
                    game("G", "H", "0-1", "1. e4 c5 0-1")),
              0);
    const uint64_t start = keyAfter({});
    const uint64_t e4 = keyAfter({"e2e4"});
    EXPECT_EQ(find(start, "e2e4").games, 4);
    EXPECT_EQ(find(start, "e2e4").score, 1); // +1 +1, a draw, -1
    EXPECT_EQ(find(e4, "e7e5").games, 2);
    // The loss in the first game gives -1 and the draw adds 0, while the game count rises to 2.
    EXPECT_EQ(find(e4, "e7e5").score, -1);
    EXPECT_EQ(find(e4, "c7c5").games, 2);
    EXPECT_EQ(find(e4, "c7c5").score, 0);    // lost once, won once by Black
    EXPECT_EQ(moves.size(), 4u * 16);         // no record added
}

TEST_F(Book, PliesBeyondTheLimitAreLeftOut) {
    // An 80-ply game of random moves whose first 51 positions all differ.
    GameRecord played = {};
    clearGameRecord(&played);
    // The score checks below need this result to be still in place when the text is written. A
    // game without a result would be skipped and leave the book empty.
    strcpy(played.result, "1-0");
    // Random games may end early or repeat a position, so seeds are tried until one fits. A
    // repetition would merge counts and break the check for one game per entry. The 51st position
    // must differ too, as it is later shown to be absent from the book.
    for (uint64_t seed = 80;; seed++) {
        resetGameRecord(&played);
        uint64_t state = seed;
        playRandomGame(&played, &state, 80);
        std::set<uint64_t> keys;
        int32_t plies = 0;
        for (const MoveNode* node = played.firstMove; node != nullptr; node = node->next) {
            if (plies++ <= 50) keys.insert(node->position.hashValue);
        }
        if (plies == 80 && keys.size() == 51) break;
    }
    char* text = writePgnGame(&played);
    ASSERT_EQ(build(text), 0);
    // The text from writePgnGame belongs to the caller and is released with free.
    free(text);
    std::vector<Entry> entries = bookfiles::walkBook(index, moves);
    EXPECT_EQ(entries.size(), 50u);
    EXPECT_EQ(moves.size(), 50u * 16);
    const MoveNode* node = played.firstMove;
    for (int32_t ply = 0; ply < 50; ply++, node = node->next) {
        char move[MOVE_TEXT_SIZE];
        moveToText(getNodeMove(node), move);
        Entry entry = find(node->position.hashValue, move);
        EXPECT_EQ(entry.games, 1) << ply;
        EXPECT_EQ(entry.score, node->position.activeColor == WHITE ? 1 : -1) << ply;
    }
    // After 50 steps the node is the 51st, the first beyond the limit, and the position before its
    // move must not occur as a key.
    for (const Entry& entry : entries) EXPECT_NE(entry.key, node->position.hashValue);
    resetGameRecord(&played);
}

// The result tag must match exactly: "1-0 " with a trailing blank is refused although the move
// text ends in a proper 1-0. In the last game not even the legal e4 e5 is entered, and the
// reader's line comes before "Processing" because the game is loaded first.
TEST_F(Book, SkipsGamesWithoutResultOrFromASetUpPosition) {
    const std::string skipped =
        game("A", "B", "*", "1. e4 *") + game("C", "D", "", "1. d4") +
        game("E", "F", "1-0 ", "1. c4 1-0") +
        "[White \"G\"]\n[Black \"H\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n"
        "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. O-O 1-0\n\n"
        // A FEN tag without SetUp is a set-up position as well.
        "[White \"I\"]\n[Black \"J\"]\n[Result \"0-1\"]\n"
        "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. O-O 0-1\n\n" +
        // A game that cannot be read is passed over with the reader's line.
        game("K", "L", "1-0", "1. e4 e5 2. Ke3 1-0");
    ASSERT_EQ(build(skipped), 0);
    EXPECT_EQ(output,
              "\nProcessing book file 'games.pgn' [6 game(s)]\n"
              "Processing book game #1.\nSkipping book game A-B.\n"
              "Processing book game #2.\nSkipping book game C-D.\n"
              "Processing book game #3.\nSkipping book game E-F.\n"
              "Processing book game #4.\nSkipping book game G-H.\n"
              "Processing book game #5.\nSkipping book game I-J.\n"
              "### Illegal move: Ke3 1-0\nProcessing book game #6.\n");
    EXPECT_EQ(index, emptyIndex());
    EXPECT_EQ(moves, "");
}

// A record for one game with score 0 and no successor. Its fields fill the 16 bytes of the file
// format: three 16-bit values, six padding bytes and a 32-bit link.
BookMoveRecord moveRecord(uint16_t move) {
    return {move, 1, 0, {0, 0, 0, 0, 0, 0}, BOOK_NONE};
}

TEST_F(Book, KeysOfOneHomeSlotChainThroughOverflowRecords) {
    BookWriter book;
    ASSERT_EQ(createEmptyBookIndex(&book, "games.pgn"), 0);
    // The keys 5, 10012 and 20019 all leave remainder 5 modulo 10007. The first takes the home
    // record at offset 80, the others are appended behind the home slots at 160112 and 160128.
    const uint64_t keys[3] = {5, 5 + 10007, 5 + 2 * 10007};
    for (int32_t i = 0; i < 3; i++) {
        BookMoveRecord record = moveRecord(static_cast<uint16_t>(100 + i));
        ASSERT_EQ(addBookPosition(&book, keys[i], &record), 0);
    }
    // A second move of the first key joins its move list.
    BookMoveRecord second = moveRecord(200);
    ASSERT_EQ(addBookPosition(&book, keys[0], &second), 0);
    EXPECT_EQ(findBookPosition(&book, keys[1]), 160112);
    EXPECT_EQ(findBookPosition(&book, keys[2]), 160128);
    // Two ways to miss: key 6 meets a free home slot, while 5 + 3 * 10007 shares slot 5 and is
    // compared with the whole chain before the search gives up.
    EXPECT_EQ(findBookPosition(&book, 6), BOOK_NONE);
    EXPECT_EQ(findBookPosition(&book, 5 + 3 * 10007), BOOK_NONE);
    EXPECT_EQ(findBookMove(&book, keys[0], 200), 48);
    // Move 101 exists in the file but belongs to the second key, so a search must stay within the
    // move list of its own position.
    EXPECT_EQ(findBookMove(&book, keys[0], 101), BOOK_NONE);
    EXPECT_EQ(book.indexRecordCount, 10009);
    EXPECT_EQ(book.moveRecordCount, 4);
    // The files are read only after the close, which writes out what the streams still buffer.
    ASSERT_EQ(closeBookFiles(&book), 0);

    index = readFile("games.pgn.idx");
    moves = readFile("games.pgn.mov");
    ASSERT_EQ(index.size(), 160144u);
    bookfiles::IndexRecord home = bookfiles::indexRecordAt(index, 5 * 16);
    EXPECT_EQ(home.key, 5u);
    EXPECT_EQ(home.firstMove, 0);
    EXPECT_EQ(home.next, 160112);
    bookfiles::IndexRecord overflow = bookfiles::indexRecordAt(index, 160112);
    EXPECT_EQ(overflow.key, keys[1]);
    EXPECT_EQ(overflow.firstMove, 16);
    EXPECT_EQ(overflow.next, 160128);
    EXPECT_EQ(bookfiles::indexRecordAt(index, 160128).next, BOOK_NONE);
    EXPECT_EQ(bookfiles::moveRecordAt(moves, 0).next, 48);
    EXPECT_EQ(bookfiles::moveRecordAt(moves, 48).move, 200);
    int64_t overflowRecords = 0;
    EXPECT_EQ(bookfiles::walkBook(index, moves, &overflowRecords).size(), 4u);
    EXPECT_EQ(overflowRecords, 2);
}

// The book of many random games, walked record by record, holds exactly
// what the games say: per position and move, the games and the score.
TEST_F(Book, StructureWalkOfManyGames) {
    const std::string pgn = makeRandomPgn(300, 7, 70, "1-0 0-1 1/2-1/2 * 1-0 0-1");
    ASSERT_EQ(build(pgn), 0);

    std::map<std::pair<uint64_t, uint16_t>, std::pair<int32_t, int32_t>> expected;
    PgnFile file;
    ASSERT_EQ(openPgnFile(&file, "games.pgn"), 0);
    for (uint64_t n = 1; n <= file.gameCount; n++) {
        GameRecord* record = loadGameFromPgnFile(&file, n);
        ASSERT_NE(record, nullptr);
        std::string result = record->result;
        int32_t plies = 0;
        // Repeats the writer's rules independently: games without a result are left out, and of
        // the others the first 50 plies count. A draw adds a game but no score.
        for (const MoveNode* node = record->firstMove; node != nullptr && plies < 50 && result != "*";
             node = node->next, plies++) {
            auto& counts = expected[{node->position.hashValue, (uint16_t)getNodeMove(node)}];
            counts.first++;
            int32_t white = result == "1-0" ? 1 : result == "0-1" ? -1 : 0;
            counts.second += node->position.activeColor == WHITE ? white : -white;
        }
        freeGameRecord(record);
    }
    closePgnFile(&file);

    int64_t overflowRecords = 0;
    std::vector<Entry> entries = bookfiles::walkBook(index, moves, &overflowRecords);
    // The sizes are compared first because the loop below starts from the book's entries and would
    // not notice an expected one that is absent.
    ASSERT_EQ(entries.size(), expected.size());
    for (const Entry& entry : entries) {
        auto found = expected.find({entry.key, entry.move});
        ASSERT_NE(found, expected.end());
        EXPECT_EQ(entry.games, found->second.first);
        EXPECT_EQ(entry.score, found->second.second);
    }
    std::set<uint64_t> keys;
    std::set<uint64_t> slots;
    for (const auto& item : expected) {
        keys.insert(item.first.first);
        slots.insert(item.first.first % BOOK_HOME_SLOTS);
    }
    // The first key of a slot uses the home record and each further key costs one overflow record.
    // Three keys in one slot, for instance, give 3 - 1 = 2.
    EXPECT_EQ(overflowRecords, (int64_t)(keys.size() - slots.size()));
    // Makes sure that the sample really produced collisions, without which the chains would go
    // untested.
    EXPECT_GT(overflowRecords, 0);
    EXPECT_EQ(index.size(), 16 * (10007 + (size_t)overflowRecords));
}

// ---------------------------------------------------------------- failures

TEST(BookStats, CountersStopAtTheirLimits) {
    // The counters saturate and do not wrap: games stay at 65535, the score stays within -32767 to
    // 32767. The score still moves when the game count is full, and it can leave its limit again,
    // as the last case shows with -32767 going to -32766.
    struct {
        uint16_t games;
        int16_t score;
        int32_t side;
        int32_t result;
        uint16_t gamesAfter;
        int16_t scoreAfter;
    } cases[] = {
        {0, 0, WHITE, BOOK_WHITE_WON, 1, 1},
        {0, 0, BLACK, BOOK_WHITE_WON, 1, -1},
        {0, 0, WHITE, BOOK_BLACK_WON, 1, -1},
        {0, 0, BLACK, BOOK_BLACK_WON, 1, 1},
        {7, 3, BLACK, BOOK_DRAW, 8, 3},
        {65534, 0, WHITE, BOOK_DRAW, 65535, 0},
        {65535, 0, WHITE, BOOK_DRAW, 65535, 0},
        {65535, 32766, WHITE, BOOK_WHITE_WON, 65535, 32767},
        {65535, 32767, WHITE, BOOK_WHITE_WON, 65535, 32767},
        {65535, -32766, BLACK, BOOK_WHITE_WON, 65535, -32767},
        {65535, -32767, BLACK, BOOK_WHITE_WON, 65535, -32767},
        {65535, -32767, BLACK, BOOK_BLACK_WON, 65535, -32766},
    };
    for (auto& c : cases) {
        BookMoveRecord record = {1804, c.games, c.score, {0, 0, 0, 0, 0, 0}, BOOK_NONE};
        updateBookMoveStats(&record, c.side, c.result);
        EXPECT_EQ(record.games, c.gamesAfter) << c.games << " " << c.score;
        EXPECT_EQ(record.score, c.scoreAfter) << c.games << " " << c.score;
    }
}

TEST(BookStats, RecordOffsetsEndAtTheFormatLimit) {
    EXPECT_EQ(getNewBookRecordOffset(0), 0);
    EXPECT_EQ(getNewBookRecordOffset(10007), 160112);
    // The offset is 16 times the record count and must fit a signed 32-bit field. (2^27 - 1) * 16
    // = 2147483632 still fits, while 2^27 * 16 = 2^31 is one more than INT32_MAX.
    EXPECT_EQ(getNewBookRecordOffset((1 << 27) - 1), 2147483632);
    EXPECT_EQ(getNewBookRecordOffset(1 << 27), BOOK_NONE);
    EXPECT_EQ(getNewBookRecordOffset(INT32_MAX), BOOK_NONE);
    EXPECT_EQ(getNewBookRecordOffset(-1), BOOK_NONE);
}

// Serves as a printf format, so it must keep exactly one %s for the file name.
const char* const FAILURE_LINE = "### Could not write opening book file '%s'. ###\n";

std::string failureLine(const char* name) {
    char line[256];
    snprintf(line, sizeof(line), FAILURE_LINE, name);
    return line;
}

// The names in the working directory, sorted.
std::vector<std::string> directoryNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// While it lives, files of this process cannot grow past the size: a write
// beyond it fails (the signal that would end the process is ignored).
struct FileSizeLimit {
    rlimit saved = {};
    void (*savedHandler)(int) = SIG_DFL;
    explicit FileSizeLimit(rlim_t bytes) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        savedHandler = signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedHandler);
    }
};

// The moves file of a new book, replaced by the full device: its writes
// fail at the flush of the stream's buffer (the next seek, or the close).
void putMovesOnTheFullDevice(BookWriter* book) {
    fclose(book->movesFile);
    book->movesFile = fopen("/dev/full", "w+b");
    ASSERT_NE(book->movesFile, nullptr);
}

// A write that fails stops the book with one line: the index beyond a file
// size limit, the moves on the full device (at a write, or at the close).
// The temporary files are removed and the old book stays as it was.
TEST_F(Book, FailedWritesLeaveTheOldBook) {
    ASSERT_EQ(build(TWO_WINS), 0);
    const std::string oldIndex = index;
    const std::string oldMoves = moves;
    const std::vector<std::string> names = directoryNames();
    struct {
        const char* failingFile;
        const char* pgn;
        int32_t plyCount;
    } cases[] = {
        {"games.pgn.idx", "", 0},
        {"games.pgn.mov", "[Result \"1-0\"]\n\n1. e4 1-0\n", 1},   // fails at the close
        {"games.pgn.mov", "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n", 4},
    };
    for (auto& c : cases) {
        writeFile("games.pgn", c.pgn);
        testing::internal::CaptureStdout();
        BookWriter book;
        int32_t status;
        if (c.plyCount == 0) {
            FileSizeLimit limit(100000);
            status = writeOpeningBook(&book, "games.pgn", BOOK_PLY_LIMIT);
        } else {
            PgnFile pgn = {};
            EXPECT_EQ(openPgnFile(&pgn, "games.pgn"), 0);
            EXPECT_EQ(createEmptyBookIndex(&book, "games.pgn"), 0);
            putMovesOnTheFullDevice(&book);
            buildBookFromPgn(&book, &pgn, "games.pgn", BOOK_PLY_LIMIT);
            closePgnFile(&pgn);
            status = closeBookFiles(&book);
        }
        output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, -1) << c.failingFile << " " << c.plyCount;
        EXPECT_EQ(book.indexFile, nullptr);
        EXPECT_EQ(book.movesFile, nullptr);
        EXPECT_EQ(book.failed, 1);
        // Exactly one failure line, after whatever the build printed.
        size_t at = output.find("###");
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.substr(at), failureLine(c.failingFile)) << c.plyCount;
        EXPECT_TRUE(readFile("games.pgn.idx") == oldIndex) << c.plyCount;
        EXPECT_TRUE(readFile("games.pgn.mov") == oldMoves) << c.plyCount;
        EXPECT_EQ(directoryNames(), names) << c.plyCount;
    }
}

TEST_F(Book, AccessesAfterAFailureFailSilently) {
    BookWriter book;
    ASSERT_EQ(createEmptyBookIndex(&book, "games.pgn"), 0);
    putMovesOnTheFullDevice(&book);
    testing::internal::CaptureStdout();
    BookMoveRecord record = moveRecord(1804);
    int32_t status = 0;
    for (uint64_t key = 1; key < 1000 && status == 0; key++) {
        status = addBookPosition(&book, key, &record);
    }
    EXPECT_EQ(status, -1);
    EXPECT_EQ(findBookPosition(&book, 1), BOOK_NONE);
    BookIndexRecord entry;
    EXPECT_EQ(readBookIndexRecord(&book, &entry, 0), -1);
    PgnFile pgn = {};
    EXPECT_EQ(buildBookFromPgn(&book, &pgn, "games.pgn", BOOK_PLY_LIMIT), -1);
    EXPECT_EQ(closeBookFiles(&book), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), failureLine("games.pgn.mov"));
    EXPECT_EQ(directoryNames(), std::vector<std::string>{});
}

TEST_F(Book, RecordsPastTheOffsetLimitAreRefused) {
    BookWriter book;
    ASSERT_EQ(createEmptyBookIndex(&book, "games.pgn"), 0);
    testing::internal::CaptureStdout();
    book.moveRecordCount = 1 << 27;
    BookMoveRecord record = moveRecord(1804);
    EXPECT_EQ(addBookPosition(&book, 5, &record), -1);
    EXPECT_EQ(closeBookFiles(&book), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), failureLine("games.pgn.mov"));

    ASSERT_EQ(createEmptyBookIndex(&book, "games.pgn"), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(addBookPosition(&book, 5, &record), 0);
    book.indexRecordCount = 1 << 27;
    EXPECT_EQ(addBookPosition(&book, 5 + 10007, &record), -1);
    EXPECT_EQ(closeBookFiles(&book), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), failureLine("games.pgn.idx"));
    // Neither book was kept, and no temporary file is left.
    EXPECT_EQ(directoryNames(), std::vector<std::string>{});
}

// An input that names no readable regular file is refused before any book
// file is made: one line naming it, the book there stays as it was (and a
// FIFO or /dev/zero never holds the run up: the alarm ends the test program
// instead).
TEST_F(Book, UnusableInputKeepsTheOldBook) {
    const std::vector<UnusableFile> files = makeUnusableFiles(".");
    for (const UnusableFile& f : files) {
        writeFile(f.base + ".idx", "old index of " + f.base);
        writeFile(f.base + ".mov", "old moves of " + f.base);
    }
    writeFile("corvane.log", "");
    const std::vector<std::string> names = directoryNames();
    for (const UnusableFile& f : files) {
        testing::internal::CaptureStdout();
        BookWriter book;
        alarm(20);
        int32_t status = writeOpeningBook(&book, f.path.c_str(), BOOK_PLY_LIMIT);
        alarm(0);
        output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, -1) << f.kind;
        EXPECT_EQ(output, "### Could not read PGN file '" + f.path + "'. ###\n") << f.kind;
        EXPECT_EQ(readFile(f.base + ".idx"), "old index of " + f.base) << f.kind;
        EXPECT_EQ(readFile(f.base + ".mov"), "old moves of " + f.base) << f.kind;
        EXPECT_EQ(directoryNames(), names) << f.kind;
    }
}

// A game whose text cannot be read as indexed (the file has shrunk) ends
// the book: its line, and no part of the new book replaces the old one.
TEST_F(Book, GameThatCannotBeReadLeavesTheOldBook) {
    ASSERT_EQ(build(TWO_WINS), 0);
    const std::string oldIndex = index;
    const std::string oldMoves = moves;
    const std::vector<std::string> names = directoryNames();
    // Game 2 is long, so that the stream's buffer no longer holds it.
    writeFile("games.pgn", game("E", "F", "1-0", "1. d4 d5 1-0") +
                               game("G", "H", "1-0", ("1. e4 {" + std::string(50000, 'c') +
                                                      "} e5 1-0").c_str()) +
                               TWO_WINS);
    PgnFile pgn = {};
    ASSERT_EQ(openPgnFile(&pgn, "games.pgn"), 0);
    ASSERT_EQ(pgn.gameCount, 4u);
    ASSERT_EQ(truncate("games.pgn", 60), 0);
    testing::internal::CaptureStdout();
    BookWriter book;
    ASSERT_EQ(createEmptyBookIndex(&book, "games.pgn"), 0);
    EXPECT_EQ(buildBookFromPgn(&book, &pgn, "games.pgn", BOOK_PLY_LIMIT), -1);
    EXPECT_EQ(closeBookFiles(&book), -1);
    output = testing::internal::GetCapturedStdout();
    closePgnFile(&pgn);
    EXPECT_EQ(output,
              "\nProcessing book file 'games.pgn' [4 game(s)]\n"
              "Processing book game #1.\n"
              "### Could not read PGN file 'games.pgn'. ###\n");
    EXPECT_TRUE(readFile("games.pgn.idx") == oldIndex);
    EXPECT_TRUE(readFile("games.pgn.mov") == oldMoves);
    EXPECT_EQ(directoryNames(), names);
}

// A new book replaces the old one whole, with the permissions that a newly
// created file gets, and leaves no other file.
TEST_F(Book, NewBookReplacesTheOldOne) {
    ASSERT_EQ(build(TWO_WINS), 0);
    const std::string twoWinsMoves = moves;
    mode_t savedMask = umask(022);
    ASSERT_EQ(build(game("E", "F", "0-1", "1. d4 d5 0-1")), 0);
    umask(savedMask);
    EXPECT_EQ(moves.size(), 2u * 16);
    EXPECT_NE(moves, twoWinsMoves);
    EXPECT_EQ(bookfiles::walkBook(index, moves).size(), 2u);
    EXPECT_EQ(find(keyAfter({}), "d2d4").score, -1);
    for (const char* name : {"games.pgn.idx", "games.pgn.mov"}) {
        struct stat status;
        ASSERT_EQ(stat(name, &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644u) << name;
    }
    EXPECT_EQ(directoryNames(),
              (std::vector<std::string>{"corvane.log", "games.pgn", "games.pgn.idx",
                                        "games.pgn.mov"}));
}

TEST_F(Book, FilesAreNamedAfterTheBaseName) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writeFile("sub/a.pgn", TWO_WINS);
    testing::internal::CaptureStdout();
    BookWriter book;
    EXPECT_EQ(writeOpeningBook(&book, "sub/a.pgn", BOOK_PLY_LIMIT), 0);
    // Ends the capture and drops the text; gtest allows one stdout capture at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("a.pgn.idx").size(), 160112u);
    EXPECT_EQ(readFile("a.pgn.mov").size(), 64u);
    EXPECT_EQ(readFile("sub/a.pgn"), TWO_WINS);
    // The book goes into the current directory and not beside the PGN. readFile gives this marker
    // for a file that does not exist.
    EXPECT_EQ(readFile("sub/a.pgn.idx"), "<missing>");
}

} // namespace
