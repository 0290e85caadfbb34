#include "MidiOut.h"

#include "BoardTime.h"
#include "Errors.h"
#include "IntText.h"
#include "KeyCompare.h"
#include "MidiMessage.h"
#include "Performer.h"

#include <algorithm>
#include <cstring>

namespace {

// Keys compare as text (CompareKeys); their ranks keep that order without making texts.
bool KeyLess(const TFretList::TEntry& a, const TFretList::TEntry& b)
{
    return a.Rank < b.Rank;
}

// Only the low 16 bits of a device result code count.
uint16_t ResultCode(uint32_t result)
{
    return static_cast<uint16_t>(result & 0xFFFF);
}

constexpr uint8_t ProgramChange = MidiProgramChange;
constexpr uint8_t NoteOn = MidiNoteOn;

}

int TFretList::Count() const
{
    return static_cast<int>(Sorted.size() + Pending.size());
}

void TFretList::Add(int32_t position, TFret fret)
{
    if (!Positions.insert(position).second)
        throw EListError("String list does not allow duplicates");
    Pending.push_back({ KeyRank(position), position, fret });
    Marked += fret.Marks.Empty() ? 0 : 1;
}

void TFretList::Settle() const
{
    if (Pending.empty())
        return;
    // Open adds a saved song's entries already in order.
    if (!std::is_sorted(Pending.begin(), Pending.end(), KeyLess))
        std::sort(Pending.begin(), Pending.end(), KeyLess);
    const auto middle = static_cast<std::ptrdiff_t>(Sorted.size());
    Sorted.insert(Sorted.end(), std::make_move_iterator(Pending.begin()),
        std::make_move_iterator(Pending.end()));
    Pending.clear();
    std::inplace_merge(Sorted.begin(), Sorted.begin() + middle, Sorted.end(), KeyLess);
}

int TFretList::Find(int32_t position) const
{
    Settle();
    const uint64_t rank = KeyRank(position);
    const auto found = std::lower_bound(Sorted.begin(), Sorted.end(), rank,
        [](const TEntry& entry, uint64_t r) { return entry.Rank < r; });
    if (found == Sorted.end() || found->Rank != rank)
        return -1;
    return static_cast<int>(found - Sorted.begin());
}

void TFretList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", index));
    Settle();
}

const TFretList::TEntry& TFretList::At(int index) const
{
    CheckIndex(index);
    return Sorted[static_cast<size_t>(index)];
}

void TFretList::SetFretAt(int index, TFret fret)
{
    CheckIndex(index);
    TFret& stored = Sorted[static_cast<size_t>(index)].Fret;
    Marked += (fret.Marks.Empty() ? 0 : 1) - (stored.Marks.Empty() ? 0 : 1);
    stored = fret;
}

void TFretList::Delete(int index)
{
    CheckIndex(index);
    const auto entry = Sorted.begin() + index;
    Positions.erase(entry->Position);
    Marked -= entry->Fret.Marks.Empty() ? 0 : 1;
    Sorted.erase(entry);
}

void TFretList::Clear()
{
    // Swapped out, not cleared, so that the memory of a large song goes back to the allocator.
    std::vector<TEntry>().swap(Sorted);
    std::vector<TEntry>().swap(Pending);
    std::unordered_set<int32_t>().swap(Positions);
    Marked = 0;
}

TGuitar::TGuitar()
    : FPerformer(std::make_unique<TPerformer>(FStrings, FTuning, FCapo))
{
    // The window's live play lets plain notes ring.
    FPerformer->PlainNoteOffs = false;
}

TGuitar::~TGuitar()
{
    if (FState == TMidiState::Open) {
        try {
            Close();
        } catch (const Exception&) {
            // Nothing can be reported from here; the device goes with the process.
        }
    }
    // The block outlives Close so a later Open can reuse it; with the guitar gone it goes too.
    if (FCallbackBlock)
        FreeSharedBlock(FCallbackBlock->MemHandle);
}

TFretList& StringList(TSongStrings& strings, uint16_t stringNo)
{
    if (stringNo < 1 || stringNo > strings.size())
        throw EListError(Format("Invalid string number (%d)", stringNo));
    return strings[stringNo - 1u];
}

std::vector<TFretEntry> FretEntries(const TSongStrings& strings)
{
    std::vector<TFretEntry> entries;
    for (uint16_t stringNo = 1; stringNo <= strings.size(); ++stringNo) {
        const TFretList& list = strings[stringNo - 1u];
        for (int n = 0; n < list.Count(); ++n) {
            const TFretList::TEntry& entry = list.At(n);
            entries.push_back({ stringNo, entry.Position, entry.Fret.Fret, entry.Fret.Marks });
        }
    }
    return entries;
}

bool HasMarks(const TSongStrings& strings)
{
    return std::any_of(strings.begin(), strings.end(),
        [](const TFretList& list) { return list.MarkedCount() > 0; });
}

TFretList& TGuitar::Strings(uint16_t stringNo)
{
    return StringList(FStrings, stringNo);
}

const TFretList& TGuitar::Strings(uint16_t stringNo) const
{
    return const_cast<TGuitar*>(this)->Strings(stringNo);
}

void TGuitar::AddFret(int32_t position, uint16_t stringNo, uint16_t fret, bool inColumns)
{
    AddFret(position, stringNo, fret, inColumns, {});
}

void TGuitar::AddFret(
    int32_t position, uint16_t stringNo, uint16_t fret, bool inColumns, TNoteMarks marks)
{
    TFretList& list = Strings(stringNo);
    const int64_t pixels = inColumns ? ColumnPosition(position) : position;
    if (pixels < INT32_MIN || pixels > MaxPosition)
        throw EListError(Format("Position out of range (%lld)", static_cast<long long>(pixels)));
    list.Add(static_cast<int32_t>(pixels), TFret { fret, marks });
}

void TGuitar::ClearFrets()
{
    for (TFretList& list : FStrings)
        list.Clear();
}

int TGuitar::FretCount(uint16_t stringNo) const
{
    return Strings(stringNo).Count();
}

void TGuitar::GetFret(uint16_t stringNo, int index, int32_t& position, std::string& fretText) const
{
    const TFretList::TEntry& entry = Strings(stringNo).At(index);
    position = entry.Position;
    fretText = IntToStr(entry.Fret.Fret);
}

void TGuitar::SetFret(uint16_t stringNo, int index, const std::string& fretText)
{
    TFretList& list = Strings(stringNo);
    TFret fret = list.At(index).Fret;
    fret.Fret = static_cast<uint16_t>(StrToInt(fretText));
    list.SetFretAt(index, fret);
}

TNoteMarks TGuitar::GetMarks(uint16_t stringNo, int index) const
{
    return Strings(stringNo).At(index).Fret.Marks;
}

void TGuitar::SetMarks(uint16_t stringNo, int index, TNoteMarks marks)
{
    TFretList& list = Strings(stringNo);
    TFret fret = list.At(index).Fret;
    fret.Marks = marks;
    list.SetFretAt(index, fret);
}

std::string TGuitar::GetFretText(uint16_t stringNo, int index) const
{
    const TFret fret = Strings(stringNo).At(index).Fret;
    return FretText(fret.Fret, fret.Marks);
}

void TGuitar::SetFretText(uint16_t stringNo, int index, const std::string& text)
{
    TFretList& list = Strings(stringNo);
    list.At(index);
    const TMarkedFret fret = ParseFretText(text);
    list.SetFretAt(index, TFret { fret.Fret, fret.Marks });
}

int TGuitar::FindFret(uint16_t stringNo, int32_t position) const
{
    return Strings(stringNo).Find(position);
}

void TGuitar::DeleteFret(uint16_t stringNo, int index)
{
    Strings(stringNo).Delete(index);
}

void TGuitar::SetDeviceID(int32_t deviceId)
{
    if (FState == TMidiState::Open)
        throw EMidiOutputError("Change to DeviceID while device was open");
    const uint32_t devices = MidiOutService().GetNumDevs();
    if (deviceId != MidiMapper && (deviceId < 0 || static_cast<uint32_t>(deviceId) >= devices))
        throw EMidiOutputError("Invalid device ID");
    FDeviceID = deviceId;

    TMidiOutCaps caps;
    Check(MidiOutService().GetDevCaps(deviceId, &caps, sizeof caps));
    FProductName.assign(caps.ProductName, strnlen(caps.ProductName, sizeof caps.ProductName));
    FDriverVersion = caps.DriverVersion;
    FTechnology = static_cast<uint8_t>(caps.Technology & 0xFF);
    FVoices = caps.Voices;
    FNotes = caps.Notes;
    FChannelMask = caps.ChannelMask;
    FSupport = caps.Support;
}

bool TGuitar::Open()
{
    bool result = false;
    try {
        if (!FCallbackBlock) {
            TMemHandle handle = 0;
            void* block = AllocSharedBlock(sizeof(TCallbackBlock), handle);
            if (!block)
                throw EMidiOutputError("No memory for the callback block");
            FCallbackBlock = static_cast<TCallbackBlock*>(block);
            FCallbackBlock->MemHandle = handle;
        }
        FCallbackBlock->NotifyWindow = FNotifyWindow;
        Check(MidiOutService().Open(
            &FHandle, FDeviceID, MidiCallback, reinterpret_cast<uintptr_t>(FCallbackBlock)));
        result = true;
        FState = TMidiState::Open;
        FPerformer->Restart();
        SendShortMsg(ProgramChange, GuitarProgram, 0);
    } catch (const Exception&) {
        // Open reports only through its result.
        if (FCallbackBlock) {
            FreeSharedBlock(FCallbackBlock->MemHandle);
            FCallbackBlock = nullptr;
        }
    }
    return result;
}

bool TGuitar::Close()
{
    bool result = false;
    if (FState == TMidiState::Open) {
        FError = ResultCode(MidiOutService().Close(FHandle));
        if (FError != 0)
            throw EMidiOutputError("Error");
        result = true;
    }
    FHandle = 0;
    FState = TMidiState::Closed;
    return result;
}

void TGuitar::SendShortMsg(uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint32_t message = PackShortMsg(status, data1, data2)
        | GuitarChannel; // every message goes out on the guitar's channel
    Check(MidiOutService().ShortMsg(FHandle, message));
}

void TGuitar::Check(uint32_t result)
{
    FError = ResultCode(result);
    if (FError != 0)
        throw EMidiOutputError(MidiErrorText(FError));
}

uint8_t NoteOf(uint16_t stringNo, uint8_t fret)
{
    return SoundingNote(StandardTuning, 0, stringNo, fret);
}

void TGuitar::PlayNote(uint16_t stringNo, uint8_t fret)
{
    SendShortMsg(NoteOn, SoundingNote(FTuning, FCapo, stringNo, fret), GuitarVelocity);
}

void TGuitar::SendChannelMsg(TShortMsg message)
{
    Check(MidiOutService().ShortMsg(FHandle, PackShortMsg(message)));
}

void TGuitar::PlayPosition()
{
    struct TOutput final : TMessageSink
    {
        explicit TOutput(TGuitar& guitar)
            : Guitar(guitar)
        { }
        void Send(TShortMsg message) override { Guitar.SendChannelMsg(message); }
        TGuitar& Guitar;
    } output(*this);
    FPerformer->SpeedPercent = FSpeedPercent;
    FPerformer->PlayAt(FPosition, output);
}
