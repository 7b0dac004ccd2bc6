#include <QFile>
#include <filesystem>

#include "MainFormFixture.h"
#include "dbfile/AnsiText.h"

// Start-up reads the Palm users while the main window is made; a users.dat
// that cannot be read is named in the box, and the window comes up all the
// same, without users.
TEST_F(MainFormTest, AUsersFileThatCannotBeReadIsNamedAtStartUp) {
    const std::string palm = Dir.File("Palm");
    std::filesystem::create_directory(palm);
    const std::string file = palm + "/users.dat";
    auto registry = std::make_unique<TMemoryRegistry>();
    registry->Keys["Software\\Palm Computing"];
    registry->Keys["Software\\Palm Computing\\Pilot Desktop\\Core"]["Path"] = palm;

    Form.reset();
    Port.Boxes.clear();
    State =
        std::make_unique<TAppState>(Doc, Port, std::move(registry), MakeIniFileProfile(IniPath()));
    Form = std::make_unique<TMainForm>(*State);

    QFile probe(PathToQString(file));
    ASSERT_FALSE(probe.open(QIODevice::ReadOnly));
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, ToAnsi(PathToQString(file) + ": " + probe.errorString()));
    EXPECT_EQ(Port.Boxes[0].Caption, "Velmo-PC");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(State->Palm.Data->GetUserCount(), 0);
    Form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
}
