// FluidSynth and libpulse, opened when first called rather than when the program starts.
//
// Between them the two libraries bring in some forty others (SDL, JACK, libsndfile and its
// codecs, GLib, D-Bus...), whose loading took a third of the time the program needed to show
// its window, for a synth that is made only once the window is up. So the program is not linked
// with them: each function of theirs that the synth layer calls is defined here, forwarding to
// the library's own, which is opened (and every function here looked up) on the first call of
// any of them. A function called nowhere else needs no line here; a new call of another one
// fails to link until it has its line below.
//
// The lookups happen once, all at a time, so the audio thread, which calls some of these, never
// waits for the dynamic loader nor allocates.

#include <fluidsynth.h>
#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

// Each line: the function's result, name, parameters and the arguments it passes on.
#define STRUMLET_FLUIDSYNTH_FUNCTIONS(F)                                                           \
    F(fluid_settings_t*, new_fluid_settings, (void), ())                                           \
    F(void, delete_fluid_settings, (fluid_settings_t * s), (s))                                    \
    F(int, fluid_settings_setint, (fluid_settings_t * s, const char* name, int value),             \
        (s, name, value))                                                                          \
    F(int, fluid_settings_setnum, (fluid_settings_t * s, const char* name, double value),          \
        (s, name, value))                                                                          \
    F(int, fluid_settings_setstr, (fluid_settings_t * s, const char* name, const char* value),     \
        (s, name, value))                                                                          \
    F(int, fluid_settings_dupstr, (fluid_settings_t * s, const char* name, char** value),          \
        (s, name, value))                                                                          \
    F(void, fluid_free, (void* p), (p))                                                            \
    F(fluid_log_function_t, fluid_set_log_function,                                                \
        (int level, fluid_log_function_t function, void* data), (level, function, data))           \
    F(void, fluid_version, (int* major, int* minor, int* micro), (major, minor, micro))            \
    F(int, fluid_is_soundfont, (const char* file), (file))                                         \
    F(fluid_synth_t*, new_fluid_synth, (fluid_settings_t * s), (s))                                \
    F(void, delete_fluid_synth, (fluid_synth_t * s), (s))                                          \
    F(int, fluid_synth_sfload, (fluid_synth_t * s, const char* file, int reset), (s, file, reset)) \
    F(int, fluid_synth_noteon, (fluid_synth_t * s, int chan, int key, int vel),                    \
        (s, chan, key, vel))                                                                       \
    F(int, fluid_synth_noteoff, (fluid_synth_t * s, int chan, int key), (s, chan, key))            \
    F(int, fluid_synth_key_pressure, (fluid_synth_t * s, int chan, int key, int value),            \
        (s, chan, key, value))                                                                     \
    F(int, fluid_synth_cc, (fluid_synth_t * s, int chan, int control, int value),                  \
        (s, chan, control, value))                                                                 \
    F(int, fluid_synth_program_change, (fluid_synth_t * s, int chan, int program),                 \
        (s, chan, program))                                                                        \
    F(int, fluid_synth_channel_pressure, (fluid_synth_t * s, int chan, int value),                 \
        (s, chan, value))                                                                          \
    F(int, fluid_synth_pitch_bend, (fluid_synth_t * s, int chan, int value), (s, chan, value))     \
    F(fluid_sfont_t*, fluid_synth_get_sfont_by_id, (fluid_synth_t * s, int id), (s, id))           \
    F(void, fluid_sfont_iteration_start, (fluid_sfont_t * font), (font))                           \
    F(fluid_preset_t*, fluid_sfont_iteration_next, (fluid_sfont_t * font), (font))                 \
    F(const char*, fluid_preset_get_name, (fluid_preset_t * preset), (preset))                     \
    F(int, fluid_preset_get_banknum, (fluid_preset_t * preset), (preset))                          \
    F(int, fluid_preset_get_num, (fluid_preset_t * preset), (preset))                              \
    F(int, fluid_synth_get_active_voice_count, (fluid_synth_t * s), (s))                           \
    F(int, fluid_synth_write_float,                                                                \
        (fluid_synth_t * s, int frames, void* left, int leftOffset, int leftStep, void* right,     \
            int rightOffset, int rightStep),                                                       \
        (s, frames, left, leftOffset, leftStep, right, rightOffset, rightStep))                    \
    F(fluid_audio_driver_t*, new_fluid_audio_driver2,                                              \
        (fluid_settings_t * s, fluid_audio_func_t function, void* data), (s, function, data))      \
    F(void, delete_fluid_audio_driver, (fluid_audio_driver_t * driver), (driver))

#define STRUMLET_PULSE_FUNCTIONS(F)                                                                \
    F(pa_threaded_mainloop*, pa_threaded_mainloop_new, (void), ())                                 \
    F(void, pa_threaded_mainloop_free, (pa_threaded_mainloop * m), (m))                            \
    F(int, pa_threaded_mainloop_start, (pa_threaded_mainloop * m), (m))                            \
    F(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop * m), (m))                            \
    F(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop * m), (m))                          \
    F(void, pa_threaded_mainloop_wait, (pa_threaded_mainloop * m), (m))                            \
    F(void, pa_threaded_mainloop_signal, (pa_threaded_mainloop * m, int waitForAccept),            \
        (m, waitForAccept))                                                                        \
    F(pa_mainloop_api*, pa_threaded_mainloop_get_api, (pa_threaded_mainloop * m), (m))             \
    F(void, pa_mainloop_api_once,                                                                  \
        (pa_mainloop_api * m, void (*callback)(pa_mainloop_api*, void*), void* data),              \
        (m, callback, data))                                                                       \
    F(pa_context*, pa_context_new, (pa_mainloop_api * m, const char* name), (m, name))             \
    F(void, pa_context_set_state_callback,                                                         \
        (pa_context * c, pa_context_notify_cb_t callback, void* data), (c, callback, data))        \
    F(int, pa_context_connect,                                                                     \
        (pa_context * c, const char* server, pa_context_flags_t flags, const pa_spawn_api* api),   \
        (c, server, flags, api))                                                                   \
    F(void, pa_context_disconnect, (pa_context * c), (c))                                          \
    F(void, pa_context_unref, (pa_context * c), (c))                                               \
    F(pa_context_state_t, pa_context_get_state, (const pa_context* c), (c))                        \
    F(pa_time_event*, pa_context_rttime_new,                                                       \
        (const pa_context* c, pa_usec_t usec, pa_time_event_cb_t callback, void* data),            \
        (c, usec, callback, data))                                                                 \
    F(pa_usec_t, pa_rtclock_now, (void), ())                                                       \
    F(size_t, pa_frame_size, (const pa_sample_spec* spec), (spec))                                 \
    F(size_t, pa_usec_to_bytes, (pa_usec_t usec, const pa_sample_spec* spec), (usec, spec))        \
    F(pa_stream*, pa_stream_new,                                                                   \
        (pa_context * c, const char* name, const pa_sample_spec* spec, const pa_channel_map* map), \
        (c, name, spec, map))                                                                      \
    F(void, pa_stream_set_state_callback,                                                          \
        (pa_stream * s, pa_stream_notify_cb_t callback, void* data), (s, callback, data))          \
    F(void, pa_stream_set_write_callback,                                                          \
        (pa_stream * s, pa_stream_request_cb_t callback, void* data), (s, callback, data))         \
    F(int, pa_stream_connect_playback,                                                             \
        (pa_stream * s, const char* device, const pa_buffer_attr* attributes,                      \
            pa_stream_flags_t flags, const pa_cvolume* volume, pa_stream* syncWith),               \
        (s, device, attributes, flags, volume, syncWith))                                          \
    F(int, pa_stream_disconnect, (pa_stream * s), (s))                                             \
    F(void, pa_stream_unref, (pa_stream * s), (s))                                                 \
    F(pa_stream_state_t, pa_stream_get_state, (const pa_stream* s), (s))                           \
    F(int, pa_stream_begin_write, (pa_stream * s, void** data, size_t* bytes), (s, data, bytes))   \
    F(int, pa_stream_cancel_write, (pa_stream * s), (s))                                           \
    F(int, pa_stream_write,                                                                        \
        (pa_stream * s, const void* data, size_t bytes, pa_free_cb_t free, int64_t offset,         \
            pa_seek_mode_t seek),                                                                  \
        (s, data, bytes, free, offset, seek))                                                      \
    F(int, pa_stream_get_latency, (pa_stream * s, pa_usec_t * usec, int* negative),                \
        (s, usec, negative))

namespace {

#define STRUMLET_INDEX(result, name, parameters, arguments) name##_index,
enum TFluidSynthIndex { STRUMLET_FLUIDSYNTH_FUNCTIONS(STRUMLET_INDEX) FluidSynthCount };
enum TPulseIndex { STRUMLET_PULSE_FUNCTIONS(STRUMLET_INDEX) PulseCount };
#undef STRUMLET_INDEX

#define STRUMLET_NAME(result, name, parameters, arguments) #name,
constexpr std::array<const char*, FluidSynthCount> FluidSynthNames { STRUMLET_FLUIDSYNTH_FUNCTIONS(
    STRUMLET_NAME) };
constexpr std::array<const char*, PulseCount> PulseNames { STRUMLET_PULSE_FUNCTIONS(
    STRUMLET_NAME) };
#undef STRUMLET_NAME

// One library: opened, and all its functions looked up, on the first call of any of them.
template <size_t Count> class TLibrary
{
public:
    TLibrary(const char* file, const std::array<const char*, Count>& names)
        : FFile(file)
        , FNames(names)
    { }

    void* Function(size_t index)
    {
        std::call_once(FOpened, [this] { Open(); });
        return FFunctions[index];
    }

private:
    // A missing library or function stops the program, as the dynamic loader would have at its
    // start.
    [[noreturn]] static void Missing()
    {
        std::fprintf(stderr, "strumlet: %s\n", dlerror());
        std::abort();
    }
    void Open()
    {
        void* handle = dlopen(FFile, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            Missing();
        for (size_t i = 0; i < Count; ++i)
            if (!(FFunctions[i] = dlsym(handle, FNames[i])))
                Missing();
    }

    const char* const FFile;
    const std::array<const char*, Count>& FNames;
    std::once_flag FOpened;
    std::array<void*, Count> FFunctions {};
};

// Never destroyed: threads the program leaves running at its exit may still call them.
TLibrary<FluidSynthCount>& FluidSynth()
{
    static auto* library = new TLibrary<FluidSynthCount>("libfluidsynth.so.3", FluidSynthNames);
    return *library;
}

TLibrary<PulseCount>& Pulse()
{
    static auto* library = new TLibrary<PulseCount>("libpulse.so.0", PulseNames);
    return *library;
}

}

#define STRUMLET_FLUIDSYNTH_FORWARD(result, name, parameters, arguments)                           \
    result name parameters                                                                         \
    {                                                                                              \
        return reinterpret_cast<decltype(&name)>(FluidSynth().Function(name##_index)) arguments;   \
    }
#define STRUMLET_PULSE_FORWARD(result, name, parameters, arguments)                                \
    result name parameters                                                                         \
    {                                                                                              \
        return reinterpret_cast<decltype(&name)>(Pulse().Function(name##_index)) arguments;        \
    }

STRUMLET_FLUIDSYNTH_FUNCTIONS(STRUMLET_FLUIDSYNTH_FORWARD)
STRUMLET_PULSE_FUNCTIONS(STRUMLET_PULSE_FORWARD)
