#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "RegistryContract.h"
#include "files/PlatformText.h"

// One table of cases, run against the Windows registry (under Wine) and the
// file stand-in alike: both must give the same answers.
namespace {

struct TSeed {
    std::string Key = {}; // below kContractRoot
    std::string Name = {};
    std::string Utf8 = {};                   // a string value, unless
    std::optional<std::uint32_t> Dword = {}; // this is set
};

const std::string kCore = "Pilot Desktop\\Core";
const std::string kPrefs = "Pilot Desktop\\Preferences";
const std::string kHotSync = "Pilot Desktop\\HotSync Manager";

struct TRegistryCase {
    const char* Name = "";
    std::vector<TSeed> Hive = {}; // what the others wrote before
    // Opened as the desktop lookup does: the base key, then a key below it.
    std::string Base = kContractRoot, Sub = kCore;
    std::string Value = "Path";
    std::optional<std::uint32_t> Set = {}; // write this number, or else
    std::size_t Capacity = 256;            // read the string into so many bytes
    bool Opens = true;
    bool Succeeds = true;
    std::string Text = {};         // the string read, converted to code page 1252
    std::string ReadBackName = {}; // the others then find Set there, in the HotSync key
};

const std::string kPath255 = "C:\\" + std::string(252, 'p');
const std::string kPath256 = kPath255 + "q";

const std::vector<TRegistryCase> kCases = {
    {.Name = "MissingBaseKey",
     .Base = "Software\\Velmo Contract Missing",
     .Opens = false,
     .Succeeds = false},
    {.Name = "MissingKey",
     .Hive = {{.Key = kPrefs, .Name = "LastUserName", .Utf8 = "A"}},
     .Opens = false,
     .Succeeds = false},
    {.Name = "MissingValue",
     .Hive = {{.Key = kCore, .Name = "Other", .Utf8 = "x"}},
     .Succeeds = false},
    {.Name = "ValueIsNoString",
     .Hive = {{.Key = kCore, .Name = "Path", .Dword = 7}},
     .Succeeds = false},
    {.Name = "Value255FitsIn256",
     .Hive = {{.Key = kCore, .Name = "Path", .Utf8 = kPath255}},
     .Text = kPath255},
    {.Name = "Value256DoesNotFitIn256",
     .Hive = {{.Key = kCore, .Name = "Path", .Utf8 = kPath256}},
     .Succeeds = false},
    {.Name = "Value256FitsIn257",
     .Hive = {{.Key = kCore, .Name = "Path", .Utf8 = kPath256}},
     .Capacity = 257,
     .Text = kPath256},
    {.Name = "UserNameInCodePage1252",
     .Hive = {{.Key = kPrefs, .Name = "LastUserName", .Utf8 = "Zoé Sørensen"}},
     .Sub = kPrefs,
     .Value = "LastUserName",
     .Capacity = 4 * 32 + 1,
     .Text = "Zo\xE9 S\xF8rensen"},
    {.Name = "CharacterOutsideCodePage1252",
     .Hive = {{.Key = kPrefs, .Name = "LastUserName", .Utf8 = "Łukasz Ωmega"}},
     .Sub = kPrefs,
     .Value = "LastUserName",
     .Capacity = 4 * 32 + 1,
     .Text = "?ukasz ?mega"},
    {.Name = "KeysAndNamesInAnotherCase",
     .Hive = {{.Key = kCore, .Name = "Path", .Utf8 = "C:\\Palm"}},
     .Base = "SOFTWARE\\velmo CONTRACT",
     .Sub = "pilot desktop\\CORE",
     .Value = "pATH",
     .Text = "C:\\Palm"},
    {.Name = "DwordSetAndReadBack",
     .Hive = {{.Key = kHotSync, .Name = "Other", .Utf8 = "x"}},
     .Sub = kHotSync,
     .Value = "Install3",
     .Set = 0xFFFFFFFE,
     .ReadBackName = "Install3"},
    {.Name = "DwordOverAValueNamedInAnotherCase",
     .Hive = {{.Key = kHotSync, .Name = "Install3", .Dword = 0}},
     .Sub = "PILOT DESKTOP\\hotsync manager",
     .Value = "INSTALL3",
     .Set = 0x80000001,
     .ReadBackName = "Install3"},
};

// Failures name the case, not its bytes.
void PrintTo(const TRegistryCase& c, std::ostream* os) {
    *os << c.Name;
}

void RunCase(const TRegistryCase& c, const std::unique_ptr<TRegistryWorld>& world) {
    const std::string root = kContractRoot;
    for (const TSeed& seed : c.Hive) {
        const std::string key = root + "\\" + seed.Key;
        if (seed.Dword)
            world->PutDword(key, seed.Name, *seed.Dword);
        else
            world->PutString(key, seed.Name, seed.Utf8);
    }
    TRegistry& reg = world->Port();
    const TRegistry::Key base = reg.OpenKey(0, c.Base);
    const TRegistry::Key key = base ? reg.OpenKey(base, c.Sub) : 0;
    EXPECT_EQ(key != 0, c.Opens);
    if (key && c.Set) {
        EXPECT_EQ(reg.SetDword(key, c.Value, *c.Set), c.Succeeds);
    } else if (key) {
        // A failed read must leave the buffer empty, not as it was.
        std::string buffer(c.Capacity, 'x');
        EXPECT_EQ(reg.ReadString(key, c.Value, buffer.data(), c.Capacity), c.Succeeds);
        EXPECT_EQ(PlatformToAnsi(buffer.c_str()), c.Text);
    }
    reg.CloseKey(key);
    reg.CloseKey(base);
    if (c.Set) {
        EXPECT_EQ(world->GetDword(root + "\\" + kHotSync, c.ReadBackName), c.Set);
    }
}

class RegistryContract : public ::testing::TestWithParam<TRegistryCase> {};

TEST_P(RegistryContract, SameAnswerOnEveryPlatform) {
    RunCase(GetParam(), MakeRegistryWorld());
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryContract, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TRegistryCase>& info) {
                             return std::string(info.param.Name);
                         });

#ifndef _WIN32
// The same table against a Wine prefix's registry, as Palm Desktop under
// Wine leaves it: written and read back with wine itself.
class RealWineRegistryContract : public ::testing::TestWithParam<TRegistryCase> {};

TEST_P(RealWineRegistryContract, SameAnswerAsWine) {
    std::string why;
    std::unique_ptr<TRegistryWorld> world = MakeWineRegistryWorld(why);
    if (!world)
        GTEST_SKIP() << why;
    RunCase(GetParam(), world);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealWineRegistryContract, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TRegistryCase>& info) {
                             return std::string(info.param.Name);
                         });
#endif

} // namespace
