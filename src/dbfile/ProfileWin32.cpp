#include "dbfile/Profile.h"

#include <string>
#include <vector>
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

// The profile functions of Windows: a bare file name lands in the Windows
// folder. Texts are UTF-8 on our side, UTF-16 on the system's.
namespace {

std::wstring Wide(const std::string& s) {
    if (s.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string Narrow(const wchar_t* w, int length) {
    if (length <= 0)
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, length, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, length, s.data(), n, nullptr, nullptr);
    return s;
}

class TWinProfile : public TProfile {
public:
    explicit TWinProfile(std::string fileName) : FileName_(std::move(fileName)) {}

    std::string ReadString(const std::string& section, const std::string& key) override {
        std::vector<wchar_t> buffer(32768);
        const DWORD n =
            GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), L"", buffer.data(),
                                     static_cast<DWORD>(buffer.size()), Wide(FileName_).c_str());
        return Narrow(buffer.data(), static_cast<int>(n));
    }

    bool WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        return WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(),
                                          Wide(value).c_str(), Wide(FileName_).c_str()) != 0;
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
    return Narrow(dir, static_cast<int>(n)) + "\\" + fileName;
}

std::unique_ptr<TProfile> MakePlatformProfile(const std::string& fileName) {
    return std::make_unique<TWinProfile>(fileName);
}
