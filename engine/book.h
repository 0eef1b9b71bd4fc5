// Opening-book writer: for every position of the first plies of the decisive
// and drawn games of a PGN file, the moves played there, how many games
// played each and how they ended for the side to move.
//
// Two files of 16-byte little-endian records, named after the PGN file's
// base name with ".idx" and ".mov" appended, in the current directory
// (written under temporary names beside them, which replace them only when
// both files are complete):
//   index: a hash table of positions, BOOK_HOME_SLOTS home slots (key mod
//          BOOK_HOME_SLOTS) and overflow records appended and chained;
//          key u64, next i32, firstMove i32 (byte offsets, -1 none);
//   moves: per position a chain of move records; move u16, games u16,
//          score i16, 6 zero bytes, next i32.
// Every access seeks first and is checked; the first failure prints one
// "### Could not write opening book file" line, closes both files, removes
// the temporary files (the old book stays as it was) and makes every later
// step fail.
#ifndef CORVANE_ENGINE_BOOK_H
#define CORVANE_ENGINE_BOOK_H

#include <cstdio>

#include "corvane.h"
#include "board/pgn.h"

constexpr int32_t BOOK_HOME_SLOTS = 10007;
constexpr int32_t BOOK_RECORD_SIZE = 16;
constexpr int32_t BOOK_NONE = -1;       // no record: end of a chain, free slot
constexpr int32_t BOOK_PLY_LIMIT = 50;  // plies of each game that the batch run adds
// Byte offsets are signed 32-bit: the last record starts at 2^31 - 16.
constexpr int64_t BOOK_LAST_RECORD_OFFSET = 2147483648LL - BOOK_RECORD_SIZE;

// Game results as the Result tag gives them; BOOK_NO_RESULT excludes a game.
constexpr int32_t BOOK_NO_RESULT = 0;
constexpr int32_t BOOK_WHITE_WON = 1;
constexpr int32_t BOOK_DRAW = 2;
constexpr int32_t BOOK_BLACK_WON = 3;

struct BookIndexRecord {
    uint64_t key;       // hashValue of the position
    int32_t next;       // byte offset of the next record of the chain
    int32_t firstMove;  // byte offset of the first move record; -1: free slot
};

struct BookMoveRecord {
    uint16_t move;      // move word without value bits
    uint16_t games;     // games that played it here (stops at 65535)
    int16_t score;      // +1 per game won, -1 per game lost by the side to move
    uint8_t reserved[6];
    int32_t next;       // byte offset of the position's next move record
};

struct BookWriter {
    FILE* indexFile;
    FILE* movesFile;
    int32_t indexRecordCount;
    int32_t moveRecordCount;
    char* indexFileName;   // heap texts, freed by closeBookFiles: the targets
    char* movesFileName;
    int32_t failed;        // set by the first failed access
    char* indexTemporaryName;  // heap texts: the files being written, until
    char* movesTemporaryName;  // they are renamed or removed
};

extern BookWriter bookWriter;

// The whole book of a batch run: opens the PGN file, creates the empty
// book, adds the games (at most plyLimit plies of each) and closes the
// files. 0, or -1 after one "###" line: the PGN file names no regular file
// or cannot be opened or read, or a book file could not be written; the
// old book is then left as it was.
int32_t writeOpeningBook(BookWriter* book, const char* pgnPath, int32_t plyLimit);
// Creates both files for the PGN path, under temporary names, and writes
// the free home slots. 0, or -1 after the failure line.
int32_t createEmptyBookIndex(BookWriter* book, const char* pgnPath);
// Adds the games of the opened PGN file. 0, or -1 when a book file failed
// or a game's text could not be read (after its line; the book is
// abandoned).
int32_t buildBookFromPgn(BookWriter* book, PgnFile* pgn, const char* pgnPath, int32_t plyLimit);
// Closes the open files and, when both are complete, renames them over the
// targets; frees the names. 0, or -1 when the book failed now or before:
// then the temporary files are gone and the old book is as it was (unless
// the second rename failed after the first had replaced the index).
int32_t closeBookFiles(BookWriter* book);

int32_t addGameToBook(BookWriter* book, const GameRecord* game, int32_t plyLimit);
int32_t addBookMove(BookWriter* book, const Position* position, uint16_t move, int32_t result);
void updateBookMoveStats(BookMoveRecord* record, int32_t side, int32_t result);
int32_t addBookPosition(BookWriter* book, uint64_t key, const BookMoveRecord* record);
int32_t insertBookIndexEntry(BookWriter* book, const BookIndexRecord* entry);
// Byte offsets, or -1 when absent (or when the book failed: see failed).
int32_t findBookPosition(BookWriter* book, uint64_t key);
int32_t findBookMove(BookWriter* book, uint64_t key, uint16_t move);

// One record at a byte offset; 0, or -1 after the failure line.
int32_t readBookIndexRecord(BookWriter* book, BookIndexRecord* record, int32_t offset);
int32_t writeBookIndexRecord(BookWriter* book, const BookIndexRecord* record, int32_t offset);
int32_t readBookMoveRecord(BookWriter* book, BookMoveRecord* record, int32_t offset);
int32_t writeBookMoveRecord(BookWriter* book, const BookMoveRecord* record, int32_t offset);

// The result code of a Result tag text.
int32_t getBookResult(const char* resultTag);
// Byte offset of a new record after recordCount records, or -1 when it
// would start past BOOK_LAST_RECORD_OFFSET.
int32_t getNewBookRecordOffset(int32_t recordCount);

#endif
