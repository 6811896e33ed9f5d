// An EngineHost that keeps the sector list and the message boxes in memory,
// and a log of every call in order, for the suites to compare.
#pragma once

#include "engine/dialog_commands.h"
#include "engine/dialog_texts.h"
#include "engine/image_file.h"
#include "engine/scan.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct ListRow {
    uint32_t address;
    std::string info;
    bool checked;
    bool operator==(const ListRow &) const = default;
};

// Text, caption and kind are compared together, so the right text under the wrong caption is a
// different message.
struct Message {
    std::string text;
    std::string caption;
    MessageKind kind;
    bool operator==(const Message &) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Message for failed comparisons to show readable text.
inline void PrintTo(const Message &m, std::ostream *os)
{
    *os << '"' << m.text << "\" (" << m.caption << ", kind " << m.kind << ')';
}

inline const Message CompletedMessage{TEXT_SCAN_COMPLETED, CAPTION_APP, MESSAGE_INFO};
inline const Message OpenErrorMessage{TEXT_ERROR_OPENING, CAPTION_ERROR, MESSAGE_STOP};
inline const Message ReadErrorMessage{TEXT_ERROR_READING, CAPTION_ERROR, MESSAGE_STOP};
inline const Message NotRawMode2Message{TEXT_NOT_RAW_MODE2, CAPTION_ERROR, MESSAGE_PLAIN};
inline const Message PathChangedMessage{TEXT_PATH_CHANGED, CAPTION_ERROR, MESSAGE_STOP};

class FakeHost : public EngineHost {
public:
    std::string path;
    std::string listPath;  // the path the rows came from: rows added by hand come from path
    std::vector<ListRow> rows;
    std::vector<Message> messages;
    std::vector<std::string> log;                        // "clear", "add 180", "refresh", "message <text>", ...
    std::function<void()> onMessage; // runs while a box "shows"
    bool cursorWaiting = false;

    // listPath copies the member path, not imagePath, which has been moved from by then; this
    // relies on path being declared before listPath.
    explicit FakeHost(std::string imagePath = "") : path(std::move(imagePath)), listPath(path) {}

    std::vector<uint32_t> Addresses() const
    {
        std::vector<uint32_t> out;
        for (const ListRow &row : rows)
            out.push_back(row.address);
        return out;
    }
    void TickAll()
    {
        for (ListRow &row : rows)
            row.checked = true;
    }
    // Puts a row in without a log entry, ticked unless told otherwise, whereas rows added through
    // AddSectorListItem are logged and start unticked.
    void AddRow(uint32_t address, bool checked = true)
    {
        rows.push_back({address, TEXT_NEEDS_REGENERATION, checked});
    }

    // Returns the full length of the path even when the copy is cut, so a result of size or more
    // tells the caller of truncation. With a 10-character path and size 8, 7 characters and the
    // terminator are stored and 10 is returned. size must be at least 1 to leave room for the
    // terminator.
    int GetPathText(char *buffer, int size) override
    {
        const int length = static_cast<int>(path.size());
        const int copied = length < size - 1 ? length : size - 1;
        memcpy(buffer, path.data(), static_cast<size_t>(copied));
        buffer[copied] = '\0';
        return length;
    }
    void ClearSectorList() override
    {
        log.push_back("clear");
        rows.clear();
    }
    void AddSectorListItem(uint32_t address, const char *info) override
    {
        log.push_back("add " + std::to_string(address));
        rows.push_back({address, info, false});
    }
    void RefreshSectorList() override { log.push_back("refresh"); }
    int GetSectorListCount() override { return static_cast<int>(rows.size()); }
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and
    // throws too.
    int IsSectorListItemChecked(int index) override { return rows.at(static_cast<size_t>(index)).checked; }
    uint32_t GetSectorListItemAddress(int index) override { return rows.at(static_cast<size_t>(index)).address; }
    void SetSectorListItemInfo(int index, const char *info) override { rows.at(static_cast<size_t>(index)).info = info; }
    void SetSectorListPath(const char *scanned) override { listPath = scanned; }
    // The pointer leads into listPath and holds only until that string next changes.
    const char *GetSectorListPath() override { return listPath.c_str(); }
    void ShowMessage(const char *text, const char *caption, MessageKind kind) override
    {
        log.push_back(std::string("message ") + text);
        messages.push_back({text, caption, kind});
        // Runs after the message is stored, so the callback finds the box being shown in
        // messages.back().
        if (onMessage)
            onMessage();
    }
    void BeginWaitCursor() override
    {
        log.push_back("wait on");
        // A flag, not a count: a single EndWaitCursor clears it, however many calls set it.
        cursorWaiting = true;
    }
    void EndWaitCursor() override
    {
        log.push_back("wait off");
        cursorWaiting = false;
    }
};

// A ScanObserver that keeps what the walk tells it.
class RecordingObserver : public ScanObserver {
public:
    std::vector<std::pair<uint32_t, unsigned>> rows;      // address, damage bits
    std::vector<std::pair<uint64_t, uint64_t>> progress;  // examined, total
    std::function<bool()> stop;                           // asked between blocks

    void OnRow(const SectorRow &row) override { rows.emplace_back(row.address, row.damage); }
    void OnProgress(uint64_t examined, uint64_t total) override { progress.emplace_back(examined, total); }
    // Calling an empty std::function throws, so stop is tested first; left unset, the walk is not
    // asked to stop.
    bool StopRequested() override { return stop && stop(); }
};

// Opens path for reading, walks it over layout and closes it.
inline ScanResult ScanFile(const std::string &path, RecordingObserver &observer,
                           const ImageLayout &layout = DefaultImageLayout())
{
    // The null pointer gives up the reason for a failed open, which is why the result below says
    // OPEN_OTHER_ERROR whatever went wrong.
    const ImageHandle file = OpenExistingFile(path.c_str(), FILE_READ_SHARED, nullptr);
    if (file == INVALID_IMAGE_HANDLE) {
        ScanResult failed;
        failed.status = PASS_OPEN_FAILED;
        failed.openFailure = OPEN_OTHER_ERROR;
        return failed;
    }
    const ScanResult result = ScanImageFile(file, layout, observer);
    CloseImageFile(file);
    return result;
}
