/*
 * Builds the About window in code, with both pictures painted at run time instead of loaded. The
 * constructor makes the panels, labels and button at fixed places given in 96-per-inch pixels,
 * which S turns into screen pixels. The version text is filled in when the window is shown, just
 * before it is centred.
 */
#include "dialogs/AboutDialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "dialogs/DialogMetrics.h"

namespace {
// Every position and font size below is meant for this density; changing it rescales the whole
// window.
constexpr int kDesignPpi = 96;

int S(int px) {
    return DialogScaled(px, kDesignPpi);
}

// A sunken panel whose picture fills it.
QFrame* PicturePanel(QWidget* parent, const char* name, QRect place, QLabel*& image,
                     const char* imageName, const QPixmap& picture) {
    // The panel belongs to parent and the label to the panel, so Qt deletes both; image only hands
    // the label back to the caller.
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setGeometry(S(place.x()), S(place.y()), S(place.width()), S(place.height()));
    image = new QLabel(panel);
    image->setObjectName(QLatin1String(imageName));
    image->setScaledContents(true);
    image->setPixmap(picture);
    // The frame's width must be set before this, since contentsRect leaves out the border that the
    // picture must not cover.
    image->setGeometry(panel->contentsRect());
    return panel;
}

QLabel* TextLabel(QWidget* parent, const char* name, const QString& text, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(DialogFont(12, kDesignPpi, bold));
    // PlaceRow reads the label's width, so the label must have its final size by now.
    label->adjustSize();
    return label;
}

// Places labels one after the other on a line, the first at left.
void PlaceRow(int left, int top, std::initializer_list<QLabel*> labels) {
    // Each label starts one space, in the previous label's own font, after that label's end. Rows
    // of mixed bold and plain text therefore keep natural gaps at any scale.
    int x = S(left);
    for (QLabel* label : labels) {
        label->move(x, S(top));
        x += label->width() + QFontMetrics(label->font()).horizontalAdvance(QLatin1Char(' '));
    }
}
} // namespace

QPixmap MakeTitlePicture() {
    QPixmap picture(211, 35);
    // A new pixmap's contents are undefined, so the whole area is filled first.
    picture.fill(QColor(0xF4, 0xF4, 0xF2));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString name = QStringLiteral("Velmo-PC");
    QFont font = DialogFont(12, kDesignPpi, true);
    int size = 31;
    do {
        // Tries 31 pixels first and goes down by one until the name is at most 199 wide and 35
        // high. The last size tried is 9, because size is then 8 and ends the loop even if the
        // name still does not fit.
        font.setPixelSize(size--);
    } while (size > 8 && (QFontMetrics(font).horizontalAdvance(name) > 199 ||
                          QFontMetrics(font).height() > 35));
    p.setFont(font);
    const QRect box = picture.rect().adjusted(0, 0, 0, -1);
    // White shifted up and left, dark grey shifted down and right, then mid grey in the middle
    // give raised letters. The middle one must come last to lie on top.
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawText(box.translated(-1, -1), Qt::AlignCenter, name);
    p.setPen(QColor(0x58, 0x58, 0x58));
    p.drawText(box.translated(1, 1), Qt::AlignCenter, name);
    p.setPen(QColor(0x9A, 0x9A, 0x9A));
    p.drawText(box, Qt::AlignCenter, name);
    return picture;
}

QPixmap MakeLogoPicture() {
    QPixmap picture(107, 80);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 80);
    sky.setColorAt(0, QColor(0xD8, 0xE8, 0xF4));
    sky.setColorAt(1, QColor(0x8C, 0xB4, 0xD2));
    // The gradient covers every pixel, so this picture needs no separate fill.
    p.fillRect(picture.rect(), sky);

    // A sheet of the table behind the handheld.
    p.setPen(QPen(QColor(0x70, 0x80, 0x90), 1));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    // Half-pixel coordinates put a one-pixel pen exactly on a pixel row or column; on whole ones
    // antialiasing would smear it over two.
    p.drawRect(QRectF(6.5, 14.5, 38, 50));
    p.fillRect(QRectF(7, 15, 37, 7), QColor(0x00, 0x70, 0xC0));
    p.setPen(QPen(QColor(0xB8, 0xC4, 0xD0), 1));
    // Gives lines at 29, 36, 43, 50 and 57; the next, 64, would fall on the sheet's lower edge.
    for (int y = 29; y < 64; y += 7)
        p.drawLine(QPointF(7, y + 0.5), QPointF(44, y + 0.5));
    p.drawLine(QPointF(17.5, 22), QPointF(17.5, 64));

    // The handheld: body, screen with a small grid, buttons.
    QPainterPath body;
    body.addRoundedRect(QRectF(40.5, 5.5, 48, 70), 8, 8);
    QLinearGradient metal(40, 0, 89, 0);
    metal.setColorAt(0, QColor(0x5A, 0x66, 0x72));
    metal.setColorAt(1, QColor(0x2E, 0x36, 0x40));
    p.setPen(QPen(QColor(0x20, 0x26, 0x2C), 1));
    p.setBrush(metal);
    // Drawn after the sheet, whose right edge at 44.5 reaches under the body starting at 40.5, so
    // the handheld appears in front.
    p.drawPath(body);

    const QRectF screen(46.5, 12.5, 36, 40);
    p.setPen(QPen(QColor(0x1C, 0x22, 0x28), 1));
    p.setBrush(QColor(0xC8, 0xDA, 0xB4));
    p.drawRect(screen);
    p.fillRect(QRectF(47, 13, 35, 6), QColor(0x6E, 0x86, 0x5A));
    p.setPen(QPen(QColor(0x7E, 0x96, 0x6A), 1));
    for (int y = 25; y < 52; y += 6)
        p.drawLine(QPointF(47, y + 0.5), QPointF(82, y + 0.5));
    p.drawLine(QPointF(57.5, 13), QPointF(57.5, 52));
    p.drawLine(QPointF(70.5, 13), QPointF(70.5, 52));

    // Without this the buttons would get the outline pen left from the grid.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xA8, 0xB4, 0xC0));
    for (int x : {50, 58, 71, 79})
        p.drawEllipse(QPointF(x, 64), 3, 3);
    p.drawRoundedRect(QRectF(62, 60, 5, 8), 2, 2);
    return picture;
}

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(DialogFont(12, kDesignPpi));
    setFixedSize(S(352), S(160));

    // Each panel is its picture plus a one-pixel border on every side: 213 by 37 around 211 by 35,
    // and 109 by 82 around 107 by 80. At 96 pixels per inch the pictures are therefore shown
    // unscaled.
    Panel3 = PicturePanel(this, "Panel3", {13, 12, 213, 37}, Image2, "Image2", MakeTitlePicture());
    Panel1 = PicturePanel(this, "Panel1", {240, 4, 109, 82}, Image1, "Image1", MakeLogoPicture());
    // The title exists only as a picture: a screen reader reads its name.
    Image2->setAccessibleName(QStringLiteral("Velmo-PC"));
    Image1->setAccessibleName(QStringLiteral("Velmo-PC logo: a handheld beside a table"));

    // Holds a placeholder until showEvent puts in the real version.
    Label6 = TextLabel(this, "Label6", QStringLiteral("version"), false);
    Label6->move(S(28), S(58));

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    // Two pixels high, the panel is nothing but its sunken border and looks like an engraved line.
    Panel2->setGeometry(S(17), S(79), S(183), S(2));

    Label5 = TextLabel(this, "Label5", QStringLiteral("For more information on Velmo-PC"), false);
    Label2 = TextLabel(this, "Label2", QStringLiteral("visit"), false);
    Label4 = TextLabel(this, "Label4", QStringLiteral("velmo-pc.example.org"), true);
    Label3 = TextLabel(this, "Label3", QStringLiteral("or email"), false);
    Label1 = TextLabel(this, "Label1", QStringLiteral("velmo-pc@example.org"), true);
    PlaceRow(15, 92, {Label5});
    PlaceRow(15, 108, {Label2, Label4});
    PlaceRow(15, 124, {Label3, Label1});

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setGeometry(S(271), S(132), S(75), S(21));
    B_OK->setDefault(true);
    connect(B_OK, &QPushButton::clicked, this, &TAboutDialog::Confirm);
}

void TAboutDialog::Confirm() {
    accept();
}

void TAboutDialog::showEvent(QShowEvent* event) {
    // Joined by the preprocessor, so VELMO_VERSION has to be a string literal.
    Label6->setText(QStringLiteral("Version " VELMO_VERSION));
    // The label was sized for the placeholder and would cut off the longer text.
    Label6->adjustSize();
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}
