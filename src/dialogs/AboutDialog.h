#pragma once

#include <QDialog>
#include <QPixmap>

class QFrame;
class QLabel;
class QPushButton;

// The About window: name, version and where to find more. Modal.
class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDialog(QWidget* parent = nullptr);

    QFrame* Panel3;
    QLabel* Image2; // title picture
    QFrame* Panel1;
    QLabel* Image1; // logo
    QLabel* Label6; // version line
    QFrame* Panel2; // rule
    QLabel* Label5;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label3;
    QLabel* Label1;
    QPushButton* B_OK;

    void Confirm();

protected:
    void showEvent(QShowEvent* event) override; // shows the version
};

// The two pictures, drawn at run time: "Velmo-PC" in large grey letters
// (211 by 35) and the logo (107 by 80).
QPixmap MakeTitlePicture();
QPixmap MakeLogoPicture();
