// The dialog's texts, exactly as users see them (the misspelt
// "succesfully" included: users and their notes know it so).
#include "engine/dialog_texts.h"

#include <stdio.h>

// Defines the constant wording the dialog's commands pass to the host, and builds the one message
// that depends on a count. The header's extern declarations must be seen first: a const array at
// namespace scope would otherwise be private to its source file and fail to link elsewhere.
const char TEXT_ERROR_OPENING[] = "Error opening file.";
const char TEXT_NOT_RAW_MODE2[] = "This isn't a RAW Mode 2 image format, I can't go on.";
const char TEXT_ERROR_READING[] = "Error reading file.";
const char TEXT_SCAN_COMPLETED[] = "Scanning completed.";
const char TEXT_NEEDS_REGENERATION[] = "EDC/ECC needs to be regenerated";
const char TEXT_REGENERATED[] = "EDC/ECC succesfully regenerated";
const char TEXT_REGENERATION_FAILED[] = "EDC/ECC regeneration failed";
const char TEXT_PATH_CHANGED[] = "The path changed since the scan: press Scan first.";
const char CAPTION_ERROR[] = "Error";
const char CAPTION_APP[] = "Dravonis";

// The text is cut to size - 1 characters and a NUL; size must not be negative, as the cast would
// make it a huge limit. The longest text for a 32-bit count takes 46 bytes, so the 64 of
// RegenerateSectors hold it.
void FormatRegenerationFailures(char *buffer, int size, int count)
{
    // Just 1 takes the singular: 3 gives "3 sectors could not be regenerated.", and 0 would read
    // "0 sectors", though RegenerateSectors calls this for counts above 0.
    if (count == 1)
        snprintf(buffer, static_cast<size_t>(size), "1 sector could not be regenerated.");
    else
        snprintf(buffer, static_cast<size_t>(size), "%d sectors could not be regenerated.", count);
}
