#include "palm/Install.h"

#include <QDir>
#include <cstdio>

#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "pdb/DatabaseLayout.h"

#include "files/PathNames.h"
#include "pdb/DatabaseFile.h"

namespace {
// The newest modification date in the header of a database named name in
// folder; nullopt when there is none.
std::optional<TDateTime> NewestCopy(const std::string& folder, const std::string& name) {
    // HotSync keeps one file per database of the handheld, a few hundred
    // at most; a folder far beyond that is not read to its end.
    constexpr int kMostFiles = 20000;
    const QFileInfoList files =
        QDir(PathToQString(folder))
            .entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    std::optional<TDateTime> newest;
    int seen = 0;
    for (const QFileInfo& file : files) {
        if (++seen > kMostFiles)
            break;
        TInputFile in;
        TInputFile::TOptions options;
        options.RegularOnly = true;
        char head[kHeaderSize];
        if (!in.Open(QStringToPath(file.filePath()), options) ||
            in.ReadAt(0, head, sizeof head) != static_cast<long long>(sizeof head))
            continue;
        const TDatabaseInfo info = DecodeHeader(reinterpret_cast<const unsigned char*>(head));
        if (HeaderName(info) != name)
            continue;
        const TDateTime date = HeaderCountToDate(info.ModificationDate);
        if (!newest || date.Ms > newest->Ms)
            newest = date;
    }
    return newest;
}

std::string DateText(TDateTime date) {
    const TBrokenDownTime t = BreakDown(date);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day,
                  t.Hour, t.Minute, t.Second);
    return text;
}
} // namespace

std::optional<std::string> NewerBackupQuestion(const TDocument& doc, TUserData& userData,
                                               int installUserIndex) {
    const std::string folder = userData.BackupFolder(installUserIndex);
    if (folder.empty())
        return std::nullopt;
    const std::optional<TDateTime> backup = NewestCopy(folder, doc.DatabaseName());
    if (!backup)
        return std::nullopt;
    const bool opened = doc.Opened.Known;
    const TDateTime mine = opened ? HeaderCountToDate(doc.Opened.Modified) : doc.DatabaseDate();
    if (opened && backup->Ms <= mine.Ms)
        return std::nullopt;
    return "The handheld's copy of " + doc.DatabaseName() + " was changed on " + DateText(*backup) +
           " (its last HotSync backup), after the copy you are installing (" + DateText(mine) +
           "). Installing replaces those changes at the next HotSync. Install anyway?";
}

std::string InstallCopyPath(const std::string& installFolder, const std::string& fileName) {
    return installFolder + kPathSeparator + FileNameOf(ReplaceExtension(fileName, ".pdb"));
}

bool InstallForHotSync(TDocument& doc, TUserPort& port, TUserData& userData, int installUserIndex,
                       bool backupAtHotsync, bool overNewer) {
    // Asked before anything is marked or written, so that No leaves all as it was.
    if (!overNewer)
        if (const auto question = NewerBackupQuestion(doc, userData, installUserIndex))
            if (port.MessageBox(*question, "Confirm", TMsgIcon::Question, TMsgButtons::YesNo,
                                TMsgResult::No) != TMsgResult::Yes)
                return false;
    // The folder and the HotSync value come first, so a failed save below
    // still leaves the user marked (HotSync then finds nothing to install).
    std::string installFolder;
    if (!userData.PrepareInstall(installUserIndex, installFolder))
        return false;
    if (backupAtHotsync && !SaveDatabase(doc, port, std::string()))
        return false;
    // Formed only now: the save above may have given FileName its final form.
    // The copy replaces one still waiting from an earlier Install.
    if (!SaveDatabase(doc, port, InstallCopyPath(installFolder, doc.FileName())))
        return false;
    port.MessageBox(backupAtHotsync ? "The Database is saved and ready for Hotsync."
                                    : "The Database is ready for Hotsync.",
                    "Velmo-PC", TMsgIcon::None, TMsgButtons::Ok);
    return true;
}
