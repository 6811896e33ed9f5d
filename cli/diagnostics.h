// What the program tells its user on standard error: error lines, the
// summary, and the progress line of a long scan.
#ifndef DRAVONIS_CLI_DIAGNOSTICS_H
#define DRAVONIS_CLI_DIAGNOSTICS_H

#include <chrono>
#include <cstdint>
#include <string>

extern const char PROGRAM_NAME[];  // "dravonis-cli"

// "dravonis-cli: PATH: text" (or "dravonis-cli: text" for an empty path).
void PrintNote(const std::string &path, const std::string &text);

// A one-line "examined of total (percent)" on standard error, redrawn in
// place, drawn only on a terminal and only once a scan has run for a moment.
// Anything else printed while it shows must call Clear first.
class ProgressLine {
public:
    void Start();
    void Update(uint64_t done, uint64_t total);
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_ = false;
    bool shown_ = false;
    Clock::time_point start_{};
    Clock::time_point lastDraw_{};
    size_t width_ = 0;
};

#endif
