#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <functional>
#include <string>

#include "document/Document.h"
#include "document/UserPort.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The memo of the Edit Cell dialog: Enter presses the default button, every
// character key passes OnKeyPress, and pasted text is cut to MaxLength.
class TMemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    int MaxLength = 500;
    std::function<bool(int code, const QString& text)> OnKeyPress;
    std::function<void()> OnEnter;
    // The text as the cell would hold it: line breaks as CR LF.
    QString CellText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int Room() const; // characters that may still go in, selection replaced
    void InsertLimited(QString text);
};

// Edit Cell: one cell's text, its field's name and width.
class TEditCellDialog : public QDialog {
    Q_OBJECT
public:
    TEditCellDialog(TDocument& doc, TUserPort& port, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    TMemoEdit* Memo1;
    QGroupBox* GroupBox2;
    QLabel* Label1;
    QLineEdit* E_FieldName;
    QLabel* Label2;
    QComboBox* C_FieldWidth;
    QPushButton* B_Edit_ok;
    QPushButton* B_Edit_Cancel;

    void Fill();
    bool TextKeyPress(int code, const QString& text);
    void Confirm();
    void Cancel();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDocument& Doc_;
    TUserPort& Port_;
    QString ShownText_;     // what Fill put into the memo
    std::string ShownCell_; // the cell it came from
};
