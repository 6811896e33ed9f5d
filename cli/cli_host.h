// The engine's host for the command line: the image path, an in-memory
// sector list, messages as lines on standard error, and a progress line in
// place of the wait cursor.
#ifndef DRAVONIS_CLI_HOST_H
#define DRAVONIS_CLI_HOST_H

#include "diagnostics.h"
#include "engine.h"

#include <functional>
#include <string>
#include <vector>

struct SectorRow {
    uint32_t address;
    unsigned damage;  // SectorDamage bits found by the scan
    std::string info;
    bool checked;
};

class CliHost final : public EngineHost {
public:
    // imagePath is the file the passes open (a cue sheet's data file);
    // endAddress caps the scan (UINT64_MAX: the end of the file).
    CliHost(std::string imagePath, uint64_t endAddress);

    // Called as each row is listed, so a long scan prints as it goes.
    std::function<void(const SectorRow &)> onListed;

    std::vector<SectorRow> &Rows() { return rows_; }
    const std::string &Path() const { return path_; }
    // Messages of the passes with the caption "Error" since construction.
    int ErrorCount() const { return errors_; }
    // Whole sectors the last scan examined.
    uint64_t Examined() const { return examined_; }

    int GetPathText(char *buffer, int size) override;
    void ClearSectorList() override;
    void AddSectorListItem(uint32_t address, const char *info) override;
    void RefreshSectorList() override {}
    int GetSectorListCount() override;
    int IsSectorListItemChecked(int index) override;
    uint32_t GetSectorListItemAddress(int index) override;
    void SetSectorListItemInfo(int index, const char *info) override;
    void ShowMessage(const char *text, const char *caption, MessageKind kind) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void OnSectorListed(uint32_t address, unsigned damage) override;
    void OnScanProgress(uint64_t examined, uint64_t total) override;
    uint64_t ScanEndAddress() override { return endAddress_; }

private:
    std::string path_;
    uint64_t endAddress_;
    std::vector<SectorRow> rows_;
    uint32_t pendingAddress_ = 0;
    unsigned pendingDamage_ = 0;
    int errors_ = 0;
    uint64_t examined_ = 0;
    ProgressLine progress_;
};

#endif
