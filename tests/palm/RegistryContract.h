#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "palm/Registry.h"

// The current user's hive for one contract case: the platform's registry
// port, and beside it the hive as the other programs (the desktop software,
// HotSync Manager) write and read it with their own means. Keys are paths
// below the current user's hive; texts on the others' side are UTF-8.
class TRegistryWorld {
public:
    virtual ~TRegistryWorld() = default;
    virtual TRegistry& Port() = 0;
    virtual void PutString(const std::string& key, const std::string& name,
                           const std::string& utf8) = 0;
    virtual void PutDword(const std::string& key, const std::string& name, std::uint32_t value) = 0;
    // nullopt when the value is missing or no 32-bit number.
    virtual std::optional<std::uint32_t> GetDword(const std::string& key,
                                                  const std::string& name) = 0;
};

// An empty hive below kContractRoot.
std::unique_ptr<TRegistryWorld> MakeRegistryWorld();
#ifndef _WIN32
// The hive of a Wine prefix of the test's own, the others being wine
// itself; null, with the reason in why, where Wine cannot be used.
std::unique_ptr<TRegistryWorld> MakeWineRegistryWorld(std::string& why);
#endif

inline constexpr char kContractRoot[] = "Software\\Velmo Contract";
