#include "palm/UserData.h"

#include <QDir>
#include <algorithm>
#include <cstring>

#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "files/PathNames.h"
#include "files/PlatformText.h"

namespace {
const char* const kNotInstalled = kPalmDesktopMissing;
const char kNotInstalledForInstall[] = "The Pilot DeskTop Software is not Correctly Installed";

// A name as a message shows it: quoted, control characters as \xNN.
std::string Shown(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string FieldText(const char* field, std::size_t limit) {
    return std::string(field, strnlen(field, limit));
}

// Copies a length-prefixed field at pos, keeping at most 32 bytes.
bool ReadField(std::string_view bytes, std::size_t& pos, char (&field)[33]) {
    if (pos >= bytes.size())
        return false;
    const std::size_t length = static_cast<unsigned char>(bytes[pos++]);
    if (bytes.size() - pos < length)
        return false;
    const std::size_t kept = std::min<std::size_t>(length, 32);
    std::memcpy(field, bytes.data() + pos, kept);
    field[kept] = '\0';
    pos += length;
    return true;
}
} // namespace

const char kPalmDesktopMissing[] = "The PalmPilot Desktop software is not correctly installed.\r"
                                   "Nevertheless you can use Velmo-PC without problems.";
const char* const kPalmBaseKeys[2] = {"Software\\U.S. Robotics", "Software\\Palm Computing"};

std::string FolderNameFault(std::string_view folder) {
    for (const char ch : folder)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return "holds a control character";
    if (folder.find_first_of("\\/") != std::string_view::npos)
        return "holds a path separator";
    // Windows drops dots and blanks at the end of a name: ". ." is "..".
    if (!folder.empty() && folder.find_first_not_of(". ") == std::string_view::npos)
        return folder == ".." ? "is \"..\"" : "is made of dots";
    if (folder.size() >= 2 && folder[1] == ':' &&
        ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')))
        return "begins with a drive letter";
    if (folder.find(':') != std::string_view::npos)
        return "holds a ':'";
    return {};
}

std::optional<TUsersFile> ParseUsersFile(std::string_view bytes, const std::string& lastUserName) {
    std::size_t pos = 0;
    auto next = [&](unsigned char& b) {
        if (pos >= bytes.size())
            return false;
        b = static_cast<unsigned char>(bytes[pos++]);
        return true;
    };
    TUsersFile result;
    std::vector<bool> kept;
    unsigned char count = 0;
    if (!next(count))
        return std::nullopt;
    if (count == 0)
        return result;
    result.Users.resize(count);
    pos = 13;
    for (int i = 0; i < count; ++i) {
        TPalmUser& user = result.Users[static_cast<std::size_t>(i)];
        unsigned char low = 0, high = 0, ignored = 0;
        if (!next(low) || !next(high))
            return std::nullopt;
        user.UserId = static_cast<std::uint16_t>(low | high << 8);
        pos += 2;
        if (!ReadField(bytes, pos, user.UserName))
            return std::nullopt;
        if (!ReadField(bytes, pos, user.UserFolder) || !next(ignored))
            return std::nullopt;
        const std::string fault = FolderNameFault(FieldText(user.UserFolder, 32));
        kept.push_back(fault.empty());
        if (!fault.empty())
            result.LeftOut.push_back(
                "user " + std::to_string(i + 1) + " of " + std::to_string(count) + " (" +
                Shown(FieldText(user.UserName, 32)) + ") is left out: its folder name " +
                Shown(FieldText(user.UserFolder, 32)) + " " + fault + ".");
        if (i + 1 == count)
            break;
        // The entries are separated by bytes up to the marker 01 80; the byte
        // read after a 01 never starts a marker itself.
        for (;;) {
            unsigned char b = 0;
            if (!next(b))
                return std::nullopt;
            if (b == 0x01) {
                if (!next(b))
                    return std::nullopt;
                if (b == 0x80)
                    break;
            }
        }
    }
    // The index of the last one named so among those kept.
    std::vector<TPalmUser> users;
    for (std::size_t i = 0; i < result.Users.size(); ++i) {
        if (!kept[i])
            continue;
        if (std::strcmp(result.Users[i].UserName, lastUserName.c_str()) == 0)
            result.CurrentUser = static_cast<std::int32_t>(users.size());
        users.push_back(result.Users[i]);
    }
    result.Users = std::move(users);
    return result;
}

TUserData::TUserData(TRegistry& registry, TUserPort& port, bool sayWhenMissing)
    : Registry_(registry), Port_(port) {
    const TRegistry::Key base = OpenBaseKey();
    // A refused settings file counts as none, after saying why.
    if (const std::string refusal = Registry_.Refusal(); !refusal.empty())
        Port_.MessageBox(PlatformToAnsi(refusal), "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
    if (!base) {
        if (sayWhenMissing)
            Port_.MessageBox(kNotInstalled, "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
        return;
    }
    Found_ = true;
    // The last user's name is needed before users.dat is read.
    if (const TRegistry::Key prefs = Registry_.OpenKey(base, "Pilot Desktop\\Preferences")) {
        // The registry speaks the platform's encoding, Palm names are code
        // page 1252; a 32-character name may take more bytes before
        // conversion.
        char raw[4 * 32 + 1] = {};
        if (Registry_.ReadString(prefs, "LastUserName", raw, sizeof raw)) {
            const std::string name = PlatformToAnsi(raw);
            if (name.size() < sizeof LastUserName)
                std::memcpy(LastUserName, name.c_str(), name.size() + 1);
        }
        Registry_.CloseKey(prefs);
    }
    if (const TRegistry::Key core = Registry_.OpenKey(base, "Pilot Desktop\\Core")) {
        if (Registry_.ReadString(core, "Path", DesktopPath, sizeof DesktopPath)) {
            std::string why;
            DesktopFolder_ = LocalFolder({}, why);
            if (DesktopFolder_.empty())
                ReportIoError(GetDesktopPath(), why);
            else
                ReadUsersFile();
        } else {
            DesktopPath[0] = '\0';
        }
        Registry_.CloseKey(core);
    }
    Registry_.CloseKey(base);
}

TUserData::~TUserData() {
    Users.clear();
    UserCount = 0;
}

TRegistry::Key TUserData::OpenBaseKey() {
    if (const TRegistry::Key key = Registry_.OpenKey(0, kPalmBaseKeys[0]))
        return key;
    return Registry_.OpenKey(0, kPalmBaseKeys[1]);
}

std::string TUserData::LocalFolder(const std::vector<std::string>& below, std::string& why) {
    std::string stored = GetDesktopPath();
    for (const std::string& name : below)
        stored += Registry_.StoredPathSeparator() + name;
    return Registry_.LocalPath(stored, why);
}

// The system's text alone does not say which file it is about.
void TUserData::ReportIoError(const std::string& path, const std::string& text) {
    Port_.MessageBox(PlatformToAnsi(path + ": " + text), "Velmo-PC", TMsgIcon::Error,
                     TMsgButtons::Ok);
}

void TUserData::ReadUsersFile() {
    // No list of users comes near this size; a larger (or endless) file is
    // refused rather than read.
    constexpr std::uint64_t kUsersFileLimit = 1u << 20;
    const std::string path = DesktopFolder_ + kPathSeparator + "users.dat";
    std::string bytes, error;
    // Read only when it is a regular file: a named pipe in its place would
    // hold the start-up for ever.
    if (!ReadWholeFile(path, kUsersFileLimit, bytes, error, true)) {
        ReportIoError(path, error);
        return;
    }
    // A file cut short leaves no users at all, as if Palm Desktop were
    // missing, rather than a list that may be wrong.
    std::optional<TUsersFile> parsed = ParseUsersFile(bytes, LastUserName);
    if (!parsed) {
        ReportIoError(path, "Read past end of file");
        return;
    }
    Users = std::move(parsed->Users);
    UserCount = static_cast<std::uint8_t>(Users.size());
    CurrentUser = parsed->CurrentUser;
    if (!parsed->LeftOut.empty()) {
        std::string text = PlatformToAnsi(path) + ":";
        for (const std::string& line : parsed->LeftOut)
            text += "\r" + line;
        Port_.MessageBox(text, "Velmo-PC", TMsgIcon::Warning, TMsgButtons::Ok);
    }
}

bool TUserData::ValidIndex(int index) const {
    return index >= 0 && index < UserCount && static_cast<std::size_t>(index) < Users.size();
}

std::string TUserData::GetDesktopPath() const {
    return FieldText(DesktopPath, 256);
}

std::uint16_t TUserData::GetUserId(int index) const {
    return ValidIndex(index) ? Users[static_cast<std::size_t>(index)].UserId : 0;
}

std::string TUserData::GetUserName(int index) const {
    return ValidIndex(index) ? FieldText(Users[static_cast<std::size_t>(index)].UserName, 32)
                             : std::string();
}

std::string TUserData::GetUserFolder(int index) const {
    return ValidIndex(index) ? FieldText(Users[static_cast<std::size_t>(index)].UserFolder, 32)
                             : std::string();
}

bool TUserData::PrepareInstall(int index, std::string& installFolder) {
    if (UserCount == 0)
        return false;
    // The folder name is a Palm text; the path is in the platform's encoding.
    std::string why;
    const std::string folder = LocalFolder({AnsiToPlatform(GetUserFolder(index)), "Install"}, why);
    if (folder.empty()) {
        ReportIoError(GetDesktopPath(), why);
        return false;
    }
    installFolder = folder;
    // A failure shows when the database is copied into it.
    QDir().mkdir(PathToQString(installFolder));

    const TRegistry::Key base = OpenBaseKey();
    if (!base) {
        Port_.MessageBox(kNotInstalledForInstall, "Korbit", TMsgIcon::Error, TMsgButtons::Ok);
        return false;
    }
    const TRegistry::Key hotSync = Registry_.OpenKey(base, "Pilot Desktop\\HotSync Manager");
    if (!hotSync) {
        Registry_.CloseKey(base);
        return false;
    }
    bool written = false;
    {
        // Wine may take a while to set the value.
        TBusyPointer busy(Port_);
        written = Registry_.SetDword(hotSync, "Install" + std::to_string(GetUserId(index)), 1);
    }
    Registry_.CloseKey(hotSync);
    Registry_.CloseKey(base);
    // Where the store says why a write failed, no copy follows that HotSync
    // would not know of.
    if (!written && !Registry_.WriteFailure().empty()) {
        Port_.MessageBox(PlatformToAnsi("The HotSync Manager settings could not be written: " +
                                        Registry_.WriteFailure()),
                         "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
        return false;
    }
    return true;
}

std::string TUserData::BackupFolder(int index) {
    if (!ValidIndex(index))
        return {};
    std::string why;
    return LocalFolder({AnsiToPlatform(GetUserFolder(index)), "Backup"}, why);
}
