// Placeholder until text lands.
#include "platform/platform.h"

int DrawText(int, int, const char*, ColorValue, ColorValue) { return 0; }
int DrawFormattedText(int, int, ColorValue, const char*, ...) { return 0; }
