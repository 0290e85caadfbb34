#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// Owners of libpulse's objects; each releases its object with the library's own function.
struct TPulseRelease
{
    void operator()(pa_threaded_mainloop* loop) const noexcept;
    void operator()(pa_context* context) const noexcept;
    void operator()(pa_stream* stream) const noexcept;
};
using TPulseLoop = std::unique_ptr<pa_threaded_mainloop, TPulseRelease>;
using TPulseContext = std::unique_ptr<pa_context, TPulseRelease>;
using TPulseStream = std::unique_ptr<pa_stream, TPulseRelease>;

// A playback stream on the sound server (PulseAudio, or PipeWire speaking its protocol), fed on
// the stream's own thread by a render function that is told when its first frame will be heard.
//
// The server holds BufferNs of sound and asks for more every RequestNs: a busy machine has the
// whole buffer to wake the thread up, while a note placed in the stream is heard BufferNs after
// it was rendered at most. Knowing when each frame is heard (the server's timing) lets the caller
// place notes by the clock whatever the buffer holds.
//
// The connection to the server stays while the program runs; a stream exists only while there is
// something to play (Play, Rest), so an idle program costs nothing and lets the sound card sleep.
//
// Threads: Connect, Play, Rest, Connected and the destructor are called on one thread (never the
// stream's); the render function is called on the stream's thread, with the loop's lock held. That
// thread asks for real-time priority once as it starts, before any stream exists; around the
// render function the output neither allocates nor changes the thread (its scratch buffers are
// sized by Play, and a request larger than they are is rendered in parts).
class TPulseOutput
{
public:
    // Renders frames into left and right; playNs is when the first of them will be heard on the
    // monotonic clock (DueTime.h), or UnknownPlayNs while the server has not said yet (at the
    // start of a stream; after 0.2 s without word, the moment of the call stands in).
    static constexpr int64_t UnknownPlayNs = -1;
    using TRender = std::function<void(int frames, int64_t playNs, float* left, float* right)>;

    struct TOptions
    {
        double SampleRate = 44100;
        int64_t BufferNs = 20'000'000;
        int64_t RequestNs = 5'000'000;
    };

    // Connects to the sound server; null when none answers.
    static std::unique_ptr<TPulseOutput> Connect(const TOptions& options, TRender render);
    ~TPulseOutput();
    TPulseOutput(const TPulseOutput&) = delete;
    TPulseOutput& operator=(const TPulseOutput&) = delete;

    // Starts a playback stream unless one runs; false when the server is gone or refuses it.
    bool Play();
    // Ends the stream (what it holds is dropped); the connection stays for the next Play.
    void Rest();
    // False once the server went away.
    bool Connected() const;

private:
    TPulseOutput(const TOptions& options, TRender render);
    bool Start();
    // Waits, the loop's lock held, until answered() or the server is too long in answering.
    void WaitForAnswer(const std::function<bool()>& answered);
    void EndStream();
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
    void Write(size_t bytes);

    const TOptions FOptions;
    const TRender FRender;
    // Declared loop, context, stream: destroyed stream, context, loop.
    TPulseLoop FLoop;
    TPulseContext FContext;
    TPulseStream FStream;
    // The stream thread's scratch: one channel each before interleaving.
    std::vector<float> FLeft, FRight;
    int64_t FStreamFrames = 0;
};
