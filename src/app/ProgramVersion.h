#pragma once

// The program's own version.
inline constexpr int kProgramVersionMajor = 5;
inline constexpr int kProgramVersionMinor = 0;
inline constexpr int kProgramVersionBuild = 0;
