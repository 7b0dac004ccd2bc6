#pragma once

#include <QPrinter>
#include <memory>

#include "document/Document.h"
#include "document/UndoHistory.h"
#include "document/UserPort.h"
#include "palm/Registry.h"
#include "palm/UserData.h"
#include "pdb/MainHooks.h"
#include "print/printer/Printer.h"
#include "settings/Profile.h"
#include "settings/RecentFiles.h"
#include "textio/TextExchange.h"

// What the program keeps for its run beside the windows: the one document,
// the port to the user, the settings file and the registry, the Palm users,
// the recent files, what the Import and Export dialogs remember and the
// printer. Built once in main.cpp (tests build their own) and handed to the
// windows, which hold no state of their own beyond their controls.
struct TAppState {
    // Left empty, the registry is that of this platform and the settings
    // file Velmo_PC.ini where this platform keeps it.
    TAppState(TDocument& doc, TUserPort& port, std::unique_ptr<TRegistry> registry = nullptr,
              std::unique_ptr<TProfile> profile = nullptr);

    TDocument& Doc;
    TUserPort& Port;
    // Every change to the table as a step; Open, New, Import and Close
    // start it anew.
    TUndoHistory History{Doc};
    std::unique_ptr<TRegistry> Registry;
    std::unique_ptr<TProfile> Profile;
    TPalmUsers Palm;
    TRecentFiles RecentFiles;
    TTextDialogState ImportState;
    TTextDialogState ExportState;
    TOpenMemory OpenMemory;
    // The printer of the Print command, kept so that the choice stays.
    // Made when first printed to: a printer loads the print system, which
    // start-up has no need of.
    std::unique_ptr<QPrinter> Printer;
    std::unique_ptr<QPrinter>& TablePrinter();
    // Lets the user choose the printer; left empty, the print dialog.
    TChoosePrinter ChoosePrinter;
};
