#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "cli/CommandLine.h"

// Runs a command so that nothing it meets ends the program by an uncaught
// exception: an input too large for memory, or a failure no command foresaw,
// becomes one line naming the file the command was given, and exit status 1.
// Nothing was written by then: every file is written whole or not at all.
template <class Run> int RunCatchingAll(const TCliOptions& options, Run run) {
    auto fail = [&options](const char* what) {
        const std::string file = options.Files.empty() ? std::string() : options.Files[0] + ": ";
        std::fprintf(stderr, "velmo: %s%s\n", file.c_str(), what);
        return 1;
    };
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    } catch (...) {
        return fail("an unexpected failure");
    }
}
