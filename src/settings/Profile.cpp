/*
 * Reads and writes single values by loading the whole INI file on each call; nothing but the last
 * refusal is kept between calls. A write loads, changes one line in TIniText and stores the full
 * text through WriteStateFile.
 */
#include "settings/Profile.h"

#include <QDir>
#include <QFileInfo>

#include "files/AnsiText.h"
#include "files/PrivateFolder.h"
#include "settings/IniText.h"

namespace {

class TIniFileProfile : public TProfile {
public:
    explicit TIniFileProfile(std::string path) : Path_(std::move(path)) {}

    std::string ReadString(const std::string& section, const std::string& key) override {
        return Load().Get(section, key).value_or(std::string());
    }

    bool WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        // Loaded again for each write, so that lines changed on disk since the last call are
        // carried over.
        TIniText ini = Load();
        if (!ini.Set(section, key, value))
            return false;
        std::string error;
        return WriteStateFile(Path_, ini.Serialize(), error);
    }

    std::string Location() const override { return Path_; }
    std::string Refusal() const override { return Refusal_; }

private:
    // Runs from the const Load, hence the mutable Refusal_, which ReadStateFile is handed on each
    // call. A failed read gives an empty TIniText, so ReadString then returns "".
    TIniText Load() const {
        // Far beyond any settings file; a larger (or endless) one reads as
        // no settings.
        constexpr std::uint64_t kProfileLimit = 1u << 20;
        std::string bytes;
        if (!ReadStateFile(Path_, kProfileLimit, bytes, Refusal_))
            return TIniText();
        return TIniText::Parse(bytes);
    }

    std::string Path_;
    mutable std::string Refusal_;
};

} // namespace

std::unique_ptr<TProfile> MakeIniFileProfile(const std::string& path) {
    return std::make_unique<TIniFileProfile>(path);
}

#ifndef _WIN32
std::string PlatformProfilePath(const std::string& fileName) {
    // An unset variable comes as an empty string, so one test covers both cases.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QStringToPath(QDir(base).filePath(PathToQString(fileName)));
}

std::unique_ptr<TProfile> MakePlatformProfile(const std::string& fileName) {
    return MakeIniFileProfile(PlatformProfilePath(fileName));
}
#endif
