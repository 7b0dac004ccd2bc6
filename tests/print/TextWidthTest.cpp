#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include "ShapedMeasure.h"
#include "files/AnsiText.h"
#include "print/render/PrintRender.h"

namespace {

class TextWidth : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QPdfWriter Device{Dir.filePath(QStringLiteral("t.pdf"))};
    void SetUp() override { Device.setResolution(1200); }

    // The widths and cuts of both measures for every room up to the text's
    // own width, in both fonts.
    void ExpectSameAsShaped(const std::vector<std::string>& texts) {
        const TPrinterFonts fonts(Device);
        const TShapedMeasure shaped(fonts, Device);
        for (const TPrintFont font : {TPrintFont::Body, TPrintFont::Heading})
            for (const std::string& text : texts) {
                const int width = shaped.TextWidth(font, text);
                ASSERT_EQ(fonts.TextWidth(font, text), width) << text;
                for (int room = -1; room <= width; room += 1 + width / 40)
                    ASSERT_EQ(fonts.CutLength(font, text, room), shaped.CutLength(font, text, room))
                        << text << " in " << room;
            }
    }
};

} // namespace

TEST_F(TextWidth, KerningLigaturesAndOddCharactersMeasureAsShapedWhole) {
    ExpectSameAsShaped({
        "",
        "x",
        "AVATAR",
        "To Wave, Yo!",
        "LTA T. P.O. Box", // kerned pairs
        "office",
        "affluent fluff",
        "ffi ffl fff", // ligatures, also cut inside
        "M\xFCller Stra\xDF"
        "e \x8C"
        "uvre \xC5lesund", // code page 1252
        "soft\xADhyphen\xAD",
        "tab\there",
        "line\r\nend", // invisible and control
        "~tilde~",
        "f~",
        "1234567890.00",
        std::string(300, 'W'),
    });
}

TEST_F(TextWidth, RandomTextsMeasureAsShapedWhole) {
    // Letters that kern and join often, and the whole code page now and then.
    std::mt19937 random(18);
    const std::string common = "fiflffAVToTLWaey.,- ";
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        std::string text(1 + random() % 24, ' ');
        for (char& ch : text)
            ch = i % 4 == 0 ? static_cast<char>(32 + random() % 224)
                            : common[random() % common.size()];
        texts.push_back(text);
    }
    ExpectSameAsShaped(texts);
}
