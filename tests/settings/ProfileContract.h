#pragma once

#include <memory>
#include <optional>
#include <string>

#include "settings/Profile.h"

// The settings file for one contract case: the platform's profile of the
// bare name kContractFile, and beside it the file as other programs write
// and read it with their own means, at the full path where it ought to be.
// Texts on the others' side are UTF-8.
class TProfileWorld {
public:
    virtual ~TProfileWorld() = default;
    virtual TProfile& Port() = 0;
    // Where the platform keeps a settings file of that bare name.
    virtual std::string FilePath() const = 0;
    virtual void Put(const std::string& section, const std::string& key,
                     const std::string& utf8) = 0;
    // nullopt when the section or the key is missing.
    virtual std::optional<std::string> Get(const std::string& section, const std::string& key) = 0;
};

// No such file yet.
std::unique_ptr<TProfileWorld> MakeProfileWorld();

inline constexpr char kContractFile[] = "VelmoContract.ini";
