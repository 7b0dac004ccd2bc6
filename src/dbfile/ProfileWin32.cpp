#include "dbfile/Profile.h"

#include <string>
#include <vector>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The profile functions of Windows: a bare file name lands in the Windows
// folder. Their ANSI forms take and give the ANSI code page, the encoding
// of every text that crosses the port here.
namespace {

class TWinProfile : public TProfile {
public:
    explicit TWinProfile(std::string fileName) : FileName_(std::move(fileName)) {}

    std::string ReadString(const std::string& section, const std::string& key) override {
        std::vector<char> buffer(32768);
        const DWORD n =
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                     static_cast<DWORD>(buffer.size()), FileName_.c_str());
        return std::string(buffer.data(), n);
    }

    bool WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                          FileName_.c_str()) != 0;
    }

    std::string Location() const override { return PlatformProfilePath(FileName_); }

private:
    std::string FileName_;
};

} // namespace

std::string PlatformProfilePath(const std::string& fileName) {
    char dir[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return fileName;
    return std::string(dir, n) + "\\" + fileName;
}

std::unique_ptr<TProfile> MakePlatformProfile(const std::string& fileName) {
    return std::make_unique<TWinProfile>(fileName);
}
