/*
 * Gives the checks their scratch files and failure texts. The first request for a scratch path
 * creates one folder, which later requests share until the process ends normally. WriteBytes
 * aborts when it sees a failure, so that a check does not go on with input it never wrote, while
 * Mismatch only builds a text for its caller to return.
 */
#include "CheckSupport.h"

#include "document/Document.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace {
class TScratch {
public:
    TScratch() {
        // The temporary folder, never one of the system's own such as
        // /dev/shm: a fault of the writer must not reach there. TMPDIR
        // points elsewhere (a memory-backed folder) where that is wanted.
        const char* base = std::getenv("TMPDIR");
        if (!base || !*base)
            base = "/tmp";
        std::string pattern = std::string(base) + "/velmo-check-XXXXXX";
        // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        Path = pattern;
        Owner = getpid();
    }
    ~TScratch() {
        // A forked child must not take its parent's folder away.
        if (getpid() != Owner)
            return;
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the process.
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string Path;
    pid_t Owner;
};

TScratch& Scratch() {
    static TScratch scratch;
    return scratch;
}

std::string Printable(const std::string& s) {
    std::string out;
    // The limit is tested before each byte, so a four-character escape added at 159 brings the
    // text to 163.
    for (std::size_t i = 0; i < s.size() && out.size() < 160; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The backslash is escaped too, so a literal \x41 in the text cannot be taken for an
        // escaped byte.
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    if (out.size() >= 160)
        out += "...";
    return "\"" + out + "\" (" + std::to_string(s.size()) + " bytes)";
}
} // namespace

const std::string& ScratchFolder() {
    return Scratch().Path;
}

std::string ScratchFile(const std::string& name) {
    return Scratch().Path + "/" + name;
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, just as an empty file does.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Mismatch(const std::string& what, const std::string& got, const std::string& expected) {
    return what + ": got " + Printable(got) + ", expected " + Printable(expected);
}

void FillWithStaleTexts(TDocument& doc, int rows) {
    // Column 0 is the header, which leaves 20 fields.
    doc.Table.SetColCount(21);
    doc.Table.SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 21; ++c)
            doc.Table.SetCell(c, r, "stale text");
    doc.SetFileName("before.pdb");
    doc.SetDatabaseName("before");
    doc.SetDatabaseDate(MakeDateTime(2001, 2, 3, 4, 5, 6));
    doc.SetModified(true);
}
