#pragma once

#include <QString>
#include <memory>

#include "document/Document.h"
#include "document/UserPort.h"
#include "print/printer/Printer.h"

class QPrinter;
class QProgressDialog;
class QWidget;

// Progress in a window with a Cancel button, shown only once a print has
// taken half a second.
class TProgressWindow : public TPrintProgress {
public:
    // doing: "Printing" or "Preparing", followed by "page N of M".
    TProgressWindow(QWidget* parent, QString doing);
    ~TProgressWindow() override;
    void Start(int pages) override;
    bool Next(int page) override;
    void Finish() override;
    QProgressDialog* Window() const { return Window_.get(); } // while a print runs

private:
    QWidget* Parent_;
    QString Doing_;
    int Pages_ = 0;
    std::unique_ptr<QProgressDialog> Window_;
};

// File > Print Preview: the pages Print would make on the printer, in Qt's
// preview dialog, from which they can be printed too. progress may stop the
// pages being prepared; the preview then closes. True when the dialog was
// left by printing.
bool PreviewTable(const TDocument& doc, QPrinter& printer, TUserPort& port, QWidget* parent,
                  TPrintProgress* progress);
