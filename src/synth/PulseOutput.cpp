#include "PulseOutput.h"

#include "DueTime.h"

#include <pulse/context.h>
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

bool Settled(pa_context_state_t state)
{
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

bool Settled(pa_stream_state_t state)
{
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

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
    FLoop = pa_threaded_mainloop_new();
    if (!FLoop)
        return false;
    FContext = pa_context_new(pa_threaded_mainloop_get_api(FLoop), ClientName);
    if (!FContext)
        return false;
    pa_context_set_state_callback(FContext, &TPulseOutput::OnContextState, this);
    if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pa_threaded_mainloop_start(FLoop) < 0)
        return false;
    TLoopLock lock(FLoop);
    WaitForAnswer([this] { return Settled(pa_context_get_state(FContext)); });
    return pa_context_get_state(FContext) == PA_CONTEXT_READY;
}

TPulseOutput::~TPulseOutput()
{
    if (!FLoop)
        return;
    {
        TLoopLock lock(FLoop);
        EndStream();
        if (FContext) {
            pa_context_set_state_callback(FContext, nullptr, nullptr);
            pa_context_disconnect(FContext);
            pa_context_unref(FContext);
        }
    }
    pa_threaded_mainloop_stop(FLoop);
    pa_threaded_mainloop_free(FLoop);
}

bool TPulseOutput::Play()
{
    TLoopLock lock(FLoop);
    if (FStream && PA_STREAM_IS_GOOD(pa_stream_get_state(FStream)))
        return true;
    EndStream();
    if (pa_context_get_state(FContext) != PA_CONTEXT_READY)
        return false;
    const pa_sample_spec format { PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(FOptions.SampleRate),
        2 };
    FStream = pa_stream_new(FContext, StreamName, &format, nullptr);
    FStreamFrames = 0;
    if (!FStream)
        return false;
    pa_stream_set_state_callback(FStream, &TPulseOutput::OnStreamState, this);
    pa_stream_set_write_callback(FStream, &TPulseOutput::OnWrite, this);
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(FOptions.BufferNs / 1000, &format));
    // No pre-buffering: the stream plays from its first block, and after an underrun it goes on
    // at its place in time instead of waiting to fill up again (which would move every later note).
    attributes.prebuf = 0;
    attributes.minreq = static_cast<uint32_t>(pa_usec_to_bytes(FOptions.RequestNs / 1000, &format));
    attributes.fragsize = static_cast<uint32_t>(-1);
    // The buffer is the whole latency (the server sets its device's latency to fit); the timing
    // is kept up to date and interpolated between the server's reports.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(FStream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        EndStream();
        return false;
    }
    WaitForAnswer([this] { return Settled(pa_stream_get_state(FStream)); });
    if (pa_stream_get_state(FStream) == PA_STREAM_READY)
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
    } timeout { FLoop };
    pa_time_event* event = pa_context_rttime_new(
        FContext, pa_rtclock_now() + AnswerLimitUs,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* limit = static_cast<TTimeout*>(data);
            limit->Over = true;
            pa_threaded_mainloop_signal(limit->Loop, 0);
        },
        &timeout);
    while (!answered() && !timeout.Over && event)
        pa_threaded_mainloop_wait(FLoop);
    if (event)
        pa_threaded_mainloop_get_api(FLoop)->time_free(event);
}

void TPulseOutput::Rest()
{
    TLoopLock lock(FLoop);
    EndStream();
}

bool TPulseOutput::Connected() const
{
    TLoopLock lock(FLoop);
    return pa_context_get_state(FContext) == PA_CONTEXT_READY;
}

void TPulseOutput::EndStream()
{
    if (!FStream)
        return;
    pa_stream_set_state_callback(FStream, nullptr, nullptr);
    pa_stream_set_write_callback(FStream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(FStream)))
        pa_stream_disconnect(FStream);
    pa_stream_unref(FStream);
    FStream = nullptr;
}

void TPulseOutput::OnContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<TPulseOutput*>(self)->FLoop, 0);
}

void TPulseOutput::OnStreamState(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<TPulseOutput*>(self)->FLoop, 0);
}

void TPulseOutput::OnWrite(pa_stream*, size_t bytes, void* self)
{
    static_cast<TPulseOutput*>(self)->Write(bytes);
}

void TPulseOutput::Write(size_t bytes)
{
    if (!FPriorityAsked) {
        FPriorityAsked = true;
        sched_param priority {};
        priority.sched_priority = RealtimePriority;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    }
    const size_t frameBytes = 2 * sizeof(float);
    while (bytes >= frameBytes) {
        void* data = nullptr;
        size_t size = bytes;
        if (pa_stream_begin_write(FStream, &data, &size) < 0 || !data)
            return;
        const int frames = static_cast<int>(std::min(size, bytes) / frameBytes);
        if (frames == 0) {
            pa_stream_cancel_write(FStream);
            return;
        }
        // When the first new frame is heard: now plus what the server still holds.
        const int64_t now = MonotonicNs();
        int64_t playNs = now;
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(FStream, &latency, &negative) == 0)
            playNs += (negative ? -1 : 1) * static_cast<int64_t>(latency) * 1000;
        else if (double(FStreamFrames) < UnknownTimingSeconds * FOptions.SampleRate)
            playNs = UnknownPlayNs;
        if (FLeft.size() < size_t(frames)) {
            FLeft.resize(size_t(frames));
            FRight.resize(size_t(frames));
        }
        FRender(frames, playNs, FLeft.data(), FRight.data());
        auto* out = static_cast<float*>(data);
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = FLeft[size_t(i)];
            out[2 * i + 1] = FRight[size_t(i)];
        }
        const size_t written = size_t(frames) * frameBytes;
        if (pa_stream_write(FStream, data, written, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= written;
        FStreamFrames += frames;
    }
}
