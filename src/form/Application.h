#pragma once

#include "ProgramTitle.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

// The application object: it runs every handler the form layer dispatches, and its title
// captions the standard error box.
class TApplication
{
public:
    QString Title;
    QWidget* MainForm = nullptr;

    // Runs a handler; an exception that leaves it is shown in the standard error box and the
    // program goes on. Exceptions never cross Qt's event loop.
    void Dispatch(const std::function<void()>& handler) const;
    // The standard error box: the title as caption, a stop icon, OK, and the message with a
    // full stop added when its last character comes after ".".
    void ShowException(const std::exception& error) const;
    static QString ErrorBoxText(const QString& message);
};

// The one application object.
TApplication& Application();

// Runs action (dispatched as a handler) once a window of the application has first been exposed
// and painted: work the first screen does not need waits for it.
void AfterFirstShow(std::function<void()> action);

// Test hook for start-up measurements: with STRUMLET_SHOWN_HOOK set in the environment, writes
// "shown" and a line break to standard output once a window of the application has first been
// exposed and painted. Does nothing otherwise.
void ReportFirstShowWhenAsked();
