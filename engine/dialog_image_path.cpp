// The dialog's image path, and the image it names opened for a command.
#include "engine/dialog_commands.h"
#include "engine/dialog_support.h"
#include "engine/dialog_texts.h"

char ImagePath[IMAGE_PATH_SIZE];

bool ReadImagePath(EngineHost &host)
{
    const int length = host.GetPathText(ImagePath, IMAGE_PATH_SIZE);
    if (length >= 0 && length < IMAGE_PATH_SIZE)
        return true;
    // The buffer holds only the first 255 characters: they may well name
    // another existing file, so none of it is used.
    ImagePath[0] = '\0';
    return false;
}

ImageHandle OpenImagePath(EngineHost &host, bool pathFits, OpenFailure &failure)
{
    ImageHandle file = INVALID_IMAGE_HANDLE;
    if (pathFits)
        file = OpenExistingFile(ImagePath, FILE_READ_WRITE, &failure);
    else
        failure = OPEN_PATH_TOO_LONG;
    if (file == INVALID_IMAGE_HANDLE)
        host.ShowMessage(TEXT_ERROR_OPENING, CAPTION_ERROR, MESSAGE_STOP);
    return file;
}

ImageHandle OpenImageOfHost(EngineHost &host, OpenFailure &failure)
{
    const bool pathFits = ReadImagePath(host);
    return OpenImagePath(host, pathFits, failure);
}
