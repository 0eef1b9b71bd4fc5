// Tablebase: registration of the table files found in a list of
// directories, the file names tried for every table, side and extent, the
// checks of what is found, and the presence queries of the probe and the
// block cache. Registration owns the run-time fields of the descriptors.
#ifndef CORVANE_TABLEBASE_REGISTRATION_H
#define CORVANE_TABLEBASE_REGISTRATION_H

#include <cstdio>

#include "corvane.h"
#include "tablebase/decoder.h"

// Number of compressed files registered since the start (never reset).
extern int32_t compressedFileCount;
// The one decoder of compressed blocks; made at the end of a registration
// that (or any earlier one) found a compressed file.
extern DecoderState* decoderState;

// Frees the previous registration and registers what the list holds (cut
// at ',', ';' and ':'; an empty piece is the current directory). Returns the
// largest number of men of a registered table (3 to 6), or 0 when nothing
// was registered or the list is NULL.
int32_t registerTablebasePath(const char* pathList);
// The extents of one side of a table from one directory; true when its
// extent 0 is registered.
bool registerTablebaseSide(const char* directory, int32_t id, int32_t side);
// Looks for one extent file under its names and registers it; a name that
// is no regular file counts as absent.
bool registerTablebaseFile(const char* directory, int32_t id, int32_t side, int32_t extent);
// Returns when the size (in entries) fits the side's entry count; ends the
// program with the "corrupted" line otherwise.
void checkTablebaseSize(int32_t id, int32_t side, int32_t extent, uint64_t size, const char* path);
// The number of extent files of a side: one, or one per 2^31 bytes of a
// split table.
int32_t tablebaseExtentCount(int32_t id, int32_t side);
bool isExtentRegistered(int32_t id, int32_t side, int32_t extent);
// Any extent of the side is registered.
bool isTablebasePresent(int32_t id, int32_t side);
// Closes the open extent streams of a side.
void closeClassFiles(int32_t id, int32_t side);
// Closes every open extent stream.
void releaseTablebaseFiles();

#endif
