// Opening-book writer: builds the index and moves files from a PGN file.
#include "engine/book.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "board/position.h"
#include "board/tools.h"

// Builds an opening book from a PGN file as two linked files of fixed-size records. The index file
// is a hash table: a fixed run of home slots, then overflow entries chained by file offset; an
// entry's firstMove starts a chain of move records in the moves file. For each accepted game, the
// moves up to the ply limit are looked up by position hash and either counted in place or
// appended. The BookWriter carries the files, the record counts and a failed flag that stays set
// once raised, so that later steps do nothing. Work goes to temporary files, which closeBookFiles
// renames over the targets at the end.
BookWriter bookWriter = {};

// A slot is free when firstMove is BOOK_NONE. Key 0 is no marker, because a real position may hash
// to 0.
static const BookIndexRecord FREE_INDEX_RECORD = {0, BOOK_NONE, BOOK_NONE};

// ---------------------------------------------------------------- failures

// Closes both files and removes what was written of the new book; the old
// book stays as it was. Every later access fails at once.
static void abandonBook(BookWriter* book) {
    // accessBookRecord and replaceBookFile test this flag, so after it is set no record is read or
    // written and no file is renamed.
    book->failed = 1;
    for (FILE** file : {&book->indexFile, &book->movesFile}) {
        // The null tests here and below let this run again on a book that is already abandoned, or
        // on one whose files were only partly created.
        if (*file != nullptr) {
            fclose(*file);
            *file = nullptr;
        }
    }
    // Only the temporary names go. The target names stay allocated until closeBookFiles frees
    // them, so that call is needed after a failure too.
    for (char** name : {&book->indexTemporaryName, &book->movesTemporaryName}) {
        if (*name != nullptr) {
            unlink(*name);
            free(*name);
            *name = nullptr;
        }
    }
}

// Reports the first failure of the book once, and abandons the book.
static int32_t failBook(BookWriter* book, const char* fileName) {
    // The test must precede abandonBook, which sets the flag; the other way round nothing would be
    // printed.
    if (!book->failed) {
        printOrLog("### Could not write opening book file '%s'. ###\n",
                   fileName != nullptr ? fileName : "");
    }
    abandonBook(book);
    return -1;
}

// Offset of the record that would follow recordCount existing ones, or BOOK_NONE when the file is
// full. It reserves nothing: the caller raises its count itself.
int32_t getNewBookRecordOffset(int32_t recordCount) {
    // The product is formed in 64 bits so that a large count is caught by the limit test instead
    // of overflowing before it.
    int64_t offset = static_cast<int64_t>(recordCount) * BOOK_RECORD_SIZE;
    if (recordCount < 0 || offset > BOOK_LAST_RECORD_OFFSET) {
        return BOOK_NONE;
    }
    return static_cast<int32_t>(offset);
}

// ---------------------------------------------------------------- records

// Little-endian fields, the same bytes in every build.
static void putBytes(uint8_t* bytes, uint64_t value, int32_t size) {
    // Lowest byte first: 0x1234 in two bytes is stored as 0x34, 0x12.
    for (int32_t i = 0; i < size; i++) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Inverse of putBytes. It starts at the highest byte, so 0x34, 0x12 gives 0x12 first and then
// 0x1234. Signed fields get their sign back from the caller's cast to the field's width.
static uint64_t getBytes(const uint8_t* bytes, int32_t size) {
    uint64_t value = 0;
    for (int32_t i = size - 1; i >= 0; i--) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Seeks to the offset and reads or writes one record of the file.
static int32_t accessBookRecord(BookWriter* book, FILE* file, const char* fileName,
                                uint8_t* bytes, int32_t offset, bool writing) {
    if (book->failed) {
        return -1;
    }
    // The seek also serves the C rule that a stream open for update needs a positioning call
    // between a read and a write.
    if (file == nullptr || offset < 0 || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return failBook(book, fileName);
    }
    size_t done = writing ? fwrite(bytes, BOOK_RECORD_SIZE, 1, file)
                          : fread(bytes, BOOK_RECORD_SIZE, 1, file);
    // A short read counts as a failure like a short write, so an offset past the end of the file
    // abandons the book. A successful write may still sit in the stream's buffer; closeBookFile
    // catches errors that show up later.
    return done == 1 ? 0 : failBook(book, fileName);
}

// Layout: key in bytes 0-7, next in 8-11, firstMove in 12-15. On failure the record is left
// untouched.
int32_t readBookIndexRecord(BookWriter* book, BookIndexRecord* record, int32_t offset) {
    uint8_t bytes[BOOK_RECORD_SIZE];
    if (accessBookRecord(book, book->indexFile, book->indexFileName, bytes, offset, false) != 0) {
        return -1;
    }
    record->key = getBytes(bytes, 8);
    record->next = static_cast<int32_t>(getBytes(bytes + 8, 4));
    record->firstMove = static_cast<int32_t>(getBytes(bytes + 12, 4));
    return 0;
}

int32_t writeBookIndexRecord(BookWriter* book, const BookIndexRecord* record, int32_t offset) {
    uint8_t bytes[BOOK_RECORD_SIZE];
    putBytes(bytes, record->key, 8);
    // The offsets are signed; going through uint32_t keeps their bit pattern, and the reader's
    // cast to int32_t restores it.
    putBytes(bytes + 8, static_cast<uint32_t>(record->next), 4);
    putBytes(bytes + 12, static_cast<uint32_t>(record->firstMove), 4);
    return accessBookRecord(book, book->indexFile, book->indexFileName, bytes, offset, true);
}

// Layout: move in bytes 0-1, games in 2-3, score in 4-5, reserved bytes from 6, next in 12-15.
int32_t readBookMoveRecord(BookWriter* book, BookMoveRecord* record, int32_t offset) {
    uint8_t bytes[BOOK_RECORD_SIZE];
    if (accessBookRecord(book, book->movesFile, book->movesFileName, bytes, offset, false) != 0) {
        return -1;
    }
    record->move = static_cast<uint16_t>(getBytes(bytes, 2));
    record->games = static_cast<uint16_t>(getBytes(bytes + 2, 2));
    record->score = static_cast<int16_t>(getBytes(bytes + 4, 2));
    memcpy(record->reserved, bytes + 6, sizeof(record->reserved));
    record->next = static_cast<int32_t>(getBytes(bytes + 12, 4));
    return 0;
}

int32_t writeBookMoveRecord(BookWriter* book, const BookMoveRecord* record, int32_t offset) {
    uint8_t bytes[BOOK_RECORD_SIZE];
    putBytes(bytes, record->move, 2);
    putBytes(bytes + 2, record->games, 2);
    // A score of -3 becomes 0xFFFD, stored as 0xFD, 0xFF; the int16_t cast in readBookMoveRecord
    // turns it back into -3.
    putBytes(bytes + 4, static_cast<uint16_t>(record->score), 2);
    memcpy(bytes + 6, record->reserved, sizeof(record->reserved));
    putBytes(bytes + 12, static_cast<uint32_t>(record->next), 4);
    return accessBookRecord(book, book->movesFile, book->movesFileName, bytes, offset, true);
}

// ---------------------------------------------------------------- files

// The PGN file's base name with the extension appended (a heap text).
static char* getBookFileName(const char* pgnPath, const char* extension) {
    // The directory is dropped, so the book files land in the current directory, and the extension
    // is added, not exchanged: "games/a.pgn" with ".idx" gives "a.pgn.idx".
    const char* slash = strrchr(pgnPath, '/');
    const char* base = slash != nullptr ? slash + 1 : pgnPath;
    size_t baseLength = strlen(base);
    size_t extensionLength = strlen(extension);
    char* name = static_cast<char*>(malloc(baseLength + extensionLength + 1));
    if (name != nullptr) {
        memcpy(name, base, baseLength);
        memcpy(name + baseLength, extension, extensionLength + 1);
    }
    return name;
}

// The heap text name + ".XXXXXX", a template for mkstemp.
static char* getTemporaryNameTemplate(const char* name) {
    static const char SUFFIX[] = ".XXXXXX";
    size_t length = strlen(name);
    // sizeof(SUFFIX) includes the terminating NUL, so both the allocation and the copy below cover
    // it.
    char* temporary = static_cast<char*>(malloc(length + sizeof(SUFFIX)));
    if (temporary != nullptr) {
        memcpy(temporary, name, length);
        memcpy(temporary + length, SUFFIX, sizeof(SUFFIX));
    }
    return temporary;
}

// Creates one book file, for reading and writing, under a new temporary
// name beside its target; closeBookFiles renames it over the target. A
// target that is a directory cannot be replaced and fails at once.
static int32_t createBookFile(BookWriter* book, FILE** file, char** name, char** temporaryName,
                              const char* pgnPath, const char* extension) {
    *name = getBookFileName(pgnPath, extension);
    if (*name == nullptr) {
        return failBook(book, extension);
    }
    struct stat target;
    // lstat does not follow a symbolic link, so a link to a directory passes here; rename would
    // replace the link itself.
    if (lstat(*name, &target) == 0 && S_ISDIR(target.st_mode)) {
        return failBook(book, *name);
    }
    *temporaryName = getTemporaryNameTemplate(*name);
    int descriptor = *temporaryName != nullptr ? mkstemp(*temporaryName) : -1;
    if (descriptor < 0) {
        // No file was made, so the name is dropped before failBook; otherwise abandonBook would
        // unlink a path that this book does not own.
        free(*temporaryName);
        *temporaryName = nullptr;
        return failBook(book, *name);
    }
    // The permissions a newly created file gets (mkstemp gives 0600).
    mode_t mask = umask(0);
    // umask reports the mask only by replacing it, so the old value is put back at once. With a
    // mask of 022 the file gets 0644.
    umask(mask);
    if (fchmod(descriptor, 0666 & ~mask) == 0) {
        *file = fdopen(descriptor, "w+b");
    }
    // Reached when fchmod or fdopen failed. No stream owns the descriptor yet, so it is closed by
    // hand; failBook then removes the temporary file.
    if (*file == nullptr) {
        close(descriptor);
        return failBook(book, *name);
    }
    return 0;
}

// Overwrites the whole BookWriter without closing or freeing anything, so a book in use must go
// through closeBookFiles first. After a failure here closeBookFiles is still needed, to free the
// target names.
int32_t createEmptyBookIndex(BookWriter* book, const char* pgnPath) {
    *book = {};
    if (createBookFile(book, &book->indexFile, &book->indexFileName, &book->indexTemporaryName,
                       pgnPath, ".idx") != 0 ||
        createBookFile(book, &book->movesFile, &book->movesFileName, &book->movesTemporaryName,
                       pgnPath, ".mov") != 0) {
        return -1;
    }
    // Each home slot must exist on disk, because a lookup reads the home slot of its key without
    // knowing whether it was ever filled.
    for (int32_t slot = 0; slot < BOOK_HOME_SLOTS; slot++) {
        if (writeBookIndexRecord(book, &FREE_INDEX_RECORD, slot * BOOK_RECORD_SIZE) != 0) {
            return -1;
        }
    }
    // Counting the home slots as records puts the first overflow entry directly behind them.
    book->indexRecordCount = BOOK_HOME_SLOTS;
    book->moveRecordCount = 0;
    return 0;
}

// Writes out and closes one file: complete only when its data has reached
// the disk.
static void closeBookFile(BookWriter* book, FILE** file, const char* name) {
    if (*file != nullptr) {
        bool written = fflush(*file) == 0 && fsync(fileno(*file)) == 0;
        // fclose stands first in the condition so that it runs even when the flush failed. The
        // pointer is then cleared before failBook, which would otherwise close the stream a second
        // time.
        written = fclose(*file) == 0 && written;
        *file = nullptr;
        if (!written) {
            failBook(book, name);
        }
    }
}

// Renames the complete file over its target.
static void replaceBookFile(BookWriter* book, char** temporaryName, const char* name) {
    // Once the book has failed, abandonBook has already removed the temporary files and there is
    // nothing to rename.
    if (book->failed || *temporaryName == nullptr) {
        return;
    }
    if (rename(*temporaryName, name) != 0) {
        failBook(book, name);
        return;
    }
    free(*temporaryName);
    *temporaryName = nullptr;
}

// Both files are written out and closed before the first rename, so a write error in either one
// leaves both targets alone. The pointers end up null, so a second call does no work and returns
// the same status.
int32_t closeBookFiles(BookWriter* book) {
    closeBookFile(book, &book->indexFile, book->indexFileName);
    closeBookFile(book, &book->movesFile, book->movesFileName);
    replaceBookFile(book, &book->indexTemporaryName, book->indexFileName);
    replaceBookFile(book, &book->movesTemporaryName, book->movesFileName);
    free(book->indexFileName);
    free(book->movesFileName);
    book->indexFileName = nullptr;
    book->movesFileName = nullptr;
    return book->failed ? -1 : 0;
}

// ---------------------------------------------------------------- building

int32_t writeOpeningBook(BookWriter* book, const char* pgnPath, int32_t plyLimit) {
    // The input is checked before any book file is made.
    *book = {};
    PgnFile pgn = {};
    if (openPgnFile(&pgn, pgnPath) != 0) {
        reportUnreadablePgnFile(pgnPath);
        closePgnFile(&pgn);
        return -1;
    }
    int32_t status = createEmptyBookIndex(book, pgnPath);
    if (status == 0) {
        status = buildBookFromPgn(book, &pgn, pgnPath, plyLimit);
    }
    closePgnFile(&pgn);
    // Closing also runs after a failed build. The build steps return -1 only with the failed flag
    // set, so in that case nothing is renamed.
    return closeBookFiles(book) != 0 ? -1 : status;
}

// The comparison is exact; any other text, such as "*" for an unfinished game, gives
// BOOK_NO_RESULT.
int32_t getBookResult(const char* resultTag) {
    if (strcmp(resultTag, "1-0") == 0) {
        return BOOK_WHITE_WON;
    }
    if (strcmp(resultTag, "1/2-1/2") == 0) {
        return BOOK_DRAW;
    }
    if (strcmp(resultTag, "0-1") == 0) {
        return BOOK_BLACK_WON;
    }
    return BOOK_NO_RESULT;
}

// Games are numbered from 1. The first failed write ends the loop through status; a file without
// games yields an empty book and returns 0.
int32_t buildBookFromPgn(BookWriter* book, PgnFile* pgn, const char* pgnPath, int32_t plyLimit) {
    if (book->failed) {
        return -1;
    }
    logReport("\nProcessing book file '%s' [%" PRIu64 " game(s)]\n", pgnPath, pgn->gameCount);
    int32_t status = 0;
    for (uint64_t n = 1; n <= pgn->gameCount && status == 0; n++) {
        GameRecord* game = loadGameFromPgnFile(pgn, n);
        if (game == nullptr && pgn->readFailed) {
            // A book of the games that could be read is not the book of
            // the file: none replaces the old one.
            reportUnreadablePgnFile(pgnPath);
            // Called directly rather than through failBook, since the fault lies in reading the
            // PGN file and the message about writing would mislead.
            abandonBook(book);
            return -1;
        }
        logReport("Processing book game #%" PRIu64 ".\n", n);
        // A game that could not be loaded without a read error is passed over, and the build goes
        // on.
        if (game != nullptr) {
            status = addGameToBook(book, game, plyLimit);
            freeGameRecord(game);
        }
    }
    return status;
}

int32_t addGameToBook(BookWriter* book, const GameRecord* game, int32_t plyLimit) {
    int32_t result = getBookResult(game->result);
    // In PGN a SetUp tag of "1" marks a game that begins from a given position instead of the
    // normal start. Skipping returns 0, so the build continues.
    if (result == BOOK_NO_RESULT || strcmp(game->setUp, "1") == 0) {
        printOrLog("Skipping book game %s-%s.\n", game->white, game->black);
        return 0;
    }
    int32_t plies = 0;
    // A plyLimit of 0 or less adds nothing.
    for (const MoveNode* node = game->firstMove; node != nullptr && plies < plyLimit;
         node = node->next, plies++) {
        // The cast keeps the low 16 bits, which in a Move hold from, to and promotion; the value
        // in bits 16-31 would make equal moves differ.
        uint16_t move = static_cast<uint16_t>(getNodeMove(node));
        if (addBookMove(book, &node->position, move, result) != 0) {
            return -1;
        }
    }
    return 0;
}

// Counts one occurrence of the move. A game that comes back to the same position and repeats the
// move is therefore counted again.
int32_t addBookMove(BookWriter* book, const Position* position, uint16_t move, int32_t result) {
    uint64_t key = position->hashValue;
    int32_t offset = findBookMove(book, key, move);
    // findBookMove returns BOOK_NONE both for a move that is absent and for a read error; only the
    // flag tells them apart.
    if (book->failed) {
        return -1;
    }
    BookMoveRecord record = {move, 0, 0, {0, 0, 0, 0, 0, 0}, BOOK_NONE};
    if (offset == BOOK_NONE) {
        updateBookMoveStats(&record, position->activeColor, result);
        return addBookPosition(book, key, &record);
    }
    // Reading replaces the whole fresh record, including next, so writing it back at the same
    // offset keeps the chain intact.
    if (readBookMoveRecord(book, &record, offset) != 0) {
        return -1;
    }
    updateBookMoveStats(&record, position->activeColor, result);
    return writeBookMoveRecord(book, &record, offset);
}

// The counters stop at their limits instead of wrapping.
void updateBookMoveStats(BookMoveRecord* record, int32_t side, int32_t result) {
    if (record->games < UINT16_MAX) {
        record->games++;
    }
    // The score is wins minus losses of the side to move. With White to move, 1-0, a draw and 0-1
    // take a new record through games/score 1/1, 2/1 and 3/0.
    int32_t change = 0;
    if (result == BOOK_WHITE_WON) {
        change = side == WHITE ? 1 : -1;
    } else if (result == BOOK_BLACK_WON) {
        change = side == BLACK ? 1 : -1;
    }
    // The sum is formed in 32 bits, so 32767 + 1 reaches the test as 32768 and is cut back to
    // 32767. The lower limit is -32767, which keeps the range symmetric.
    int32_t score = record->score + change;
    if (score > INT16_MAX) {
        score = INT16_MAX;
    } else if (score < -INT16_MAX) {
        score = -INT16_MAX;
    }
    record->score = static_cast<int16_t>(score);
}

// Appends a move record for the position, and an index entry if the position is new. The caller
// must have checked that the move is not there yet, and record->next must be BOOK_NONE, since the
// record becomes the end of its chain.
int32_t addBookPosition(BookWriter* book, uint64_t key, const BookMoveRecord* record) {
    int32_t offset = getNewBookRecordOffset(book->moveRecordCount);
    if (book->failed || offset == BOOK_NONE) {
        return failBook(book, book->movesFileName);
    }
    book->moveRecordCount++;
    int32_t position = findBookPosition(book, key);
    // The flag is tested before position is used, because BOOK_NONE may also mean a failed read.
    // The record is written before anything points to it.
    if (book->failed || writeBookMoveRecord(book, record, offset) != 0) {
        return -1;
    }
    if (position == BOOK_NONE) {
        BookIndexRecord entry = {key, BOOK_NONE, offset};
        return insertBookIndexEntry(book, &entry);
    }
    BookIndexRecord index;
    if (readBookIndexRecord(book, &index, position) != 0) {
        return -1;
    }
    int32_t lastOffset = index.firstMove;
    BookMoveRecord last;
    if (readBookMoveRecord(book, &last, lastOffset) != 0) {
        return -1;
    }
    // Walks to the tail, so the moves of a position stay in the order in which they first
    // appeared.
    while (last.next != BOOK_NONE) {
        lastOffset = last.next;
        if (readBookMoveRecord(book, &last, lastOffset) != 0) {
            return -1;
        }
    }
    last.next = offset;
    return writeBookMoveRecord(book, &last, lastOffset);
}

// Byte offset of the key's home slot: the remainder picks the slot, so a key equal to
// BOOK_HOME_SLOTS falls in slot 0, together with key 0.
static int32_t getHomeOffset(uint64_t key) {
    return static_cast<int32_t>(key % BOOK_HOME_SLOTS) * BOOK_RECORD_SIZE;
}

// Expects a key that is not in the index and an entry whose next is BOOK_NONE; neither is checked
// here.
int32_t insertBookIndexEntry(BookWriter* book, const BookIndexRecord* entry) {
    int32_t home = getHomeOffset(entry->key);
    BookIndexRecord last;
    if (readBookIndexRecord(book, &last, home) != 0) {
        return -1;
    }
    // A free home slot has no chain behind it, so the entry can replace it whole without losing a
    // link.
    if (last.firstMove == BOOK_NONE) {
        return writeBookIndexRecord(book, entry, home);
    }
    int32_t offset = getNewBookRecordOffset(book->indexRecordCount);
    if (offset == BOOK_NONE) {
        return failBook(book, book->indexFileName);
    }
    book->indexRecordCount++;
    if (writeBookIndexRecord(book, entry, offset) != 0) {
        return -1;
    }
    int32_t lastOffset = home;
    while (last.next != BOOK_NONE) {
        lastOffset = last.next;
        if (readBookIndexRecord(book, &last, lastOffset) != 0) {
            return -1;
        }
    }
    // Linked last, after the new entry has been written at its offset. The chain holds keys that
    // share a home slot, not equal keys.
    last.next = offset;
    return writeBookIndexRecord(book, &last, lastOffset);
}

int32_t findBookPosition(BookWriter* book, uint64_t key) {
    int32_t offset = getHomeOffset(key);
    for (;;) {
        BookIndexRecord record;
        if (readBookIndexRecord(book, &record, offset) != 0) {
            return BOOK_NONE;
        }
        if (record.key == key) {
            // A free home slot carries key 0 and so matches a search for key 0; the firstMove test
            // keeps it from being taken for a stored position.
            return record.firstMove != BOOK_NONE ? offset : BOOK_NONE;
        }
        offset = record.next;
        if (offset == BOOK_NONE) {
            return BOOK_NONE;
        }
    }
}

// Two walks: the index chain to the position, then its move chain to the move. The result is an
// offset in the moves file, and BOOK_NONE also covers read errors, so callers check the failed
// flag.
int32_t findBookMove(BookWriter* book, uint64_t key, uint16_t move) {
    int32_t position = findBookPosition(book, key);
    if (position == BOOK_NONE) {
        return BOOK_NONE;
    }
    BookIndexRecord index;
    if (readBookIndexRecord(book, &index, position) != 0) {
        return BOOK_NONE;
    }
    int32_t offset = index.firstMove;
    while (offset != BOOK_NONE) {
        BookMoveRecord record;
        if (readBookMoveRecord(book, &record, offset) != 0) {
            return BOOK_NONE;
        }
        if (record.move == move) {
            return offset;
        }
        offset = record.next;
    }
    return BOOK_NONE;
}
