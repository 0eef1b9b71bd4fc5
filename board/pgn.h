// Pgn module: game records and move trees, SAN move text, PGN reading and
// writing, and the index of the games in a PGN file.
#ifndef CORVANE_BOARD_PGN_H
#define CORVANE_BOARD_PGN_H

#include <cstdio>

#include "corvane.h"

// ---------------------------------------------------------------- game records

constexpr int32_t PGN_TAG_SIZE = 256;      // a tag value: at most 255 characters
constexpr int32_t PGN_TAG_COUNT = 17;
constexpr int32_t PGN_TAG_LINE_SIZE = 273; // "[" 11-letter name " \"" 255 "\"]\n" and NUL
constexpr int32_t SAN_BUFFER_SIZE = 22;    // longest SAN text (the illegal-move text) and NUL

struct MoveNode {
    int32_t from;           // -1 in a fresh node
    int32_t to;             // -1 in a fresh node
    int32_t promotion;      // promotion type as in the move word, 0 none
    Position position;      // the position before this move
    MoveNode* parent;
    MoveNode* next;         // the following move of the same line
    MoveNode* alternative;  // first move of a variation replacing this move
    char* comment;          // heap text, NULL when none
    char* glyphs;           // heap text ("$1" or "$1 $14"), NULL when none
};

// Tag values in the order the reader looks for them and the writer prints
// them; an empty value means the tag is absent.
struct GameRecord {
    char event[PGN_TAG_SIZE];
    char site[PGN_TAG_SIZE];
    char date[PGN_TAG_SIZE];
    char round[PGN_TAG_SIZE];
    char white[PGN_TAG_SIZE];
    char black[PGN_TAG_SIZE];
    char result[PGN_TAG_SIZE];
    char setUp[PGN_TAG_SIZE];
    char fen[PGN_TAG_SIZE];
    char whiteTitle[PGN_TAG_SIZE];
    char blackTitle[PGN_TAG_SIZE];
    char whiteElo[PGN_TAG_SIZE];
    char blackElo[PGN_TAG_SIZE];
    char eco[PGN_TAG_SIZE];
    char nic[PGN_TAG_SIZE];
    char timeControl[PGN_TAG_SIZE];
    char termination[PGN_TAG_SIZE];
    char* movetext;         // heap copy of the movetext read, NULL when none
    MoveNode* firstMove;    // first node of the main line, NULL: no moves
    MoveNode* lastMove;     // last node appended by appendMoveToGame
};

void clearGameRecord(GameRecord* game);
void resetGameRecord(GameRecord* game);
void freeGameRecord(GameRecord* game);
MoveNode* newMoveNode(const Position* position, MoveNode* parent);
void freeMoveNodes(MoveNode* node);
Move getNodeMove(const MoveNode* node);
// 0 when appended, -1 when the move is not legal after the game's last move.
int32_t appendMoveToGame(GameRecord* game, Move move);
void appendVariation(MoveNode* node, MoveNode* variation);
// The position after the game's last appended move (or its initial
// position), with the keys of the earlier positions in keyHistory[99..0];
// entries not written are cleared.
void setupPositionFromGame(SearchContext* context, const GameRecord* game);
void gameFromPv(const SearchContext* context, GameRecord* game);

// ---------------------------------------------------------------- SAN

extern char sanPieceLetter[16];

int32_t initPgnModule();
// Writes at most SAN_BUFFER_SIZE bytes; the context's position is unchanged.
void moveToSan(SearchContext* context, Move move, char* buffer);
int32_t getSanAmbiguity(SearchContext* context, Move move);
// NO_MOVE when the token does not read as a move; the caller tests legality.
Move parseSanMove(const char* token, const Position* position);
Move parseCastlingMove(const Position* position, const char* text);
Move parsePieceMove(const Position* position, const char* text, int32_t pieceType);
Move parsePawnMove(const Position* position, const char* text);

// ---------------------------------------------------------------- PGN text

char* writePgnGame(const GameRecord* game);
char* writePgnTags(const GameRecord* game);
char* formatPgnTag(const char* name, const char* value, char* buffer);
char* getMovetext(const MoveNode* node, const char* result);
// Fills a cleared record. Returns -1 (with one "###" line) when the game's
// FEN tag is not a valid position or a move of its movetext cannot be read
// or played; the game then has no moves. A FEN tag without a SetUp tag sets
// SetUp to "1".
int32_t readPgnGame(const char* text, GameRecord* game);
void readPgnTag(const char* text, const char* name, char* field);
// The main line of the movetext (NULL when it holds no move). *status is 0,
// or -1 when a move cannot be read or played: that move is reported with one
// "### Illegal move" line, and nothing is returned.
MoveNode* parseMovetext(const char* text, const Position* position, int32_t* status);
MoveNode* parseMovetextTokens(const char* text, int32_t* index, const Position* position,
                              int32_t* status);

// ---------------------------------------------------------------- PGN file index

struct PgnFile {
    uint64_t* gameOffsets;  // entry i: offset of game i + 1; after the last: file length + 1
    uint64_t capacity;
    uint64_t gameCount;
    FILE* file;
    uint8_t readFailed;     // set when a game's text could not be read
};

// 0 when the file was opened and indexed, -1 otherwise (close it anyway):
// when the path names no regular file (a directory, a FIFO, a device, which
// are never waited for), the file cannot be opened, or a read fails.
int32_t openPgnFile(PgnFile* pgnFile, const char* path);
void closePgnFile(PgnFile* pgnFile);
// 0, or -1 when the file cannot be read or the index cannot grow.
int32_t indexPgnFile(PgnFile* pgnFile);
int32_t scanPgnChunk(PgnFile* pgnFile, int32_t state, const char* block, int32_t length,
                     uint64_t blockOffset);
// Game n (1-based) as a trimmed heap text, NULL when out of range or when
// its bytes cannot be read as indexed (then readFailed is set).
char* readGameText(PgnFile* pgnFile, uint64_t n);
// Game n read into a new heap record (release it with freeGameRecord);
// NULL when it is out of range or cannot be read (its bytes, which sets
// readFailed; a refused FEN tag; a move that cannot be played).
GameRecord* loadGameFromPgnFile(PgnFile* pgnFile, uint64_t n);
// The line of a PGN file that cannot be opened or read, through logReport.
void reportUnreadablePgnFile(const char* path);

#endif
