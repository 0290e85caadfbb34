#include "PulseOutput.h"

#include "DueTime.h"

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>

#include <pthread.h>
#include <sched.h>

namespace {

constexpr char ClientName[] = "Strumlet";
constexpr char StreamName[] = "Guitar";
// The stream's thread asks for real-time scheduling where the system allows it (as sound
// servers and other players do), so a busy machine does not make it miss the server's request.
constexpr int RealtimePriority = 50;
// How long a new stream may play before the server's first word on its timing.
constexpr double UnknownTimingSeconds = 0.2;
// A server that takes longer than this to answer (hung, or stopped) counts as absent: the
// caller, the window's thread, must not freeze.
constexpr pa_usec_t AnswerLimitUs = 500'000;

// Holds the loop's lock for a scope (callbacks run with it held).
class TLoopLock
{
public:
    explicit TLoopLock(pa_threaded_mainloop* loop)
        : FLoop(loop)
    {
        pa_threaded_mainloop_lock(FLoop);
    }
    ~TLoopLock() { pa_threaded_mainloop_unlock(FLoop); }
    TLoopLock(const TLoopLock&) = delete;
    TLoopLock& operator=(const TLoopLock&) = delete;

private:
    pa_threaded_mainloop* FLoop;
};

// Asks for real-time scheduling for the calling thread (refused quietly where the system does
// not allow it).
void RaisePriority(pa_mainloop_api*, void*)
{
    sched_param priority {};
    priority.sched_priority = RealtimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
}

bool Settled(pa_context_state_t state)
{
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

bool Settled(pa_stream_state_t state)
{
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

}

void TPulseRelease::operator()(pa_threaded_mainloop* loop) const noexcept
{
    // Stops the loop's thread first.
    pa_threaded_mainloop_free(loop);
}

void TPulseRelease::operator()(pa_context* context) const noexcept
{
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

void TPulseRelease::operator()(pa_stream* stream) const noexcept
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

TPulseOutput::TPulseOutput(const TOptions& options, TRender render)
    : FOptions(options)
    , FRender(std::move(render))
{ }

std::unique_ptr<TPulseOutput> TPulseOutput::Connect(const TOptions& options, TRender render)
{
    std::unique_ptr<TPulseOutput> output(new TPulseOutput(options, std::move(render)));
    if (!output->Start())
        return nullptr;
    return output;
}

bool TPulseOutput::Start()
{
    FLoop.reset(pa_threaded_mainloop_new());
    if (!FLoop)
        return false;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(FLoop.get());
    // The loop's first work on its thread, before there is any stream to render.
    pa_mainloop_api_once(api, &RaisePriority, nullptr);
    FContext.reset(pa_context_new(api, ClientName));
    if (!FContext)
        return false;
    pa_context_set_state_callback(FContext.get(), &TPulseOutput::OnContextState, this);
    if (pa_context_connect(FContext.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pa_threaded_mainloop_start(FLoop.get()) < 0)
        return false;
    TLoopLock lock(FLoop.get());
    WaitForAnswer([this] { return Settled(pa_context_get_state(FContext.get())); });
    return pa_context_get_state(FContext.get()) == PA_CONTEXT_READY;
}

TPulseOutput::~TPulseOutput()
{
    if (!FLoop)
        return;
    // The stream and the context go with the loop's lock held; the loop (its thread stopped)
    // after them.
    TLoopLock lock(FLoop.get());
    FStream.reset();
    FContext.reset();
}

bool TPulseOutput::Play()
{
    TLoopLock lock(FLoop.get());
    if (FStream && PA_STREAM_IS_GOOD(pa_stream_get_state(FStream.get())))
        return true;
    EndStream();
    if (pa_context_get_state(FContext.get()) != PA_CONTEXT_READY)
        return false;
    const pa_sample_spec format { PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(FOptions.SampleRate),
        2 };
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(FOptions.BufferNs / 1000, &format));
    // The scratch holds what the server asks for at most, a full buffer, before the stream exists.
    const size_t bufferFrames = std::max<size_t>(attributes.tlength / pa_frame_size(&format), 1);
    if (FLeft.size() < bufferFrames) {
        FLeft.resize(bufferFrames);
        FRight.resize(bufferFrames);
    }
    FStream.reset(pa_stream_new(FContext.get(), StreamName, &format, nullptr));
    FStreamFrames = 0;
    if (!FStream)
        return false;
    pa_stream_set_state_callback(FStream.get(), &TPulseOutput::OnStreamState, this);
    pa_stream_set_write_callback(FStream.get(), &TPulseOutput::OnWrite, this);
    // No pre-buffering: the stream plays from its first block, and after an underrun it goes on
    // at its place in time instead of waiting to fill up again (which would move every later note).
    attributes.prebuf = 0;
    attributes.minreq = static_cast<uint32_t>(pa_usec_to_bytes(FOptions.RequestNs / 1000, &format));
    attributes.fragsize = static_cast<uint32_t>(-1);
    // The buffer is the whole latency (the server sets its device's latency to fit); the timing
    // is kept up to date and interpolated between the server's reports.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(FStream.get(), nullptr, &attributes, flags, nullptr, nullptr)
        < 0) {
        EndStream();
        return false;
    }
    WaitForAnswer([this] { return Settled(pa_stream_get_state(FStream.get())); });
    if (pa_stream_get_state(FStream.get()) == PA_STREAM_READY)
        return true;
    EndStream();
    return false;
}

void TPulseOutput::WaitForAnswer(const std::function<bool()>& answered)
{
    struct TTimeout
    {
        pa_threaded_mainloop* Loop;
        bool Over = false;
    } timeout { FLoop.get() };
    pa_time_event* event = pa_context_rttime_new(
        FContext.get(), pa_rtclock_now() + AnswerLimitUs,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* limit = static_cast<TTimeout*>(data);
            limit->Over = true;
            pa_threaded_mainloop_signal(limit->Loop, 0);
        },
        &timeout);
    while (!answered() && !timeout.Over && event)
        pa_threaded_mainloop_wait(FLoop.get());
    if (event)
        pa_threaded_mainloop_get_api(FLoop.get())->time_free(event);
}

void TPulseOutput::Rest()
{
    TLoopLock lock(FLoop.get());
    EndStream();
}

bool TPulseOutput::Connected() const
{
    TLoopLock lock(FLoop.get());
    return pa_context_get_state(FContext.get()) == PA_CONTEXT_READY;
}

void TPulseOutput::EndStream()
{
    FStream.reset();
}

void TPulseOutput::OnContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<TPulseOutput*>(self)->FLoop.get(), 0);
}

void TPulseOutput::OnStreamState(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<TPulseOutput*>(self)->FLoop.get(), 0);
}

void TPulseOutput::OnWrite(pa_stream*, size_t bytes, void* self)
{
    static_cast<TPulseOutput*>(self)->Write(bytes);
}

void TPulseOutput::Write(size_t bytes)
{
    const size_t frameBytes = 2 * sizeof(float);
    while (bytes >= frameBytes) {
        void* data = nullptr;
        size_t size = bytes;
        if (pa_stream_begin_write(FStream.get(), &data, &size) < 0 || !data)
            return;
        const int frames
            = static_cast<int>(std::min({ size, bytes, FLeft.size() * frameBytes }) / frameBytes);
        if (frames == 0) {
            pa_stream_cancel_write(FStream.get());
            return;
        }
        // When the first new frame is heard: now plus what the server still holds.
        const int64_t now = MonotonicNs();
        int64_t playNs = now;
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(FStream.get(), &latency, &negative) == 0)
            playNs += (negative ? -1 : 1) * static_cast<int64_t>(latency) * 1000;
        else if (double(FStreamFrames) < UnknownTimingSeconds * FOptions.SampleRate)
            playNs = UnknownPlayNs;
        FRender(frames, playNs, FLeft.data(), FRight.data());
        auto* out = static_cast<float*>(data);
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = FLeft[size_t(i)];
            out[2 * i + 1] = FRight[size_t(i)];
        }
        const size_t written = size_t(frames) * frameBytes;
        if (pa_stream_write(FStream.get(), data, written, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= written;
        FStreamFrames += frames;
    }
}
