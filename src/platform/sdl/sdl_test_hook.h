// For the backend's own tests, which drive SDL's virtual game controller: called at the start
// of every ReadKeyStates, so that a test can set the pad for exactly that read. Null in the
// program.
#pragma once

extern void (*BeforeKeyRead)();
