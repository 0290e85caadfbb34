/*
 * Turns off FluidSynth's log output by clearing the log function of each level.
 */
#include "FluidLog.h"

#include <fluidsynth.h>

#include <initializer_list>

void QuietFluidSynth()
{
    // The static is initialised once, even with concurrent callers.
    static const bool quiet = [] {
        for (int level : { FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG })
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)quiet;
}
