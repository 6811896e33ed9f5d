// Win32 side of wide_path.h.
#include "engine/wide_path.h"

#include <windows.h>

namespace {

// text converted from code page, or false when it is not valid there
// (MB_ERR_INVALID_CHARS, which the ANSI code pages but UTF-8 seldom fail).
bool WideOf(UINT codePage, const std::string &text, std::wstring &wide)
{
    wide.clear();
    if (text.empty())
        return true;
    const int length = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (n <= 0)
        return false;
    wide.resize(static_cast<size_t>(n));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), n) == n;
}

bool StartsWith(const std::wstring &text, const wchar_t *start)
{
    return text.compare(0, wcslen(start), start) == 0;
}

} // namespace

std::wstring WideOfPath(const std::string &path)
{
    // The command line hands over UTF-8 always. The dialog hands over what
    // its 8-bit calls give: UTF-8 where Windows honours its manifest's
    // active code page (10 version 1903 and later, Wine), the ANSI code page
    // on older Windows. A path in an ANSI code page that is also valid UTF-8
    // is rare outside ASCII (which both read alike), and invalid UTF-8 is
    // never a command-line path, so the bytes tell the two apart.
    std::wstring wide;
    if (WideOf(CP_UTF8, path, wide))
        return wide;
    const int length = static_cast<int>(path.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, path.data(), length, nullptr, 0);
    wide.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, path.data(), length, wide.data(), n);
    return wide;
}

std::wstring LongPathOf(const std::string &path)
{
    const std::wstring wide = WideOfPath(path);
    if (wide.empty() || StartsWith(wide, L"\\\\?\\"))
        return wide;
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.assign(n, L'\0');
        n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size())
        return wide;  // the call that uses it gives the error
    full.resize(n);
    if (StartsWith(full, L"\\\\.\\"))
        return full;  // a device
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string Utf8OfWide(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int length = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring WideOfUtf8(const std::string &text)
{
    const int length = static_cast<int>(text.size());
    const int n = text.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), n);
    return out;
}
