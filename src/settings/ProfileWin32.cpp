#include "settings/Profile.h"

#include <string>
#include <vector>

#include "files/PlatformTextWin32.h"

#include "files/Win32Api.h"

// The profile functions of Windows: a bare file name lands in the Windows
// folder. They are spoken to in UTF-16, so that a character of a Unicode
// file that the ANSI code page lacks comes as '?' (see PlatformTextWin32.h).
namespace {

class TWinProfile : public TProfile {
public:
    explicit TWinProfile(std::string fileName) : FileName_(std::move(fileName)) {}

    std::string ReadString(const std::string& section, const std::string& key) override {
        std::vector<wchar_t> buffer(32768);
        const DWORD n = GetPrivateProfileStringW(
            PlatformToWide(section).c_str(), PlatformToWide(key).c_str(), L"", buffer.data(),
            static_cast<DWORD>(buffer.size()), PlatformToWide(FileName_).c_str());
        return WideToPlatform(std::wstring(buffer.data(), n));
    }

    bool WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        return WritePrivateProfileStringW(
                   PlatformToWide(section).c_str(), PlatformToWide(key).c_str(),
                   PlatformToWide(value).c_str(), PlatformToWide(FileName_).c_str()) != 0;
    }

    std::string Location() const override { return PlatformProfilePath(FileName_); }

private:
    std::string FileName_;
};

} // namespace

std::string PlatformProfilePath(const std::string& fileName) {
    wchar_t dir[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return fileName;
    return WideToPlatform(std::wstring(dir, n)) + "\\" + fileName;
}

std::unique_ptr<TProfile> MakePlatformProfile(const std::string& fileName) {
    return std::make_unique<TWinProfile>(fileName);
}
