#pragma once

#include "cli/CommandLine.h"

// velmo diff: what differs between two tables, on standard output. The exit
// status, as diff and cmp give it: 0 equal, 1 different, 2 trouble.
int DiffCommand(const TCliOptions& options);

// velmo rescue: what can still be read of a damaged database, written to
// the output file; what was left out on standard error. 0 when anything
// was rescued, 1 when nothing.
int RescueCommand(const TCliOptions& options);
