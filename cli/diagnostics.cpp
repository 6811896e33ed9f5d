#include "cli/diagnostics.h"

#include "cli/platform.h"
#include "words/words.h"

#include <algorithm>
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
    const std::string text = ProgressText(done, total);
    std::fprintf(stderr, "\r%s", text.c_str());
    width_ = std::max(width_, text.size());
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
