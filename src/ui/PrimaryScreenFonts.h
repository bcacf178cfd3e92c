#pragma once

#include "app/FontChoice.h"

// The primary screen's resolution and the installed font families, for a running GUI application.
ScreenFonts PrimaryScreenFonts();
