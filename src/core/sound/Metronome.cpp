/*
 * Turns a song's bar lines and time signatures into metronome clicks and the MIDI messages that
 * sound them. With no bar lines, MetronomeClicks lays bars on a grid from each signature change.
 * Otherwise it clicks the beats between consecutive bar lines, and continues the grid before the
 * first line and after the last from those lines. AddBar places the beats inside each bar, and the
 * count-in functions build one bar from the signature at the song's first beat.
 */
#include "Metronome.h"

#include <algorithm>

TTimeSignature SignatureAt(const TSong& song, int64_t position)
{
    return song.Time.SignatureAt(position);
}

namespace {

// Adds the beats of a bar starting at barStart and ending before barEnd that fall in [from, to).
void AddBar(std::vector<TClick>& clicks, int64_t barStart, int64_t barEnd, int64_t beat,
    int64_t from, int64_t to)
{
    int64_t at = barStart;
    // Rounds up to the first beat at or after from: with barStart 0, beat 480 and from 500, at
    // becomes 0 + 979 / 480 * 480 = 960.
    if (at < from)
        at += (from - at + beat - 1) / beat * beat;
    for (; at < barEnd && at < to; at += beat)
        clicks.push_back({ at, at == barStart });
}

}

std::vector<TClick> MetronomeClicks(const TSong& song, int64_t from, int64_t to)
{
    std::vector<TClick> clicks;
    from = std::max<int64_t>(from, 0);
    if (from >= to)
        return clicks;
    const std::vector<int32_t>& bars = song.Bars;
    if (bars.empty()) {
        // Bars of each signature from where it starts (from 0 with none).
        const std::vector<TSignatureAt>& signatures = song.Time.Signatures;
        const auto after = std::upper_bound(signatures.begin(), signatures.end(), from,
            [](int64_t time, const TSignatureAt& change) { return time < change.Time; });
        // index counts the changes at or before from, so signatures[index - 1] is the one in force
        // and index 0 means the default signature.
        size_t index = static_cast<size_t>(after - signatures.begin());
        for (; from < to; ++index) {
            const int64_t start = index == 0 ? 0 : signatures[index - 1].Time;
            const int64_t end
                = index < signatures.size() ? std::min(to, signatures[index].Time) : to;
            const TTimeSignature signature
                = index == 0 ? DefaultSignature : signatures[index - 1].Signature;
            const int64_t bar = BarPixels(signature);
            // Starts at the grid point at or before from: start 0, bar 1920 and from 2000 give
            // 2000 - 80 = 1920.
            for (int64_t barStart = from - (from - start) % bar; barStart < end; barStart += bar)
                AddBar(clicks, barStart, std::min(end, barStart + bar), BeatPixels(signature), from,
                    end);
            from = end;
        }
        return clicks;
    }
    if (from < bars.front()) {
        // Bars of the signature on a grid that meets the first bar line.
        const TTimeSignature signature = SignatureAt(song, from);
        const int64_t bar = BarPixels(signature);
        const int64_t end = std::min<int64_t>(to, bars.front());
        // Steps back from the first bar line by whole bars to a point at or before from: front
        // 1000, bar 1920 and from 0 give -920, and AddBar drops the beats before from.
        for (int64_t barStart = bars.front() - (bars.front() - from + bar - 1) / bar * bar;
             barStart < end; barStart += bar)
            AddBar(
                clicks, barStart, std::min(end, barStart + bar), BeatPixels(signature), from, end);
        if (to <= bars.front())
            return clicks;
    }
    // The bar line at or before from, then each bar to the next bar line.
    auto line
        = std::upper_bound(bars.begin(), bars.end(), std::max(from, int64_t { bars.front() }));
    --line;
    for (; line != bars.end() && *line < to; ++line) {
        const int64_t start = *line;
        const TTimeSignature signature = SignatureAt(song, start);
        const bool last = line + 1 == bars.end();
        const int64_t barEnd = last ? to : *(line + 1);
        if (!last) {
            AddBar(clicks, start, barEnd, BeatPixels(signature), from, to);
            continue;
        }
        // After the last bar line, bars of its signature.
        const int64_t bar = BarPixels(signature);
        // After the last line, bars repeat on a grid from it; a later from rejoins that grid at
        // the bar holding from.
        int64_t barStart = from <= start ? start : from - (from - start) % bar;
        for (; barStart < to; barStart += bar)
            AddBar(clicks, barStart, barStart + bar, BeatPixels(signature), from, to);
    }
    return clicks;
}

TShortMsg ClickOn(const TClick& click)
{
    return { static_cast<uint8_t>(MidiNoteOn | PercussionChannel),
        click.BarStart ? BarClickKey : BeatClickKey,
        click.BarStart ? BarClickVelocity : BeatClickVelocity };
}

TShortMsg ClickOff(const TClick& click)
{
    return { static_cast<uint8_t>(MidiNoteOff | PercussionChannel),
        click.BarStart ? BarClickKey : BeatClickKey, 0 };
}

int64_t FirstBeat(const TSong& song)
{
    // Searches one four-quarter window at a time from position 1 and returns the first click
    // found.
    for (int64_t from = 1;; from += PixelsPerQuarter * 4) {
        const std::vector<TClick> clicks = MetronomeClicks(song, from, from + PixelsPerQuarter * 4);
        if (!clicks.empty())
            return clicks.front().Position;
    }
}

int64_t CountInPixels(const TSong& song)
{
    return BarPixels(SignatureAt(song, FirstBeat(song)));
}

std::vector<TClick> CountInClicks(const TSong& song, int64_t from, int64_t start)
{
    const TTimeSignature signature = SignatureAt(song, from);
    std::vector<TClick> clicks;
    // One click per beat of the signature at from, spaced from start, with only the first marked
    // as a bar start.
    for (int beat = 0; beat < signature.Beats; ++beat)
        clicks.push_back({ start + beat * BeatPixels(signature), beat == 0 });
    return clicks;
}
