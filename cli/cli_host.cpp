/*
 * Keeps a pass's sector list in memory and turns the engine's callbacks into terminal output. A
 * row arrives in two calls: OnSectorListed leaves the address and damage bits, then
 * AddSectorListItem joins them with the text and hands the finished row to onListed. The progress
 * line is cleared before a row or message goes out, so the two don't share a line.
 */
#include "cli_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

CliHost::CliHost(std::string imagePath, uint64_t endAddress)
    : path_(std::move(imagePath)), endAddress_(endAddress)
{
}

int CliHost::GetPathText(char *buffer, int size)
{
    if (size > 0) {
        // Copies at most size - 1 bytes to leave room for the terminator. With size 5 and a 9-byte
        // path, 4 bytes and the zero are stored and 9 is returned, which shows the caller that the
        // text was cut.
        const size_t n = std::min(path_.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, path_.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(path_.size());
}

void CliHost::ClearSectorList()
{
    rows_.clear();
    examined_ = 0;
}

void CliHost::OnSectorListed(uint32_t address, unsigned damage)
{
    pendingAddress_ = address;
    pendingDamage_ = damage;
}

void CliHost::AddSectorListItem(uint32_t address, const char *info)
{
    // An address other than the pending one gets damage 0 instead of another sector's bits.
    const unsigned damage = address == pendingAddress_ ? pendingDamage_ : 0;
    rows_.push_back({address, damage, info, false});
    if (onListed) {
        progress_.Clear();
        onListed(rows_.back());
    }
}

int CliHost::GetSectorListCount()
{
    return static_cast<int>(rows_.size());
}

int CliHost::IsSectorListItemChecked(int index)
{
    return rows_[static_cast<size_t>(index)].checked ? 1 : 0;
}

uint32_t CliHost::GetSectorListItemAddress(int index)
{
    return rows_[static_cast<size_t>(index)].address;
}

void CliHost::SetSectorListItemInfo(int index, const char *info)
{
    rows_[static_cast<size_t>(index)].info = info;
}

void CliHost::ShowMessage(const char *text, const char *caption, MessageKind)
{
    // The completion notice is the dialog's way of saying "done"; the summary
    // line says it here.
    if (std::strcmp(text, TEXT_SCAN_COMPLETED) == 0)
        return;
    progress_.Clear();
    if (std::strcmp(caption, CAPTION_ERROR) == 0)
        ++errors_;
    PrintNote(path_, text);
}

void CliHost::BeginWaitCursor()
{
    progress_.Start();
}

void CliHost::EndWaitCursor()
{
    progress_.Clear();
}

void CliHost::OnScanProgress(uint64_t examined, uint64_t total)
{
    if (examined > examined_)
        examined_ = examined;
    progress_.Update(examined, total);
}
