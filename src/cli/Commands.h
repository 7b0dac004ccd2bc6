#pragma once

#include "cli/CommandLine.h"

// Runs a command that the command line has named (not Help or Version) as
// the editor's own command does. The exit status: 0 done, 1 refused or
// failed (the reason is on standard error).
int RunCommand(const TCliOptions& options);
