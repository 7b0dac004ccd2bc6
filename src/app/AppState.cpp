/*
 * Fills in the platform's registry and settings file where none is given, and makes the table
 * printer on first use.
 */
#include "app/AppState.h"

TAppState::TAppState(TDocument& doc, TUserPort& port, std::unique_ptr<TRegistry> registry,
                     std::unique_ptr<TProfile> profile)
    : Doc(doc), Port(port), Registry(std::move(registry)), Profile(std::move(profile)) {
    if (!Registry)
        Registry = MakePlatformRegistry();
    if (!Profile)
        Profile = MakePlatformProfile("Velmo_PC.ini");
}

// The reference is to the pointer itself, so a caller can replace the kept printer.
std::unique_ptr<QPrinter>& TAppState::TablePrinter() {
    if (!Printer)
        Printer = MakeTablePrinter();
    return Printer;
}
