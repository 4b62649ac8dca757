#pragma once
// The colour each engine is known by, as 0xRRGGBB, in the order of the engine table
// (Baidu, Google, Yahoo, Sogou, SOSO, Bing, Youdao). The main window's badges, the
// history window's trend lines, the trend picture of orvex-cli and the workbook's
// charts all take their colours from here, so an engine looks the same everywhere.

#include "core/base/Slots.h"

#include <array>
#include <cstdint>

namespace orvex {

inline constexpr std::array<std::uint32_t, kEngineCount> kEngineColours = {
    0x2D5BE3,   // Baidu
    0x4285F4,   // Google
    0x721CC9,   // Yahoo
    0xF56A1C,   // Sogou
    0x1A9ED9,   // SOSO
    0x00897B,   // Bing
    0xDC322F,   // Youdao
};

// The blue of the Alexa rank's caption in the ratings row.
inline constexpr std::uint32_t kAlexaColour = 0x1F6FD1;

}  // namespace orvex
