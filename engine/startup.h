// Program start: command line, distance tables, module initialisation.
#ifndef CORVANE_ENGINE_STARTUP_H
#define CORVANE_ENGINE_STARTUP_H

#include "corvane.h"

void parseCommandLine(int argc, char** argv, CommandLineOptions* out);
void buildDistanceTables();
void initializeAllModules();
int runProgram(int argc, char** argv);

#endif
