#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/PathNames.h"

// The current user's registry hive, reduced to what the Palm Desktop
// lookup needs. Key paths use backslashes ("Software\\Palm Computing").
// Key and value names match without regard to case. Every text crossing
// the port (key paths, value names, strings) is in the platform's 8-bit
// encoding, that of file names: the ANSI code page on Windows, UTF-8
// elsewhere (files/PlatformText.h converts to and from code page 1252). A
// stored character that encoding cannot hold comes as '?'. Capacities count
// bytes of that encoding.
class TRegistry {
public:
    using Key = std::intptr_t; // 0 is no key
    virtual ~TRegistry() = default;
    // Opens a key below parent (0: the current user's hive). 0 on failure.
    virtual Key OpenKey(Key parent, const std::string& subKey) = 0;
    // Reads a string value into at most capacity bytes (terminator included).
    // False, with an empty buffer, when the value is missing, is no string
    // or does not fit.
    virtual bool ReadString(Key key, const std::string& name, char* buffer,
                            std::size_t capacity) = 0;
    virtual bool SetDword(Key key, const std::string& name, std::uint32_t value) = 0;
    virtual void CloseKey(Key key) = 0;
    // Why the settings behind it could not be read, as "PATH: reason" (a
    // stand-in file that is no regular file of the user's own); empty when
    // nothing was refused.
    virtual std::string Refusal() const { return std::string(); }

    // Folder paths stored in the registry, in this system's form: the same
    // path here. Empty, with the reason in why, when it leads nowhere.
    virtual std::string LocalPath(const std::string& stored, std::string& why) {
        (void)why;
        return stored;
    }
    // What separates the names of a stored path.
    virtual char StoredPathSeparator() const { return kPathSeparator; }
    // Why the last SetDword failed, where it can say; empty otherwise.
    virtual std::string WriteFailure() const { return {}; }
};

// The registry of this platform: the Win32 registry on Windows; elsewhere
// the file stand-in where it exists, else the registry of the first Wine
// prefix that holds Palm Desktop's keys (palm/PalmSettings.h).
std::unique_ptr<TRegistry> MakePlatformRegistry();
