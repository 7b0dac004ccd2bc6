#include "ProfileContract.h"
#include "Utf16Text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

// The others use the wide profile functions on the file in the Windows
// folder, as a Unicode program does.
namespace {

class TWin32World : public TProfileWorld {
public:
    TWin32World() : Port_(MakePlatformProfile(kContractFile)) { Remove(); }
    ~TWin32World() override { Remove(); }

    TProfile& Port() override { return *Port_; }

    std::string FilePath() const override {
        const char* windows = std::getenv("windir");
        return std::string(windows ? windows : "C:\\windows") + "\\" + kContractFile;
    }

    void Put(const std::string& section, const std::string& key, const std::string& utf8) override {
        // A file the others make is a Unicode one, so that it can hold what
        // the ANSI code page cannot.
        const HANDLE file = CreateFileW(Wide(FilePath()).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            EXPECT_TRUE(WriteFile(file, "\xFF\xFE", 2, &written, nullptr));
            CloseHandle(file);
        }
        ASSERT_TRUE(WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(),
                                               Wide(utf8).c_str(), Wide(FilePath()).c_str()));
    }

    std::optional<std::string> Get(const std::string& section, const std::string& key) override {
        // A default no value can hold tells a missing key from an empty one.
        const wchar_t missing[] = L"\x01";
        std::vector<wchar_t> buffer(32768);
        const DWORD n = GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), missing,
                                                 buffer.data(), static_cast<DWORD>(buffer.size()),
                                                 Wide(FilePath()).c_str());
        if (std::wstring(buffer.data(), n) == missing)
            return std::nullopt;
        return Utf8(buffer.data(), static_cast<int>(n));
    }

private:
    void Remove() const {
        if (!DeleteFileW(Wide(FilePath()).c_str())) {
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        }
    }

    std::unique_ptr<TProfile> Port_;
};

} // namespace

std::unique_ptr<TProfileWorld> MakeProfileWorld() {
    return std::make_unique<TWin32World>();
}
