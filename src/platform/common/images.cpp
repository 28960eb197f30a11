// Placeholder until the sheet loader lands.
#include "platform/platform.h"

int LoadTiledImage(const char*, int, int, int, int, int, ImageHandle*) { return -1; }
