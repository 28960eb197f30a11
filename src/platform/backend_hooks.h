// What the shared drawing code asks of whichever backend is linked.
#pragma once

// Called by text drawing: returns at once while the window is active, otherwise waits
// like the message pump until it is active again or closed.
void WaitWhileInactive();
