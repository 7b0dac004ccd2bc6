#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

// The environment that decides where Palm Desktop is looked for, set for
// one test: HOME in a folder of the test's own, no WINEPREFIX, no stand-in
// registry file unless a test makes one; restored afterwards.
class TPalmHome {
public:
    explicit TPalmHome(const std::string& home) : Home(home) {
        std::filesystem::create_directories(home);
        for (const char* name : kNames)
            Saved_.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                             : std::nullopt);
        qputenv("HOME", QByteArray::fromStdString(home));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("WINEPREFIX");
        qunsetenv("VELMO_REGISTRY");
        qunsetenv("VELMO_WINE");
    }
    ~TPalmHome() {
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            Saved_[i] ? qputenv(kNames[i], *Saved_[i]) : qunsetenv(kNames[i]);
    }
    TPalmHome(const TPalmHome&) = delete;
    TPalmHome& operator=(const TPalmHome&) = delete;

    // Where the stand-in registry file is looked for.
    std::string StandInPath() const { return Home + "/.config/Velmo-PC/registry.reg"; }

    const std::string Home;

private:
    static constexpr const char* kNames[] = {"HOME",       "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                             "WINEPREFIX", "VELMO_REGISTRY",  "VELMO_WINE"};
    std::vector<std::optional<QByteArray>> Saved_;
};

// A Wine prefix of a test's own, made in a moment from the one prefix the
// test run shares (made once by wineboot, which takes many seconds): its
// registry files copied, drive C: a folder of the test's own whose windows
// folder is a link to the shared one, Z: the root. The shared prefix is
// $VELMO_TEST_WINE_TEMPLATE (ctest's fixture wine_prefix makes it), else
// made here once per process. The prefix's Wine server is ended when the
// prefix goes.
class TWineTestPrefix {
public:
    // Empty when Wine can be used here; else why not, for GTEST_SKIP.
    static std::string Unavailable() {
        if (WineProgram().isEmpty())
            return "Wine is not installed";
        return Template().empty() ? "the shared Wine prefix could not be made" : std::string();
    }

    explicit TWineTestPrefix(const std::string& path) : Path(path), DriveC(path + "/drive_c") {
        namespace fs = std::filesystem;
        const fs::path from = Template();
        fs::create_directories(Path + "/dosdevices");
        for (const char* file : {"system.reg", "user.reg", "userdef.reg", ".update-timestamp"})
            fs::copy_file(from / file, Path + "/" + file);
        fs::create_directories(DriveC + "/users");
        fs::create_directories(DriveC + "/Program Files");
        fs::create_directory_symlink(from / "drive_c" / "windows", DriveC + "/windows");
        fs::create_directory_symlink("../drive_c", Path + "/dosdevices/c:");
        fs::create_directory_symlink("/", Path + "/dosdevices/z:");
    }
    ~TWineTestPrefix() {
        EndServer();
        RemoveServerFolder(Path);
    }
    // Some builds of Wine keep the server's folder under a name of their
    // own, which the prefix records; it is left behind with a lock file
    // once the server has ended.
    static void RemoveServerFolder(const std::string& prefix) {
        const std::string name = ReadFileBytes(prefix + "/wineserver");
        if (name.rfind("wine-", 0) == 0 && name.find('/') == std::string::npos) {
            const QByteArray tmp = qgetenv("TMPDIR");
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::path(tmp.startsWith('/') ? tmp.toStdString() : "/tmp") / name,
                ignored);
        }
    }
    TWineTestPrefix(const TWineTestPrefix&) = delete;
    TWineTestPrefix& operator=(const TWineTestPrefix&) = delete;

    // Runs wine with args in this prefix; the exit code, what it printed.
    int Wine(const QStringList& args, QString* out = nullptr) const {
        QProcess wine;
        wine.setProcessEnvironment(Environment());
        wine.setStandardInputFile(QProcess::nullDevice());
        wine.start(WineProgram(), args);
        if (!wine.waitForFinished(120000)) {
            wine.kill();
            wine.waitForFinished();
            return -1;
        }
        if (out)
            *out = QString::fromUtf8(wine.readAllStandardOutput());
        return wine.exitStatus() == QProcess::NormalExit ? wine.exitCode() : -1;
    }
    // Keys below the current user's hive.
    bool AddString(const std::string& key, const std::string& name,
                   const std::string& value) const {
        return Wine({QStringLiteral("reg"), QStringLiteral("add"), Hkcu(key), QStringLiteral("/v"),
                     QString::fromStdString(name), QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                     QStringLiteral("/d"), QString::fromStdString(value), QStringLiteral("/f")}) ==
               0;
    }
    bool AddDword(const std::string& key, const std::string& name, std::uint32_t value) const {
        return Wine({QStringLiteral("reg"), QStringLiteral("add"), Hkcu(key), QStringLiteral("/v"),
                     QString::fromStdString(name), QStringLiteral("/t"),
                     QStringLiteral("REG_DWORD"), QStringLiteral("/d"), QString::number(value),
                     QStringLiteral("/f")}) == 0;
    }
    // The 32-bit value as `wine reg query` shows it; nullopt when missing.
    std::optional<std::uint32_t> QueryDword(const std::string& key, const std::string& name) const {
        QString out;
        if (Wine({QStringLiteral("reg"), QStringLiteral("query"), Hkcu(key), QStringLiteral("/v"),
                  QString::fromStdString(name)},
                 &out) != 0)
            return std::nullopt;
        for (const QString& line : out.split(u'\n')) {
            const QStringList words = line.simplified().split(u' ');
            if (words.size() == 3 &&
                words[0].compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0 &&
                words[1] == QLatin1String("REG_DWORD"))
                return words[2].toUInt(nullptr, 16);
        }
        return std::nullopt;
    }
    // Starts the prefix's Wine server, to stay until EndServer.
    void StartServer() const {
        QProcess server;
        server.setProcessEnvironment(Environment());
        server.start(ServerProgram(), {QStringLiteral("-p")});
        server.waitForFinished(30000);
    }
    // Ends the prefix's Wine server, which then writes user.reg.
    void EndServer() const {
        QProcess server;
        server.setProcessEnvironment(Environment());
        server.start(ServerProgram(), {QStringLiteral("-k")});
        server.waitForFinished(30000);
        QProcess wait;
        wait.setProcessEnvironment(Environment());
        wait.start(ServerProgram(), {QStringLiteral("-w")});
        wait.waitForFinished(30000);
    }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), QString::fromStdString(Path));
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"),
                   QStringLiteral("mscoree,mshtml,winemenubuilder.exe="));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    static QString WineProgram() { return QStandardPaths::findExecutable(QStringLiteral("wine")); }
    static QString ServerProgram() {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
        return found.isEmpty() ? QStringLiteral("wineserver") : found;
    }

    const std::string Path;
    const std::string DriveC;

private:
    static QString Hkcu(const std::string& key) {
        return QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromStdString(key);
    }

    // The shared prefix; empty when it cannot be had.
    static std::string Template() {
        static const std::string made = [] {
            const QByteArray given = qgetenv("VELMO_TEST_WINE_TEMPLATE");
            if (!given.isEmpty())
                return std::filesystem::exists(given.toStdString() + "/user.reg")
                           ? given.toStdString()
                           : std::string();
            // Removed when the process ends, with its server's folder.
            static struct TMade {
                TTempDir Dir;
                ~TMade() { RemoveServerFolder(Dir.File("template")); }
            } shared;
            const std::string path = shared.Dir.File("template");
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("WINEPREFIX"), QString::fromStdString(path));
            env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
            env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
            env.insert(QStringLiteral("WINEDLLOVERRIDES"),
                       QStringLiteral("mscoree,mshtml,winemenubuilder.exe="));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            QProcess boot;
            boot.setProcessEnvironment(env);
            boot.setStandardInputFile(QProcess::nullDevice());
            boot.start(QStringLiteral("wineboot"), {QStringLiteral("--init")});
            const bool booted = boot.waitForFinished(240000) && boot.exitCode() == 0;
            QProcess wait;
            wait.setProcessEnvironment(env);
            wait.start(ServerProgram(), {booted ? QStringLiteral("-w") : QStringLiteral("-k")});
            wait.waitForFinished(60000);
            return booted && std::filesystem::exists(path + "/user.reg") ? path : std::string();
        }();
        return made;
    }
};
