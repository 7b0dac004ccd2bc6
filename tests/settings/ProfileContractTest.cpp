#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ProfileContract.h"
#include "files/PlatformText.h"

// One table of cases, run against the profile functions of Windows (under
// Wine) and the INI file stand-in alike: both must give the same answers.
namespace {

struct TEntry {
    std::string Section, Key, Value;
};

struct TProfileCase {
    const char* Name = "";
    std::vector<TEntry> Before = {}; // written by another program, values in UTF-8
    std::vector<TEntry> Writes = {}; // written through the port, values in code page 1252
    std::string Section = "Files", Key = "File1";
    std::string Text = {};                   // what the port then reads there, in code page 1252
    std::optional<std::string> Outside = {}; // and what another program reads there
};

const std::string kPath255 = "C:\\" + std::string(248, 'p') + ".pdb";
const std::string kPath256 = "C:\\" + std::string(249, 'p') + ".pdb";

const std::vector<TProfileCase> kCases = {
    {.Name = "MissingFile"},
    {.Name = "MissingSection", .Before = {{"Other", "File1", "x"}}},
    {.Name = "MissingKey", .Before = {{"Files", "File2", "x"}}},
    {.Name = "EmptyValueIsStillAKey", .Writes = {{"Files", "File1", ""}}, .Outside = ""},
    {.Name = "Value255",
     .Writes = {{"Files", "File1", kPath255}},
     .Text = kPath255,
     .Outside = kPath255},
    {.Name = "Value256",
     .Writes = {{"Files", "File1", kPath256}},
     .Text = kPath256,
     .Outside = kPath256},
    {.Name = "UserNameInCodePage1252Written",
     .Writes = {{"Files", "File1", "C:\\Palm\\Zo\xE9 S\xF8rensen\\Adressen.pdb"}},
     .Text = "C:\\Palm\\Zo\xE9 S\xF8rensen\\Adressen.pdb",
     .Outside = "C:\\Palm\\Zoé Sørensen\\Adressen.pdb"},
    {.Name = "UserNameInCodePage1252Read",
     .Before = {{"Files", "File1", "C:\\Palm\\Zoé Sørensen\\Adressen.pdb"}},
     .Text = "C:\\Palm\\Zo\xE9 S\xF8rensen\\Adressen.pdb",
     .Outside = "C:\\Palm\\Zoé Sørensen\\Adressen.pdb"},
    {.Name = "CharacterOutsideCodePage1252Read",
     .Before = {{"Files", "File1", "C:\\Łódź\\Adressen.pdb"}},
     .Text = "C:\\?\xF3"
             "d?\\Adressen.pdb",
     .Outside = "C:\\Łódź\\Adressen.pdb"},
    {.Name = "KeysReadInAnotherCase",
     .Before = {{"Files", "File1", "C:\\a.pdb"}},
     .Section = "FILES",
     .Key = "file1",
     .Text = "C:\\a.pdb",
     .Outside = "C:\\a.pdb"},
    {.Name = "KeysWrittenInAnotherCase",
     .Before = {{"Files", "File1", "C:\\a.pdb"}},
     .Writes = {{"fILES", "FILE1", "C:\\b.pdb"}},
     .Text = "C:\\b.pdb",
     .Outside = "C:\\b.pdb"},
};

// Failures name the case, not its bytes.
void PrintTo(const TProfileCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProfileContract : public ::testing::TestWithParam<TProfileCase> {};

TEST_P(ProfileContract, SameAnswerOnEveryPlatform) {
    const TProfileCase& c = GetParam();
    const std::unique_ptr<TProfileWorld> world = MakeProfileWorld();
    for (const TEntry& e : c.Before)
        world->Put(e.Section, e.Key, e.Value);
    TProfile& profile = world->Port();
    for (const TEntry& e : c.Writes)
        EXPECT_TRUE(profile.WriteString(e.Section, e.Key, AnsiToPlatform(e.Value)));
    EXPECT_EQ(PlatformToAnsi(profile.ReadString(c.Section, c.Key)), c.Text);
    EXPECT_EQ(world->Get(c.Section, c.Key), c.Outside);
    // The port's file is the one the platform keeps under that bare name.
    EXPECT_EQ(profile.Location(), world->FilePath());
    EXPECT_EQ(std::filesystem::exists(world->FilePath()), !c.Before.empty() || !c.Writes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileContract, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TProfileCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
