#pragma once

#include <memory>
#include <string>

// A settings file of the plain INI form, read and written one value at a
// time. On Windows the profile functions of the system; elsewhere an INI
// file kept by us. Section and key names match without regard to case.
// Every text crossing the port (names, values, paths) is in the platform's
// 8-bit encoding: the ANSI code page on Windows, UTF-8 elsewhere
// (files/PlatformText.h converts to and from code page 1252). A stored
// character that encoding cannot hold comes as '?'.
class TProfile {
public:
    virtual ~TProfile() = default;
    // "" when the file, the section or the key is missing.
    virtual std::string ReadString(const std::string& section, const std::string& key) = 0;
    // False when the value could not be written.
    virtual bool WriteString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
    // Where the file lives, for messages (a path in the platform's encoding).
    virtual std::string Location() const = 0;
    // Why the file was not read when last asked (it is no regular file of
    // the user's own, say); empty when it was, or is missing.
    virtual std::string Refusal() const { return std::string(); }
};

// The settings file of that bare name: on Windows in the Windows folder, as
// the profile functions place it; elsewhere in $XDG_CONFIG_HOME (or
// ~/.config when that is unset or not an absolute path).
std::unique_ptr<TProfile> MakePlatformProfile(const std::string& fileName);

// An INI file at exactly this path, a state file of the program's own (see
// files/PrivateFolder.h). Each write rewrites the file atomically and keeps
// every other line; the folder is made when missing.
std::unique_ptr<TProfile> MakeIniFileProfile(const std::string& path);

// Where MakePlatformProfile puts fileName on this system.
std::string PlatformProfilePath(const std::string& fileName);
