// Image scan and repair engine: the raw image file, its sector addressing and
// format probe, and the two passes behind the Scan and Regenerate commands,
// in three contracts:
//   image_file.h       the file layer, the engine's only meeting with the system;
//   scan.h             the scan and the rewrites over an image the caller opened,
//                      reporting as values (the command line and the tests);
//   dialog_commands.h  the dialog's commands, which reach their user only
//                      through EngineHost.
#ifndef DRAVONIS_ENGINE_H
#define DRAVONIS_ENGINE_H

#include "engine/dialog_commands.h"
#include "engine/image_file.h"
#include "engine/scan.h"

#endif
