#pragma once

// Initialises the MIME library once per process. Call it at start-up before any thread starts; later
// calls do nothing.
void InitMailLibrary();
