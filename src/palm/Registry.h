#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The current user's registry hive, reduced to what the Palm Desktop
// lookup needs. Key paths use backslashes ("Software\\Palm Computing").
class TRegistry {
public:
    using Key = std::intptr_t; // 0 is no key
    virtual ~TRegistry() = default;
    // Opens a key below parent (0: the current user's hive). 0 on failure.
    virtual Key OpenKey(Key parent, const std::string& subKey) = 0;
    // Reads a string value into at most capacity bytes (terminator included).
    virtual bool ReadString(Key key, const std::string& name, char* buffer,
                            std::size_t capacity) = 0;
    virtual bool SetDword(Key key, const std::string& name, std::uint32_t value) = 0;
    virtual void CloseKey(Key key) = 0;
};

// The registry of this platform: the Win32 registry on Windows, the file
// stand-in elsewhere.
std::unique_ptr<TRegistry> MakePlatformRegistry();
