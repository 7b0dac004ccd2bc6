#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

#include "FakeXOwner.h"
#include "app/x11/XSelectionReader.h"

// The X clipboard read as bytes, against the programs at the other end:
// xclip, a Qt program, and owners of our own that offer what an office
// suite or a browser offers, answer late, never, or stop half-way.
namespace {
using namespace std::chrono_literals;
using TState = TSelectionText::TState;

// A text of many lines and cells, different in every line, larger than
// any one transfer carries (so it comes in pieces), with a few characters
// outside ASCII.
QByteArray LargeText(qsizetype size) {
    QByteArray text;
    text.reserve(size + 64);
    for (int line = 0; text.size() < size; ++line)
        text += "r" + QByteArray::number(line) + "\tcaf\xC3\xA9 \xE2\x82\xAC\tlast\r\n";
    return text;
}

xcb_window_t ClipboardOwner() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t owner = XCB_NONE;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
    if (atom) {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        if (reply)
            owner = reply->owner;
        std::free(reply);
    }
    std::free(atom);
    xcb_disconnect(c);
    return owner;
}

class XSelectionReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by RunOnOwnDisplay.sh";
        ASSERT_TRUE(Reader.Connected());
    }
    void TearDown() override {
        if (Peer_.state() != QProcess::NotRunning) {
            Peer_.kill();
            Peer_.waitForFinished();
        }
    }

    // Another program takes the clipboard: a peer process, until it holds it.
    void
    StartPeer(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        TearDown();
        const xcb_window_t before = ClipboardOwner();
        Peer_.setProcessEnvironment(environment);
        Peer_.start(program, arguments);
        ASSERT_TRUE(Peer_.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (ClipboardOwner() == before || ClipboardOwner() == XCB_NONE) {
            ASSERT_LT(waited.elapsed(), 20000) << program.toStdString() << " took no clipboard";
            std::this_thread::sleep_for(5ms);
        }
    }
    void HoldWithXclip(const char* target, const QByteArray& bytes) {
        const QString file = Dir_.filePath(QStringLiteral("held"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        StartPeer(QStringLiteral("xclip"),
                  {"-selection", "clipboard", "-i", "-quiet", "-t", target, file});
    }

    TXSelectionReader Reader;

private:
    QProcess Peer_;
    QTemporaryDir Dir_;
};

// What each kind of owner hands over, and what is left unasked.
TEST_F(XSelectionReaderTest, ReadsTheTextAndHtmlOwnersOffer) {
    const QByteArray large = LargeText(20 << 20);
    const QByteArray html = "<table><tr><td>caf\xC3\xA9</td></tr></table>";
    struct TCase {
        const char* Name;
        TFakeOffers Offers;
        bool WithHtml;
        std::optional<QByteArray> Text, Html;
    };
    const TCase cases[] = {
        {"an office suite's text and table",
         {{"UTF8_STRING", "Ann\tBo\r\n"},
          {"text/plain;charset=utf-8", "Ann\tBo\r\n"},
          {"text/html", html}},
         true,
         "Ann\tBo\r\n",
         html},
        {"its HTML unasked", {{"UTF8_STRING", "Ann"}, {"text/html", html}}, false, "Ann", {}},
        {"HTML alone", {{"text/html", html}}, true, {}, html},
        {"a large text in pieces", {{"UTF8_STRING", large}}, false, large, {}},
        {"Latin-1 text", {{"STRING", "caf\xE9"}}, false, "caf\xC3\xA9", {}},
        {"a trailing zero byte", {{"UTF8_STRING", QByteArray("end\0", 4)}}, false, "end", {}},
        // Browsers: UTF-16 with a byte order mark, or without one.
        {"UTF-16 HTML",
         {{"UTF8_STRING", "x"}, {"text/html", QByteArray("\xFF\xFE<\0b\0>\0\xE9\0", 10)}},
         true,
         "x",
         "<b>\xC3\xA9"},
        {"big-endian HTML", {{"text/html", QByteArray("\0<\0b\0>", 6)}}, true, {}, "<b>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeXOwner owner(c.Offers);
        ASSERT_TRUE(owner.Holds());
        const TSelectionText read = Reader.ReadClipboard(c.WithHtml, 5s);
        EXPECT_EQ(read.State, TState::Read);
        EXPECT_EQ(read.Text, c.Text);
        EXPECT_EQ(read.Html, c.Html);
    }
}

// An owner's word on the size of a text in pieces sets aside no more than a
// table could take, whatever it says.
TEST_F(XSelectionReaderTest, AnOwnersSizeIsNotTakenOnTrust) {
    const QByteArray text = LargeText(100000);
    TFakeXOwner owner(TFakeOffers{{"UTF8_STRING", text}}, {.Piece = 4096, .SizeTold = 0xFFFFFFFFu});
    ASSERT_TRUE(owner.Holds());
    const TSelectionText read = Reader.ReadClipboard(false, 5s);
    EXPECT_EQ(read.State, TState::Read);
    ASSERT_TRUE(read.Text);
    EXPECT_EQ(*read.Text, text);
    EXPECT_LE(read.Text->capacity(), qsizetype(64) << 20);
}

TEST_F(XSelectionReaderTest, ReadsXclipsTextSmallAndLarge) {
    for (const QByteArray& text :
         {QByteArray("caf\xC3\xA9\t\xE2\x82\xAC\n"), LargeText(20 << 20)}) {
        SCOPED_TRACE(text.size());
        HoldWithXclip("UTF8_STRING", text);
        const TSelectionText read = Reader.ReadClipboard(true, 5s);
        EXPECT_EQ(read.State, TState::Read);
        EXPECT_EQ(read.Text, text);
        EXPECT_FALSE(read.Html);
    }
}

// A Qt program's copy of a large text and a table: the same as the bytes.
TEST_F(XSelectionReaderTest, ReadsAQtProgramsCopy) {
    const QByteArray text = LargeText(4 << 20);
    QTemporaryDir dir;
    QFile file(dir.filePath("text"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELMO_HOLD_TEXT", file.fileName());
    StartPeer(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=XSelectionPeer.DISABLED_HoldAsAQtProgram"},
              environment);
    const TSelectionText read = Reader.ReadClipboard(true, 5s);
    EXPECT_EQ(read.State, TState::Read);
    EXPECT_EQ(read.Text, text);
    ASSERT_TRUE(read.Html);
    EXPECT_TRUE(read.Html->contains("<td>caf\xC3\xA9</td>")) << read.Html->left(400).constData();
}

// An owner that does not answer, or stops half-way, is waited for as long
// as the reader was told, once; what comes late is not taken for the answer
// to the next request.
TEST_F(XSelectionReaderTest, AnOwnerThatDoesNotAnswerIsLeft) {
    // Offers that this reader would not paste, so that an answer taken late
    // would show; a text in pieces where they stop.
    const TFakeOffers picture = {{"image/png", "png"}};
    struct TCase {
        const char* Name;
        TFakeOffers Offers;
        TOwnerManner Manner;
    };
    const TCase cases[] = {
        {"never", picture, {.Silent = true}},
        {"late", picture, {.Delay = 400ms}},
        {"half a large text",
         {{"UTF8_STRING", QByteArray(20000, 'x')}},
         {.Piece = 4096, .PiecesSent = 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TFakeXOwner owner(c.Offers, c.Manner);
            ASSERT_TRUE(owner.Holds());
            QElapsedTimer waited;
            waited.start();
            const TSelectionText read = Reader.ReadClipboard(false, 150ms);
            EXPECT_EQ(read.State, TState::Unreadable);
            EXPECT_FALSE(read.Text);
            EXPECT_GE(waited.elapsed(), 150);
            EXPECT_LT(waited.elapsed(), 1500);
            std::this_thread::sleep_for(500ms); // what comes late has come
        }
        TFakeXOwner next(TFakeOffers{{"UTF8_STRING", "fresh"}});
        ASSERT_TRUE(next.Holds());
        const TSelectionText read = Reader.ReadClipboard(false, 5s);
        EXPECT_EQ(read.State, TState::Read);
        EXPECT_EQ(read.Text, "fresh");
    }
}

// No owner: nothing, at once; an owner without text: the toolkit's turn.
TEST_F(XSelectionReaderTest, NoOwnerAndNoText) {
    {
        TFakeXOwner owner(TFakeOffers{{"UTF8_STRING", "gone"}});
        ASSERT_TRUE(owner.Holds());
        owner.Drop();
        const TSelectionText read = Reader.ReadClipboard(true, 5s);
        EXPECT_EQ(read.State, TState::NoOwner);
        EXPECT_FALSE(read.Text);
    }
    TFakeXOwner pictures(TFakeOffers{{"image/png", "png"}, {"COMPOUND_TEXT", "ct"}});
    ASSERT_TRUE(pictures.Holds());
    const TSelectionText read = Reader.ReadClipboard(true, 5s);
    EXPECT_EQ(read.State, TState::NotText);
    EXPECT_EQ(pictures.Requests(), 1); // TARGETS, nothing else
    // An empty list of targets: nothing to ask for either.
    TFakeXOwner none(TFakeOffers{{"UTF8_STRING", "unlisted"}}, {.NoTargets = true});
    ASSERT_TRUE(none.Holds());
    EXPECT_EQ(Reader.ReadClipboard(true, 5s).State, TState::NotText);
    EXPECT_EQ(none.Requests(), 1);
}

// Not a test of its own: ReadsAQtProgramsCopy runs it as the other program.
TEST(XSelectionPeer, DISABLED_HoldAsAQtProgram) {
    QFile file(qEnvironmentVariable("VELMO_HOLD_TEXT"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(file.readAll()));
    data->setHtml(QStringLiteral("<table><tr><td>caf\u00e9</td></tr></table>"));
    QGuiApplication::clipboard()->setMimeData(data);
    // Until the test is done with it and ends this process.
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace
