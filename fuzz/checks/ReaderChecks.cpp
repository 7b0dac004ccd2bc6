/*
 * Pairs each check with a short name, so that a caller can pick one or run through them all.
 */
#include "ReaderChecks.h"

const TReaderCheck ReaderChecks[] = {
    {"database", CheckDatabaseBytes},    {"usersdat", CheckUsersDatBytes},
    {"import", CheckImportBytes},        {"registry", CheckRegistryBytes},
    {"settings", CheckSettingsBytes},    {"jsonlines", CheckJsonLinesBytes},
    {"fontface", CheckFontFaceBytes},    {"clipboard", CheckClipboardBytes},
    {"winereg", CheckWineRegistryBytes}, {"guess", CheckGuessBytes},
};
// Counted here because the header declares the array without its size.
const std::size_t ReaderCheckCount = sizeof ReaderChecks / sizeof ReaderChecks[0];
