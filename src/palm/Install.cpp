#include "palm/Install.h"

#include "files/PathNames.h"
#include "pdb/DatabaseFile.h"

std::string InstallCopyPath(const std::string& installFolder, const std::string& fileName) {
    return installFolder + kPathSeparator + FileNameOf(ReplaceExtension(fileName, ".pdb"));
}

bool InstallForHotSync(TDocument& doc, TUserPort& port, TUserData& userData, int installUserIndex,
                       bool backupAtHotsync) {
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
