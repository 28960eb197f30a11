// The program from start-up to shutdown.
#pragma once

// Brings the platform up, runs the frame loop until Escape or a closed window, shuts
// down. Returns the exit code: 0 after a normal end, -1 when start-up failed.
int RunProgram();

// One iteration of the loop: returns false when the loop ends.
bool RunFrame();

// The part of an iteration before the present: clear, keys, emitters, controls, task pass.
// Returns false, having drawn nothing, when Escape ends the loop.
bool DrawFrame();

// Each emitter turns by the angle step and fires one bullet.
void FireEmitters();
