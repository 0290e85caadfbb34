#pragma once

#include <cstdint>

// The guitar voice: General MIDI program 25 (steel-string guitar) on channel 10, counted from 0,
// every note struck with velocity 120.
constexpr uint8_t GuitarProgram = 25;
constexpr uint8_t GuitarChannel = 10;
constexpr uint8_t GuitarVelocity = 120;
