// Program start: command line, distance tables, module initialisation and
// the batch run.
#ifndef CORVANE_ENGINE_STARTUP_H
#define CORVANE_ENGINE_STARTUP_H

#include "corvane.h"

// Fills the record from the switches -m, -d, -t file, -e path and -b file.
void parseCommandLine(int32_t argc, char** argv, CommandLineOptions* out);
// Fills fileDistance, rankDistance, distance and taxicabDistance.
void buildDistanceTables();
// Builds the start-up tables and calls the module initialisers in order.
void initializeAllModules();
// The whole program: command line, start-up, then the UCI loop or a batch
// run. Returns the exit status.
int32_t runProgram(int32_t argc, char** argv);

#endif
