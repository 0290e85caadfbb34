#pragma once

// FluidSynth writes its warnings and errors to stderr; ours reach the user through result codes
// and exceptions. Turns FluidSynth's log off for the whole program; safe to call any number of
// times from any thread.
void QuietFluidSynth();
