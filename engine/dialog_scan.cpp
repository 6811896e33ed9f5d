// The dialog's Scan: the image named in its path field walked with the
// default layout, each listed sector shown as a row of its sector list.
#include "engine/dialog_commands.h"
#include "engine/dialog_support.h"
#include "engine/dialog_texts.h"

namespace {

// The dialog's rows: each listed sector appended and shown at once.
class SectorListObserver final : public ScanObserver {
public:
    explicit SectorListObserver(EngineHost &host) : host_(host) {}
    void OnRow(const SectorRow &row) override
    {
        // Its Regenerate writes a sector's frame as it reads it: a damaged
        // mode byte or subheader would be sealed in, a missing sector holds
        // nothing to regenerate, and a Form 2 sector is never rewritten as
        // Form 1.
        if (row.form2 || (row.damage & (REASON_MODE | REASON_SUBHEADER | REASON_MISSING)))
            return;
        host_.AddSectorListItem(row.address, TEXT_NEEDS_REGENERATION);
        host_.RefreshSectorList();
    }

private:
    EngineHost &host_;
};

} // namespace

ScanResult ScanImage(EngineHost &host)
{
    ScanResult result;
    result.status = PASS_OPEN_FAILED;
    const ImageHandle file = OpenImageOfHost(host, result.openFailure);
    if (file == INVALID_IMAGE_HANDLE)
        return result;

    if (!IsRawMode2Image(file)) {
        // The list keeps the rows of the previous scan.
        host.ShowMessage(TEXT_NOT_RAW_MODE2, CAPTION_ERROR, MESSAGE_PLAIN);
        host.ShowMessage(TEXT_SCAN_COMPLETED, CAPTION_APP, MESSAGE_INFO);
        CloseImageFile(file);
        result.status = PASS_NOT_RAW_MODE2;
        return result;
    }

    host.ClearSectorList();
    // From here the list holds this image's rows, even if the walk stops short.
    host.SetSectorListPath(ImagePath);
    host.RefreshSectorList();
    host.BeginWaitCursor();
    SectorListObserver observer(host);
    result = ScanImageFile(file, DefaultImageLayout(), observer);
    host.EndWaitCursor();

    // A failed read must not pass for the end of the image: the rows found
    // so far stay, but the user learns that the rest was not examined.
    if (result.status == PASS_READ_ERROR)
        host.ShowMessage(TEXT_ERROR_READING, CAPTION_ERROR, MESSAGE_STOP);
    host.ShowMessage(TEXT_SCAN_COMPLETED, CAPTION_APP, MESSAGE_INFO);
    // Closed only now, so the file stays closed to others while the boxes show.
    CloseImageFile(file);
    return result;
}
