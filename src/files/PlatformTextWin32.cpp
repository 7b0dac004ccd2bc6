/*
 * Converts text between the system's ANSI code page, code page 1252 and UTF-16. UTF-16 is the
 * middle step: one 8-bit encoding is widened by ToWide and narrowed to the other by FromWide.
 * Error texts of the system take the same way out.
 */
#include "files/PlatformTextWin32.h"
#include "files/PlatformText.h"

#include "files/Win32Api.h"

namespace {
const UINT kAnsi = 1252;

std::wstring ToWide(UINT codePage, const std::string& text) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    // The first call, without a buffer, returns the length needed; the second fills the string. As
    // the size is given, no closing null is counted.
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::string FromWide(UINT codePage, const std::wstring& wide) {
    if (wide.empty())
        return std::string();
    // No best fit: a character the code page lacks is '?', not a look-alike.
    // UTF-8 (a system's ANSI code page may be set to it) takes no such flags.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = utf8 ? nullptr : "?";
    const int size = static_cast<int>(wide.size());
    const int n =
        WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, fallback, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(), n, fallback, nullptr);
    return text;
}
} // namespace

std::wstring PlatformToWide(const std::string& text) {
    return ToWide(GetACP(), text);
}

std::string WideToPlatform(const std::wstring& wide) {
    return FromWide(GetACP(), wide);
}

std::string PlatformToAnsi(const std::string& text) {
    return FromWide(kAnsi, ToWide(GetACP(), text));
}

std::string AnsiToPlatform(const std::string& text) {
    return FromWide(GetACP(), ToWide(kAnsi, text));
}

std::string SystemErrorText(unsigned long error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system makes the buffer and stores its address in text, hence the
    // cast of &text.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // A number the system has no words for gives n == 0 and reads like "Error 12345".
    std::wstring wide = n ? std::wstring(text, n) : L"Error " + std::to_wstring(error);
    // The buffer is ours to free, after wide has copied it; a null pointer is allowed.
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' ||
                             wide.back() == L' '))
        wide.pop_back();
    return WideToPlatform(wide);
}
