#pragma once

#include "SongCommands.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <set>

// The memory the songs of the undo steps may take together.
constexpr size_t UndoSongBytesBudget = size_t { 256 } << 20;
// The most undo steps kept.
constexpr size_t UndoStepsBudget = 10'000;

// The steps to undo and redo, oldest first, with the states among them that have no unsaved
// changes. The songs the steps hold and the number of steps stay within a budget: past it the
// oldest steps are forgotten, and the states before them with them, so a song whose saved state
// went counts as changed.
class TUndoSteps : public QObject
{
    Q_OBJECT

public:
    explicit TUndoSteps(QObject* parent);
    ~TUndoSteps() override;

    // Adds a step already done; the steps that were undone are forgotten.
    void Push(std::unique_ptr<TSongCommand> step);
    // Undoes the last step done, or does again the last one undone; nothing when there is none.
    void Undo();
    void Redo();

    bool CanUndo() const { return Done > 0; }
    bool CanRedo() const { return Done < Steps.size(); }
    // The names of the steps Undo and Redo would take; empty when there is none.
    QString UndoText() const;
    QString RedoText() const;
    // The steps kept, and how many of them are done.
    size_t Count() const { return Steps.size(); }
    size_t Index() const { return Done; }

    // The state now has no unsaved changes, nor will it have when undo or redo come back to it.
    void SetClean();
    bool IsClean() const { return CleanStates.contains(Done); }
    // The memory the songs the steps hold take together.
    size_t HeldBytes() const;
    // Replaces the budget of UndoSongBytesBudget and UndoStepsBudget (small ones for tests).
    void SetBudget(size_t songBytes, size_t steps);

    // After any change of the steps or of how many of them are done.
    std::function<void()> OnChange;
    // After steps holding songs were forgotten, to hand their memory back.
    std::function<void()> OnForget;

private:
    // Forgets the oldest steps done while the steps are over budget.
    void KeepWithinBudget();
    void Changed() const;

    std::deque<std::unique_ptr<TSongCommand>> Steps;
    size_t Done = 0;
    std::set<size_t> CleanStates { 0 };
    size_t SongBytesBudget = UndoSongBytesBudget;
    size_t StepsBudget = UndoStepsBudget;
};
