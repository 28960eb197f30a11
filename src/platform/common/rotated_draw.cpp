// Placeholder until the rotated sprite drawing lands.
#include "platform/platform.h"

int DrawRotatedImage(int, int, double, double, ImageHandle, bool, bool) { return -1; }
