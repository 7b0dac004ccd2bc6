/*
 * Puts the user's side around a TAtomicFile: opening asks or explains in boxes of the TUserPort,
 * and a whole write is open, write, finish, replace, in that order. The said flag goes with a
 * failed open, so that a caller adds a message of its own just where the user has seen none.
 */
#include "files/OutputFile.h"

#include "files/AnsiText.h"

namespace {
std::string Shown(const std::string& path) {
    return ToAnsi(PathToQString(path));
}
} // namespace

bool OpenOutputFile(TAtomicFile& out, TUserPort& port, const std::string& path, bool& said) {
    said = false;
    if (out.Open())
        return true;
    if (out.RefusedReadOnly()) {
        said = true;
        // A "no" leaves said true: the user has decided and needs no further box.
        if (port.AskReplaceReadOnly(Shown(path) + " is read-only. Replace it?", Shown(path)) !=
            TMsgResult::Yes)
            return false;
        out.AllowReadOnly();
        said = false;
        if (out.Open())
            return true;
    }
    // No refusal text means a plain system failure; said is false here.
    if (out.Refusal().empty())
        return false;
    port.PathMessageBox(Shown(path) + ": " + out.Refusal(), Shown(path), "Error", TMsgIcon::Error,
                        TMsgButtons::Ok);
    said = true;
    return false;
}

bool WriteWholeOutputFile(const std::string& path, std::string_view bytes, TUserPort& port,
                          std::string& error, bool& said) {
    TAtomicFile out(path);
    // The chain stops at the first failure, so the target is not replaced by a partly written
    // file.
    const bool ok = OpenOutputFile(out, port, path, said) &&
                    out.Write(bytes.data(), bytes.size()) && out.Finish() && out.Replace();
    error = out.ErrorText();
    return ok;
}

void SayLostBackup(const TAtomicFile& out, TUserPort& port, const std::string& path) {
    if (out.BackupLost().empty())
        return;
    port.PathMessageBox(Shown(path) + ": the former file could not be kept as " +
                            Shown(out.BackupName()) + ": " + out.BackupLost(),
                        Shown(path), "Warning", TMsgIcon::Warning, TMsgButtons::Ok);
}
