#pragma once

// The Windows API without the min/max macros (they break std::min) and
// without the rarely used parts, for every Windows backend and its tests.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
