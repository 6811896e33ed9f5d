// The dialog's fixed texts, exactly as users see them. The command line and
// the disc library show a few of them too, for the same failures.
#ifndef DRAVONIS_ENGINE_DIALOG_TEXTS_H
#define DRAVONIS_ENGINE_DIALOG_TEXTS_H

extern const char TEXT_ERROR_OPENING[];      // "Error opening file."
extern const char TEXT_NOT_RAW_MODE2[];      // "This isn't a RAW Mode 2 image format, I can't go on."
extern const char TEXT_ERROR_READING[];      // "Error reading file."
extern const char TEXT_SCAN_COMPLETED[];     // "Scanning completed."
extern const char TEXT_NEEDS_REGENERATION[]; // "EDC/ECC needs to be regenerated"
extern const char TEXT_REGENERATED[];        // "EDC/ECC succesfully regenerated"
extern const char TEXT_REGENERATION_FAILED[];// "EDC/ECC regeneration failed"
extern const char TEXT_PATH_CHANGED[];       // "The path changed since the scan: press Scan first."
extern const char CAPTION_ERROR[];           // "Error"
extern const char CAPTION_APP[];             // "Dravonis"

// "N sectors could not be regenerated." (singular for one) into buffer.
void FormatRegenerationFailures(char *buffer, int size, int count);

#endif
