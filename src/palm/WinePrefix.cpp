/*
 * Lets a system other than Windows use the registry and folders of a Wine prefix: it lists places
 * where prefixes may be, turns Windows paths into Unix ones and answers registry calls from the
 * prefix's user.reg. Lookups go through Load, which keeps the parsed file in Text_ and parses it
 * again only when it changed, while Open_ maps handles to full key paths. A write goes through the
 * wine command where there is one, else straight into user.reg, provided no Wine server holds the
 * prefix. Failure_ keeps the reason when either way of writing fails.
 */
#include "palm/WinePrefix.h"

#ifndef _WIN32

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/FileChecks.h"
#include "files/InputFile.h"
#include "palm/RegistryFile.h"

namespace {
std::string SystemText(int error) {
    return std::strerror(error);
}

// The entry of folder named name without regard to case (the exact name
// first, else the first in byte order); empty when there is none.
std::string FindName(const std::string& folder, const QString& name) {
    const std::string exact = QStringToPath(name);
    struct stat st;
    // lstat, so that a link counts as found even when its target is missing; whether it may be
    // followed is for the caller to decide.
    if (::lstat((folder + "/" + exact).c_str(), &st) == 0)
        return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    // A folder of Palm Desktop holds a few dozen names; a huge one is not
    // searched to its end.
    int left = 100000;
    while (const dirent* entry = ::readdir(dir)) {
        if (--left < 0)
            break;
        const std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        // readdir gives names in no fixed order, so the smallest match is kept: asked for
        // "install", a folder with "Install" and "INSTALL" yields "INSTALL" at each run.
        if (QFile::decodeName(candidate.c_str()).compare(name, Qt::CaseInsensitive) == 0 &&
            (found.empty() || candidate < found))
            found = candidate;
    }
    ::closedir(dir);
    return found;
}

// The account entry of the effective user comes first, as the environment can say something else;
// $USER serves only where there is no such entry.
std::string UnixUserName() {
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return pw->pw_name;
    return QStringToPath(QString::fromLocal8Bit(qgetenv("USER")));
}

// The folders Wine itself names so in every prefix.
std::optional<QString> StandardVariable(const QString& name) {
    const QString user = QFile::decodeName(UnixUserName().c_str());
    const QString profile = QStringLiteral("C:\\users\\") + user;
    const std::pair<const char*, QString> known[] = {
        {"SystemDrive", QStringLiteral("C:")},
        {"HOMEDRIVE", QStringLiteral("C:")},
        {"SystemRoot", QStringLiteral("C:\\windows")},
        {"windir", QStringLiteral("C:\\windows")},
        {"ProgramFiles", QStringLiteral("C:\\Program Files")},
        {"ProgramW6432", QStringLiteral("C:\\Program Files")},
        {"ProgramFiles(x86)", QStringLiteral("C:\\Program Files (x86)")},
        {"CommonProgramFiles", QStringLiteral("C:\\Program Files\\Common Files")},
        {"ProgramData", QStringLiteral("C:\\ProgramData")},
        {"ALLUSERSPROFILE", QStringLiteral("C:\\ProgramData")},
        {"PUBLIC", QStringLiteral("C:\\users\\Public")},
        {"USERNAME", user},
        {"USERPROFILE", profile},
        {"HOMEPATH", QStringLiteral("\\users\\") + user},
        {"APPDATA", profile + QStringLiteral("\\AppData\\Roaming")},
        {"LOCALAPPDATA", profile + QStringLiteral("\\AppData\\Local")},
    };
    for (const auto& [key, value] : known)
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// Replaces each %name% that lookup knows, in one pass from left to right. A value put in is not
// scanned again, so one that holds its own name cannot loop. Text without a closing '%' is copied
// as it is.
QString ExpandWith(const QString& text,
                   const std::function<std::optional<QString>(const QString&)>& lookup) {
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'%', i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        if (const std::optional<QString> value = name.isEmpty() ? std::nullopt : lookup(name)) {
            out += *value;
            i = close + 1;
        } else {
            // An unknown name stays; its closing '%' may open the next one.
            out += u'%' + name;
            // Going on at the closing '%' and not after it: in "%x%SystemDrive%\Palm" the unknown
            // "%x" is copied, then "%SystemDrive%" is still recognised, giving "%xC:\Palm". An
            // empty name, as in "%%", is kept the same way.
            i = close;
        }
    }
    return out;
}

// Tells whether another process holds a lock on the file, without taking one. In doubt the answer
// is true, because a false lets SetDword change user.reg directly. O_NONBLOCK keeps the open from
// waiting on a named pipe.
bool LockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        // There but out of reach: the server may well be running.
        return errno != ENOENT && errno != ENOTDIR;
    struct flock lock {};
    // A write lock conflicts with read locks and write locks alike, so asking for one finds either
    // kind. F_GETLK sets l_type to F_UNLCK when nothing stands in the way.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// A name of one level that the prefix keeps, as some builds of Wine keep
// the name of the server's folder in the file "wineserver".
std::string RecordedServerFolder(const std::string& prefix) {
    std::string name;
    if (ReadOwnFileAt(AT_FDCWD, prefix + "/wineserver", {255}, name).Verdict != TOwnFileRead::Read)
        return {};
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' '))
        name.pop_back();
    // The name is joined into a path below the temporary folder, so it has to be a single level:
    // ".." or "a/b" would lead elsewhere, and a NUL would end the path early in the system call.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return name;
}
} // namespace

// The first entry is $WINEPREFIX, or ~/.wine where that is unset or empty; the folders found below
// each root follow, sorted by name. An entry is only a candidate: whether it holds a usable
// user.reg shows in TWineRegistry::Load.
std::vector<std::string> WinePrefixCandidates() {
    std::vector<std::string> out;
    const QString home = QDir::homePath();
    const QByteArray chosen = qgetenv("WINEPREFIX");
    out.push_back(chosen.isEmpty() ? QStringToPath(home + QStringLiteral("/.wine"))
                                   : chosen.toStdString());
    QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    // The XDG rules have a relative path ignored; taken as given, it would depend on the working
    // folder.
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = home + QStringLiteral("/.local/share");
    const QString roots[] = {
        data + QStringLiteral("/wineprefixes"),
        data + QStringLiteral("/bottles/bottles"),
        home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles/bottles"),
    };
    for (const QString& root : roots) {
        const QStringList names =
            QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString& name : names)
            out.push_back(QStringToPath(root + u'/' + name));
    }
    return out;
}

// Works in three steps: the text is reduced to a drive letter and a list of names, the drive is
// looked up in dosdevices, and each name is then matched on disk without regard to case. A name
// that is not there is kept as spelt, so a folder yet to be created gets a path too. An empty
// result comes with the reason in why.
std::string WineUnixPath(const std::string& prefix, const QString& windowsPath, std::string& why) {
    QString path = windowsPath;
    // Both prefixes are four characters long, hence the one mid(4).
    if (path.startsWith(QLatin1String("\\\\?\\")) || path.startsWith(QLatin1String("\\??\\")))
        path = path.mid(4);
    // The ASCII test is needed beside isLetter, which accepts letters of other scripts that the
    // cast to char below could not hold. A network path such as "\\server\share" ends here, having
    // no ':' in second place.
    if (path.size() < 2 || path[1] != u':' || path[0].unicode() > 0x7F || !path[0].isLetter()) {
        why = "\"" + QStringToPath(windowsPath) + "\" is no path on a drive";
        return {};
    }
    const char drive = static_cast<char>(path[0].toLower().unicode());
    QStringList names;
    for (const QString& part :
         path.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        // Resolved on the text, before any link is looked at: "C:\Palm\x\..\Bob" leaves Palm and
        // Bob. At the top there is nothing to remove, so ".." cannot climb out of the drive.
        if (part == QLatin1String("..")) {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names.push_back(part);
    }

    const std::string devices = prefix + "/dosdevices";
    const std::string link = devices + "/" + drive + ":";
    struct stat st, folder;
    // lstat describes the drive's entry itself, which the link test below needs; stat follows
    // dosdevices to the folder that really holds it.
    if (::lstat(link.c_str(), &st) != 0 || ::stat(devices.c_str(), &folder) != 0) {
        why = "the Wine prefix has no drive " +
              std::string(1, static_cast<char>(std::toupper(drive))) + ": (" + link + ")";
        return {};
    }
    std::string current = link;
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != ::geteuid() || !MayFollowLink(st, folder)) {
            why = link + ": the drive's link belongs to another user; not followed";
            return {};
        }
        char target[4096];
        // readlink writes no terminator, so the string is built from the count it returns.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            why = link + ": " + SystemText(errno);
            return {};
        }
        const std::string to(target, static_cast<std::size_t>(n));
        // A relative target counts from the folder holding the link: "../drive_c" becomes
        // dosdevices/../drive_c, and the step below shortens that to drive_c in the prefix.
        current = to[0] == '/' ? to : devices + "/" + to;
        // "dosdevices/../drive_c" reads as "drive_c" where dosdevices is a
        // folder, not a link.
        struct stat real;
        if (to[0] != '/' && ::lstat(devices.c_str(), &real) == 0 && S_ISDIR(real.st_mode))
            current = std::filesystem::path(current).lexically_normal().string();
    }
    for (const QString& name : names) {
        std::string found = FindName(current, name);
        const std::string next = current + "/" + (found.empty() ? QStringToPath(name) : found);
        struct stat entry, holder;
        // Each link on the way is checked before the path moves on to it. A name that was not
        // found has nothing to follow and skips the check. The holder is read with stat, as
        // current may itself be a link accepted one step earlier.
        if (!found.empty() && ::lstat(next.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode) &&
            ::stat(current.c_str(), &holder) == 0 && !MayFollowLink(entry, holder)) {
            why = next + ": a link of another user in a shared folder; not followed";
            return {};
        }
        current = next;
    }
    return current;
}

// Looks for the lock file of the Wine server that serves this prefix, in each temporary folder and
// under both names its parent folder may have. A prefix that cannot be examined counts as not
// held.
bool WineServerHolds(const std::string& prefix) {
    struct stat st;
    if (::stat(prefix.c_str(), &st) != 0)
        return false;
    char tail[80];
    // The server's folder is named after the device and inode of the prefix in hexadecimal: device
    // 2051 and inode 6699 give "server-803-1a2b". A prefix reached by another path or through a
    // link therefore gives the same name.
    std::snprintf(tail, sizeof tail, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::vector<std::string> temps = {"/tmp"};
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // A relative TMPDIR is passed over, and /tmp is not searched twice.
    if (tmpdir.startsWith('/') && tmpdir != "/tmp")
        temps.push_back(tmpdir.toStdString());
    const std::string recorded = RecordedServerFolder(prefix);
    for (const std::string& temp : temps) {
        if (LockHeld(temp + "/.wine-" + std::to_string(::geteuid()) + "/" + tail + "/lock"))
            return true;
        if (!recorded.empty() && LockHeld(temp + "/" + recorded + "/" + tail + "/lock"))
            return true;
    }
    return false;
}

std::string WineCommand() {
    // The variable counts as soon as it is set, even to nothing: an empty value yields no command,
    // and SetDword then takes the way without Wine.
    if (qEnvironmentVariableIsSet("VELMO_WINE"))
        return qgetenv("VELMO_WINE").toStdString();
    for (const char* name : {"wine", "wine64"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return QStringToPath(found);
    }
    return {};
}

TWineRegistry::TWineRegistry(std::string prefix) : Prefix_(std::move(prefix)) {}

// Brings Text_ up to date with user.reg. After true Text_ holds a value, which the callers rely on
// when they dereference it; after false the reason is in why.
bool TWineRegistry::Load(std::string& why) {
    struct stat st;
    if (::stat(Prefix_.c_str(), &st) != 0) {
        why = SystemText(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "not a folder";
        return false;
    }
    // Wine itself refuses a prefix of another user.
    if (st.st_uid != ::geteuid()) {
        why = "not owned by you";
        return false;
    }
    std::string bytes;
    // The known version is handed over only while a parsed text exists. Without one there is
    // nothing an "unchanged" could refer to, so the file has to be read.
    const TOwnFileRead read = ReadOwnFileAt(
        AT_FDCWD, UserRegPath(), {kUserRegLimit, false, Text_ ? &Version_ : nullptr}, bytes);
    switch (read.Verdict) {
    case TOwnFileRead::Unchanged:
        return true;
    case TOwnFileRead::Read:
        break;
    case TOwnFileRead::Missing:
        why = "no user.reg";
        break;
    case TOwnFileRead::NotRegular:
        why = "user.reg is no regular file";
        break;
    case TOwnFileRead::OtherUser:
        why = "user.reg is not owned by you";
        break;
    case TOwnFileRead::TooLarge:
        why = "user.reg: " + SystemText(EFBIG);
        break;
    default:
        why = "user.reg: " + SystemText(read.Error);
    }
    // Dropped before the verdict is acted on, so that a file now missing or refused is not
    // answered from an earlier reading.
    Text_.reset();
    if (read.Verdict != TOwnFileRead::Read)
        return false;
    TWineRegText text(std::move(bytes));
    if (!text.HasHeader()) {
        why = "user.reg is no Wine registry file";
        return false;
    }
    Text_ = std::move(text);
    // Taken from what the read itself saw and not from a new look at the file, so that a change
    // made since then is noticed at the next Load.
    Version_ = VersionOf(read.Seen);
    return true;
}

TRegistry::Key TWineRegistry::OpenKey(Key parent, const std::string& subKey) {
    QString base;
    if (parent) {
        const auto it = Open_.find(parent);
        // An unknown parent fails; treated as 0, it would open the key below the root of the hive
        // instead.
        if (it == Open_.end())
            return 0;
        base = it->second;
    }
    std::string why;
    const QString full = NormaliseWineKey(base + u'\\' + QFile::decodeName(subKey.c_str()));
    if (full.isEmpty() || !Load(why) || !Text_->KeyExists(full))
        return 0;
    // Handles count upwards and are not given out again after CloseKey, so a stale one does not
    // come to mean another key. A handle stands for a path only: later calls look the key up
    // afresh in the current file.
    const Key handle = Next_++;
    Open_[handle] = full;
    return handle;
}

QString TWineRegistry::Expand(const QString& text) const {
    // The user's own variables first, as Wine puts them in the environment.
    return ExpandWith(text, [this](const QString& name) -> std::optional<QString> {
        if (Text_)
            if (const auto value = Text_->FindValue(QStringLiteral("Environment"), name)) {
                if (value->Type == TWineRegText::TType::String)
                    return value->Text;
                // A value that names variables itself is expanded with the standard ones only.
                // "%SystemDrive%\Palm" becomes "C:\Palm", while two user variables naming each
                // other cannot recurse.
                if (value->Type == TWineRegText::TType::ExpandString)
                    return ExpandWith(value->Text, StandardVariable);
            }
        return StandardVariable(name);
    });
}

bool TWineRegistry::ReadString(Key key, const std::string& name, char* buffer,
                               std::size_t capacity) {
    if (!buffer || capacity == 0)
        return false;
    buffer[0] = '\0';
    const auto it = Open_.find(key);
    std::string why;
    // Load may replace Text_, so it has to run before the value is looked up.
    if (it == Open_.end() || !Load(why))
        return false;
    const auto value = Text_->FindValue(it->second, QFile::decodeName(name.c_str()));
    if (!value)
        return false;
    QString text;
    if (value->Type == TWineRegText::TType::String)
        text = value->Text;
    else if (value->Type == TWineRegText::TType::ExpandString)
        text = Expand(value->Text);
    else
        return false;
    return CopyStringValue(text, buffer, capacity);
}

// Clearing the failure first makes a reason found afterwards belong to this call. An unknown
// handle gives false without a reason.
bool TWineRegistry::SetDword(Key key, const std::string& name, std::uint32_t value) {
    Failure_.clear();
    const auto it = Open_.find(key);
    if (it == Open_.end())
        return false;
    const QString valueName = QFile::decodeName(name.c_str());
    // Wine comes first because its reg command changes the registry through the server, running or
    // not. If that fails, its result stands and the file is not tried instead.
    if (const std::string wine = WineCommand(); !wine.empty())
        return WriteThroughWine(wine, it->second, valueName, value);
    // The server writes its own copy of the registry back when it ends, so
    // a change to the file meanwhile would be lost.
    if (WineServerHolds(Prefix_)) {
        Failure_ = "Wine is running in " + Prefix_ +
                   " and there is no wine command to change its settings while it runs; close "
                   "HotSync Manager and Palm Desktop there and install again";
        return false;
    }
    return Rewrite(it->second, valueName, value);
}

// Runs "reg add" under Wine and waits for it, so the caller is blocked until it ends or a time
// limit passes. Only a normal exit with status 0 counts as written.
bool TWineRegistry::WriteThroughWine(const std::string& wine, const QString& key,
                                     const QString& name, std::uint32_t value) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited environment may name another prefix or none; this makes Wine work in the one
    // that was read.
    env.insert(QStringLiteral("WINEPREFIX"), QFile::decodeName(Prefix_.c_str()));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    process.setProcessEnvironment(env);
    // With the null device as input the command cannot wait for an answer. Its standard error is
    // not redirected, as the failure message below quotes it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    QStringList args = {QStringLiteral("reg"), QStringLiteral("add"),
                        QStringLiteral("HKEY_CURRENT_USER\\") + key};
    // An empty name means the key's default value, which reg addresses with /ve and not with /v.
    if (name.isEmpty())
        args << QStringLiteral("/ve");
    else
        args << QStringLiteral("/v") << name;
    // /f overwrites an existing value without asking, which matters as nobody can answer the
    // question.
    args << QStringLiteral("/t") << QStringLiteral("REG_DWORD") << QStringLiteral("/d")
         << QString::number(value) << QStringLiteral("/f");
    process.start(QFile::decodeName(wine.c_str()), args);
    if (!process.waitForStarted(10000)) {
        Failure_ = wine + " could not be started: " + QStringToPath(process.errorString());
        return false;
    }
    if (!process.waitForFinished(kWineTimeLimitSeconds * 1000)) {
        process.kill();
        // Waits for the killed process to end before the QProcess object goes out of scope.
        process.waitForFinished(5000);
        Failure_ =
            wine + " reg add did not finish within " + std::to_string(kWineTimeLimitSeconds) + " s";
        return false;
    }
    // The exit status is tested as well, since the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only the first line that is not empty is quoted; value(0) gives an empty string when
        // nothing was said.
        const QString said = QString::fromLocal8Bit(process.readAllStandardError())
                                 .split(u'\n', Qt::SkipEmptyParts)
                                 .value(0)
                                 .trimmed();
        Failure_ = wine + " reg add ended with status " + std::to_string(process.exitCode()) +
                   (said.isEmpty() ? std::string() : ": " + QStringToPath(said));
        return false;
    }
    return true;
}

bool TWineRegistry::Rewrite(const QString& key, const QString& name, std::uint32_t value) {
    std::string why;
    // The file may have changed since it was last read, and it is written back whole, so the
    // change has to start from its present contents.
    if (!Load(why)) {
        Failure_ = Prefix_ + ": " + why;
        return false;
    }
    // The change is made on a copy: if the write fails, Text_ still says what was read from the
    // file.
    TWineRegText text = *Text_;
    text.SetDword(key, name, value, static_cast<std::int64_t>(std::time(nullptr)));
    std::string error;
    if (!WriteWholeFile(UserRegPath(), text.Bytes(), error)) {
        Failure_ = UserRegPath() + ": " + error;
        return false;
    }
    Text_.reset(); // read again when next asked
    return true;
}

void TWineRegistry::CloseKey(Key key) {
    // A handle is only an entry in the map, so there is nothing else to release, and an unknown
    // one does no harm.
    Open_.erase(key);
}

std::string TWineRegistry::LocalPath(const std::string& stored, std::string& why) {
    return WineUnixPath(Prefix_, QFile::decodeName(stored.c_str()), why);
}

#endif
