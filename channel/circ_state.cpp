// The one CIRC delay state, shared by the encoder and the decoder. Zero at
// program start (static storage) and never reset.
#include <dravonis/channel.h>

uint32_t CircFrameCount;
uint8_t CircTwoFrameDelay[2][24];
uint8_t CircDelayLines[108][28];
uint8_t CircOneFrameDelay[32];
