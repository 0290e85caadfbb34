/*
 * Keeps the undo steps in order with a cursor, Done, that counts how many of them are done;
 * Steps[Done - 1] is the next to undo and Steps[Done] the next to redo. Push, Undo and Redo each
 * move the cursor, then call KeepWithinBudget and then OnChange, in that order. CleanStates holds
 * cursor values that match the saved song, so IsClean is a set lookup.
 */
#include "UndoSteps.h"

#include <utility>

TUndoSteps::TUndoSteps(QObject* parent)
    : QObject(parent)
{ }

TUndoSteps::~TUndoSteps() = default;

void TUndoSteps::Push(std::unique_ptr<TSongCommand> step)
{
    Steps.erase(Steps.begin() + static_cast<std::ptrdiff_t>(Done), Steps.end());
    // upper_bound keeps a clean mark at Done itself but drops later ones, which only a dropped
    // redo could reach: Done 2 with {0, 4} leaves {0}.
    CleanStates.erase(CleanStates.upper_bound(Done), CleanStates.end());
    Steps.push_back(std::move(step));
    ++Done;
    KeepWithinBudget();
    Changed();
}

void TUndoSteps::Undo()
{
    if (!CanUndo())
        return;
    Steps[Done - 1]->Undo();
    --Done;
    KeepWithinBudget();
    Changed();
}

void TUndoSteps::Redo()
{
    if (!CanRedo())
        return;
    Steps[Done]->Redo();
    ++Done;
    KeepWithinBudget();
    Changed();
}

QString TUndoSteps::UndoText() const
{
    return CanUndo() ? Steps[Done - 1]->Text() : QString();
}

QString TUndoSteps::RedoText() const
{
    return CanRedo() ? Steps[Done]->Text() : QString();
}

void TUndoSteps::SetClean()
{
    CleanStates.insert(Done);
}

size_t TUndoSteps::HeldBytes() const
{
    size_t bytes = 0;
    for (const auto& step : Steps)
        bytes += step->HeldBytes();
    return bytes;
}

void TUndoSteps::SetBudget(size_t songBytes, size_t steps)
{
    SongBytesBudget = songBytes;
    StepsBudget = steps;
}

void TUndoSteps::KeepWithinBudget()
{
    // A song's step (undo and redo swap the song it holds with the board's) may hold more
    // after an undo than before, so every change checks.
    size_t bytes = HeldBytes();
    size_t forgotten = 0;
    size_t forgottenBytes = 0;
    // Only done steps are forgotten, so the current state and any redo steps stay even when they
    // alone exceed the budget.
    while (
        Done > forgotten && (bytes > SongBytesBudget || Steps.size() - forgotten > StepsBudget)) {
        const size_t held = Steps[forgotten]->HeldBytes();
        bytes -= held;
        forgottenBytes += held;
        ++forgotten;
    }
    if (forgotten == 0)
        return;
    Steps.erase(Steps.begin(), Steps.begin() + static_cast<std::ptrdiff_t>(forgotten));
    Done -= forgotten;
    // Clean marks shift down by the count forgotten, and marks before them go: forgetting 3 turns
    // {0, 5} into {2}.
    std::set<size_t> kept;
    for (const size_t state : CleanStates)
        if (state >= forgotten)
            kept.insert(state - forgotten);
    CleanStates = std::move(kept);
    // OnForget runs only if the forgotten steps held song bytes.
    if (forgottenBytes > 0 && OnForget)
        OnForget();
}

void TUndoSteps::Changed() const
{
    if (OnChange)
        OnChange();
}
