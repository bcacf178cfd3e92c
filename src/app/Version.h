#pragma once

// The program's version: shown in the caption, the tray tip and the start line, and compared by the
// update check.
namespace Version {
constexpr int kMajor = 5;
constexpr int kMinor = 0;
constexpr int kBuild = 0;
}  // namespace Version
