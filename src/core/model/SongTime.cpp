/*
 * Turns board pixels into real time through a song's tempo list. SecondsAt walks the changes and
 * sums each stretch at the tempo in force, and PixelAt walks them the same way against a time
 * budget. The frame and tenth conversions use SecondsAt only when tempos exist, and otherwise fall
 * back to the tempo-free overloads. Normalized makes one canonical form per list by clamping and
 * then NormalizedList, and ValidList checks that form.
 */
#include "SongTime.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// The last entry of a list at or before a time, or none.
template <typename TList> auto LastAtOrBefore(const TList& list, int64_t time)
{
    // Returns the first entry after time; callers step back one to the entry in force, or use the
    // default when there is none. With changes at 0 and 320, time 320 steps back to the change at
    // 320.
    return std::upper_bound(list.begin(), list.end(), time,
        [](int64_t at, const auto& entry) { return at < entry.Time; });
}

// Seconds at 100 % speed that pixels last at a tempo.
double SpanSeconds(double pixels, int tempo)
{
    // Time scales inversely with tempo: at 240 a span lasts half as long as at 120.
    return pixels * DefaultTempo / (static_cast<double>(PixelsPerSecond) * tempo);
}

// Sorts by time, keeps the last of equal times, drops repeats of the value in force, and empties
// a list that is the default alone.
template <typename TEntry, typename TValue, typename TGet>
std::vector<TEntry> NormalizedList(std::vector<TEntry> list, TValue byDefault, TGet value)
{
    // Stable, so among equal times the entry given later stays later and survives the pop below.
    std::stable_sort(
        list.begin(), list.end(), [](const TEntry& a, const TEntry& b) { return a.Time < b.Time; });
    std::vector<TEntry> kept;
    for (const TEntry& entry : list) {
        if (!kept.empty() && kept.back().Time == entry.Time)
            kept.pop_back();
        kept.push_back(entry);
    }
    std::vector<TEntry> result;
    TValue inForce = byDefault;
    for (const TEntry& entry : kept) {
        if (value(entry) == inForce)
            continue;
        // Changes at 320 to 120 and at 640 to 90 give 0 at 120 and 640 at 90. The first is dropped
        // as the default already in force, and the default is put at 0 before the second.
        if (result.empty() && entry.Time > 0) {
            TEntry first = entry;
            first.Time = 0;
            if constexpr (std::is_same_v<TEntry, TTempoAt>)
                first.Tempo = byDefault;
            else
                first.Signature = byDefault;
            result.push_back(first);
        }
        result.push_back(entry);
        inForce = value(entry);
    }
    return result;
}

template <typename TEntry, typename TValue, typename TGet>
bool ValidList(const std::vector<TEntry>& list, TValue byDefault, TGet value)
{
    if (list.empty())
        return true;
    // A front equal to the default is allowed only when changes follow, as Normalized leaves it.
    if (list.front().Time != 0 || (list.size() == 1 && value(list.front()) == byDefault))
        return false;
    for (size_t n = 1; n < list.size(); ++n)
        if (list[n].Time <= list[n - 1].Time || list[n].Time > MaxPosition
            || value(list[n]) == value(list[n - 1]))
            return false;
    return true;
}

}

int TSongTime::TempoAt(int64_t time) const
{
    const auto after = LastAtOrBefore(Tempos, time);
    return after == Tempos.begin() ? DefaultTempo : std::prev(after)->Tempo;
}

TTimeSignature TSongTime::SignatureAt(int64_t time) const
{
    const auto after = LastAtOrBefore(Signatures, time);
    return after == Signatures.begin() ? DefaultSignature : std::prev(after)->Signature;
}

bool TSongTime::Valid() const
{
    for (const TTempoAt& tempo : Tempos)
        if (tempo.Tempo < MinTempo || tempo.Tempo > MaxTempo)
            return false;
    for (const TSignatureAt& signature : Signatures)
        if (!ValidSignature(signature.Signature))
            return false;
    return ValidList(Tempos, DefaultTempo, [](const TTempoAt& at) { return at.Tempo; })
        && ValidList(
            Signatures, DefaultSignature, [](const TSignatureAt& at) { return at.Signature; });
}

TSongTime Normalized(TSongTime time)
{
    for (TTempoAt& tempo : time.Tempos)
        tempo.Tempo = std::clamp(tempo.Tempo, MinTempo, MaxTempo);
    time.Tempos = NormalizedList(
        std::move(time.Tempos), DefaultTempo, [](const TTempoAt& at) { return at.Tempo; });
    time.Signatures = NormalizedList(std::move(time.Signatures), DefaultSignature,
        [](const TSignatureAt& at) { return at.Signature; });
    return time;
}

double SecondsAt(const TSongTime& time, double pixel)
{
    double seconds = 0;
    double from = 0;
    int tempo = DefaultTempo;
    for (const TTempoAt& change : time.Tempos) {
        const double at = static_cast<double>(change.Time);
        // Changes at or beyond pixel don't count. With 240 from 320, pixel 640 sums 320 pixels at
        // 120 and 320 at 240.
        if (at >= pixel)
            break;
        seconds += SpanSeconds(at - from, tempo);
        from = at;
        tempo = change.Tempo;
    }
    return seconds + SpanSeconds(pixel - from, tempo);
}

double PixelAt(const TSongTime& time, double seconds)
{
    double elapsed = 0;
    double from = 0;
    int tempo = DefaultTempo;
    for (const TTempoAt& change : time.Tempos) {
        const double at = static_cast<double>(change.Time);
        const double span = SpanSeconds(at - from, tempo);
        // Stops at the change whose span would overrun the budget; the rest converts at the tempo
        // in force there.
        if (elapsed + span > seconds)
            break;
        elapsed += span;
        from = at;
        tempo = change.Tempo;
    }
    return from + (seconds - elapsed) * static_cast<double>(PixelsPerSecond) * tempo / DefaultTempo;
}

int64_t EventTimeToFrame(
    const TSongTime& time, int64_t eventTime, int64_t sampleRate, int speedPercent)
{
    if (time.Tempos.empty())
        return EventTimeToFrame(eventTime, sampleRate, speedPercent);
    const double pixel = static_cast<double>(eventTime) / EventTicksPerPixel;
    // Seconds at 100 % stretch by 100 / speedPercent: at 50 % they double.
    return std::llround(
        SecondsAt(time, pixel) * static_cast<double>(sampleRate) * 100.0 / speedPercent);
}

int64_t PixelsToTenths(const TSongTime& time, int64_t pixels, int speedPercent)
{
    if (time.Tempos.empty())
        return PixelsToTenths(pixels, speedPercent);
    // A hair over, so that a time that is a whole tenth in exact terms is not rounded below it.
    return static_cast<int64_t>(
        std::floor(SecondsAt(time, static_cast<double>(pixels)) * 1000.0 / speedPercent + 1e-9));
}
