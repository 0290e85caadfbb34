#pragma once

// The whole form layer: the form with its component list and surface (Form), graphic controls
// (GraphicControls), windowed controls and dialogs (WinControls), the window's timer (Timer)
// and the application with its dispatch and error box (Application).
#include "Application.h"
#include "Form.h"
#include "GraphicControls.h"
#include "Timer.h"
#include "WinControls.h"
