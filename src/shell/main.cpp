// The entry routine: the program reads no command line.
#include "shell/program.h"

int main() { return RunProgram(); }
