#include "cli/diagnostics.h"

#include "cli/platform.h"

#include <cstdio>

const char PROGRAM_NAME[] = "dravonis-cli";

void PrintNote(const std::string &path, const std::string &text)
{
    WriteText(stderr, std::string(PROGRAM_NAME) + ": " + (path.empty() ? "" : path + ": ") + text + "\n");
}

namespace {
// Scans shorter than this never draw the line; redraws are at most this often.
const auto FIRST_DRAW_AFTER = std::chrono::milliseconds(400);
const auto REDRAW_EVERY = std::chrono::milliseconds(100);
} // namespace

void ProgressLine::Start()
{
    enabled_ = StderrIsTerminal();
    shown_ = false;
    start_ = Clock::now();
}

void ProgressLine::Update(uint64_t done, uint64_t total)
{
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < FIRST_DRAW_AFTER || (shown_ && now - lastDraw_ < REDRAW_EVERY))
        return;
    const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
    char text[96];
    const int n = std::snprintf(text, sizeof text, "scanning: %llu of %llu sectors (%u%%)",
                                static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                                percent);
    std::fprintf(stderr, "\r%s", text);
    if (n > 0 && static_cast<size_t>(n) > width_)
        width_ = static_cast<size_t>(n);
    std::fflush(stderr);
    shown_ = true;
    lastDraw_ = now;
}

void ProgressLine::Clear()
{
    if (!shown_)
        return;
    // Spaces rather than an escape sequence: every console understands them.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(stderr);
    shown_ = false;
}
