#pragma once

// The folder of the recovery copies holds the user's tables: it is a folder
// of the user's alone, its levels "Velmo-PC/recovery" the program's own.
#include "files/PrivateFolder.h"

using TRecoveryFolder = TPrivateFolder;
