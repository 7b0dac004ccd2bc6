/*
 * Gives the contract cases a port whose settings folder is a temporary one. XDG_CONFIG_HOME points
 * there while a world lives, so two worlds must not overlap. Put and Get parse the file anew on
 * each call and keep no copy.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <filesystem>

#include "ProfileContract.h"
#include "TempDir.h"
#include "settings/IniText.h"

// The others read and write the stand-in's file as plain UTF-8 INI text.
namespace {

class TFileWorld : public TProfileWorld {
public:
    TFileWorld() : Saved_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir_.Path().string()));
        Port_ = MakePlatformProfile(kContractFile);
    }
    ~TFileWorld() override {
        // A null array means the variable was unset; one set but empty is put back as empty.
        Saved_.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", Saved_);
    }

    TProfile& Port() override { return *Port_; }

    std::string FilePath() const override { return Dir_.File(kContractFile); }

    void Put(const std::string& section, const std::string& key, const std::string& utf8) override {
        TIniText ini = TIniText::Parse(ReadFileBytes(FilePath()));
        ASSERT_TRUE(ini.Set(section, key, utf8));
        WriteFileBytes(FilePath(), ini.Serialize());
    }

    std::optional<std::string> Get(const std::string& section, const std::string& key) override {
        return TIniText::Parse(ReadFileBytes(FilePath())).Get(section, key);
    }

private:
    // Declared first, so that it is there for the constructor body and outlives the port.
    TTempDir Dir_;
    QByteArray Saved_;
    std::unique_ptr<TProfile> Port_;
};

} // namespace

std::unique_ptr<TProfileWorld> MakeProfileWorld() {
    return std::make_unique<TFileWorld>();
}
