#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "textio/GuessedImport.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTableWidget;

// File > Import's preview of a text file: the first records as the file
// will be read, the choices that decide it (encoding, separator, quoting,
// whether the first line holds the field names) and what will not fit.
// Every change of a choice reads the file again at once.
class TImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit TImportPreviewDialog(QWidget* parent = nullptr);

    // Shows bytes as the guess reads them, without opening the window.
    void Load(const std::string& bytes);
    // The choices the window shows, every one of them given.
    TTextChoices Choices() const;
    // Load, then the window, modal, as large as the table wants within
    // the screen and over its parent: the choices on OK, nullopt on Cancel.
    std::optional<TTextChoices> Ask(const std::string& bytes);

    QLabel* L_Encoding;
    QComboBox* C_Encoding;
    QLabel* L_Separator;
    QComboBox* C_Separator;
    QLabel* L_Quoting;
    QComboBox* C_Quoting;
    QCheckBox* CB_Header;
    QLabel* L_Preview;
    QTableWidget* Preview;
    QLabel* L_Notes;
    QDialogButtonBox* Buttons;

private:
    void ShowChoices(const TTextGuess& guess);
    QSize TableSize();
    void Refresh();

    std::string Bytes_;
    TTextLayout Layout_ = TTextLayout::Separated;
    bool Filling_ = false;
    bool Chosen_ = true; // a choice was made since Load
};
