#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/FileChecks.h"
#include "palm/Registry.h"
#include "palm/WineRegText.h"

// Palm Desktop run under Wine: the prefixes it may live in, a prefix's
// registry read straight from its user.reg (Wine need not run, nor be
// installed), its Windows paths on this system, and the HotSync value
// written the way Wine allows while its server may hold the registry.
// Paths are in the platform's encoding (UTF-8).

// The prefixes looked in, in order: $WINEPREFIX when set, else ~/.wine;
// then those of winetricks (~/.local/share/wineprefixes/*) and of Bottles
// (~/.local/share/bottles/bottles/*, and the same in its Flatpak's data),
// each folder by name.
std::vector<std::string> WinePrefixCandidates();

// The Unix path of a Windows path inside prefix, as Wine finds it: the
// drive through the prefix's dosdevices link, each name without regard to
// case; names not found are kept as they are. A link on the way is
// followed only where the system would follow it for this user. Empty,
// with the reason in why, when the path cannot lead anywhere.
std::string WineUnixPath(const std::string& prefix, const QString& windowsPath, std::string& why);

// Whether a Wine server runs for prefix: it then holds the registry and
// writes it back over user.reg when it ends.
bool WineServerHolds(const std::string& prefix);

// The wine program: $VELMO_WINE when set (set but empty: none), else wine
// or wine64 on the PATH; empty when there is none.
std::string WineCommand();

// How long wine may take to set a value; a prefix made by another Wine
// version is brought up to date first, which takes a while.
inline constexpr int kWineTimeLimitSeconds = 60;

// The current user's hive of one prefix, from its user.reg.
class TWineRegistry : public TRegistry {
public:
    explicit TWineRegistry(std::string prefix);

    const std::string& Prefix() const { return Prefix_; }
    std::string UserRegPath() const { return Prefix_ + "/user.reg"; }
    // Reads user.reg, again only when it changed since. False, with the
    // reason in why, when the prefix or the file cannot be used.
    bool Load(std::string& why);

    Key OpenKey(Key parent, const std::string& subKey) override;
    bool ReadString(Key key, const std::string& name, char* buffer, std::size_t capacity) override;
    // Through `wine reg add` where wine is installed; else by rewriting
    // user.reg while no Wine server holds the prefix; else refused.
    bool SetDword(Key key, const std::string& name, std::uint32_t value) override;
    void CloseKey(Key key) override;
    std::string LocalPath(const std::string& stored, std::string& why) override;
    char StoredPathSeparator() const override { return '\\'; }
    std::string WriteFailure() const override { return Failure_; }

private:
    bool WriteThroughWine(const std::string& wine, const QString& key, const QString& name,
                          std::uint32_t value);
    bool Rewrite(const QString& key, const QString& name, std::uint32_t value);
    QString Expand(const QString& text) const;

    std::string Prefix_;
    std::optional<TWineRegText> Text_;
    TFileVersion Version_;        // of the user.reg in Text_
    std::map<Key, QString> Open_; // handle -> key path below the hive
    Key Next_ = 1;
    std::string Failure_;
};

// The most user.reg is read to; far beyond any real prefix's.
inline constexpr std::uint64_t kUserRegLimit = 32u << 20;
