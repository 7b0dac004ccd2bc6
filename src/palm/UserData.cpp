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
const char kNotInstalled[] = "The PalmPilot Desktop software is not correctly installed.\r"
                             "Nevertheless you can use Velmo-PC without problems.";
const char kNotInstalledForInstall[] = "The Pilot DeskTop Software is not Correctly Installed";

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

std::optional<TUsersFile> ParseUsersFile(std::string_view bytes, const std::string& lastUserName) {
    std::size_t pos = 0;
    auto next = [&](unsigned char& b) {
        if (pos >= bytes.size())
            return false;
        b = static_cast<unsigned char>(bytes[pos++]);
        return true;
    };
    TUsersFile result;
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
        if (std::strcmp(user.UserName, lastUserName.c_str()) == 0)
            result.CurrentUser = i;
        if (!ReadField(bytes, pos, user.UserFolder) || !next(ignored))
            return std::nullopt;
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
    return result;
}

TUserData::TUserData(TRegistry& registry, TUserPort& port) : Registry_(registry), Port_(port) {
    const TRegistry::Key base = OpenBaseKey();
    // A refused settings file counts as none, after saying why.
    if (const std::string refusal = Registry_.Refusal(); !refusal.empty())
        Port_.MessageBox(PlatformToAnsi(refusal), "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
    if (!base) {
        Port_.MessageBox(kNotInstalled, "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
        return;
    }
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
        if (Registry_.ReadString(core, "Path", DesktopPath, sizeof DesktopPath))
            ReadUsersFile();
        else
            DesktopPath[0] = '\0';
        Registry_.CloseKey(core);
    }
    Registry_.CloseKey(base);
}

TUserData::~TUserData() {
    Users.clear();
    UserCount = 0;
}

TRegistry::Key TUserData::OpenBaseKey() {
    if (const TRegistry::Key key = Registry_.OpenKey(0, "Software\\U.S. Robotics"))
        return key;
    return Registry_.OpenKey(0, "Software\\Palm Computing");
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
    const std::string path = GetDesktopPath() + kPathSeparator + "users.dat";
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
    const std::string folder = AnsiToPlatform(GetUserFolder(index));
    installFolder = GetDesktopPath() + kPathSeparator + folder + kPathSeparator + "Install";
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
    Registry_.SetDword(hotSync, "Install" + std::to_string(GetUserId(index)), 1);
    Registry_.CloseKey(hotSync);
    Registry_.CloseKey(base);
    return true;
}
