// The dialog's image path, and the image it names opened for a command.
#include "engine/dialog_commands.h"
#include "engine/dialog_support.h"
#include "engine/dialog_texts.h"

char ImagePath[IMAGE_PATH_SIZE];

ImageHandle OpenImageOfHost(EngineHost &host, OpenFailure &failure)
{
    const int length = host.GetPathText(ImagePath, IMAGE_PATH_SIZE);
    ImageHandle file = INVALID_IMAGE_HANDLE;
    if (length >= 0 && length < IMAGE_PATH_SIZE) {
        file = OpenExistingFile(ImagePath, FILE_READ_WRITE, &failure);
    } else {
        // The buffer holds only the first 255 characters: they may well name
        // another existing file, so none of it is used.
        ImagePath[0] = '\0';
        failure = OPEN_PATH_TOO_LONG;
    }
    if (file == INVALID_IMAGE_HANDLE)
        host.ShowMessage(TEXT_ERROR_OPENING, CAPTION_ERROR, MESSAGE_STOP);
    return file;
}
