// The program from start-up to shutdown.
#pragma once

// Brings the platform up, runs the frame loop until Escape or a closed window, shuts
// down. Returns the exit code: 0 after a normal end, -1 when start-up failed.
int RunProgram();

// One iteration of the loop: returns false when the loop ends.
bool RunFrame();
