/*
 * Keeps settings in an INI file, addressed by section and key. The file is the only state: each
 * read parses it anew, and each write loads it, changes one value and puts a whole new file in its
 * place. The platform functions choose where the file lies and hand the path to the same class.
 */
#include "dbfile/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "dbfile/AnsiText.h"
#include "dbfile/IniText.h"

namespace {

class TIniFileProfile : public TProfile {
public:
    explicit TIniFileProfile(std::string path) : Path_(std::move(path)) {}

    std::string ReadString(const std::string& section, const std::string& key) override {
        // A missing file, section or key reads as an empty string, so callers cannot tell it from
        // a value stored empty.
        return Load().Get(section, key).value_or(std::string());
    }

    bool WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        TIniText ini = Load();
        // A value that Set refuses ends the call before the disk is touched.
        if (!ini.Set(section, key, value))
            return false;
        const QString path = PathToQString(Path_);
        const QString dir = QFileInfo(path).absolutePath();
        // On a first run the settings folder may not exist yet; mkpath also succeeds when it does.
        if (!QDir().mkpath(dir))
            return false;
        // Unbuffered, so that a write that fails (a full disk) is seen before
        // the commit, which would otherwise put the cut-short file in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const std::string bytes = ini.Serialize();
        if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
            // Makes QSaveFile drop its temporary file, so the old settings stay as they were.
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }

    std::string Location() const override { return Path_; }

private:
    TIniText Load() const {
        QFile file(PathToQString(Path_));
        if (!file.open(QIODevice::ReadOnly))
            return TIniText();
        return TIniText::Parse(file.readAll().toStdString());
    }

    std::string Path_;
};

} // namespace

std::unique_ptr<TProfile> MakeIniFileProfile(const std::string& path) {
    return std::make_unique<TIniFileProfile>(path);
}

#ifndef _WIN32
std::string PlatformProfilePath(const std::string& fileName) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules have a relative path ignored: "conf" counts as unset, and the folder becomes
    // .config in the user's home.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QStringToPath(QDir(base).filePath(PathToQString(fileName)));
}

std::unique_ptr<TProfile> MakePlatformProfile(const std::string& fileName) {
    return MakeIniFileProfile(PlatformProfilePath(fileName));
}
#endif
