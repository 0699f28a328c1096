// Version strings shared by the programs and the engine's parameter report.
#pragma once

namespace tessel {

inline constexpr const char* IVERSION = "MORVEN VERSION 7.5.3b 150404";
inline constexpr const char* VERSION = "V1.00";

}  // namespace tessel
