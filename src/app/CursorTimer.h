// The cursor timer: every 25 ms on a thread of its own, the pointer position goes to the
// cursor routine (when "MouseThread" is on and the routine has work to do).
#pragma once
#include "app/AppHooks.h"
#include "platform/Timers.h"
#include "platform/Window.h"

// Starts the timer unless "MouseThread" is off or the hooks have no cursor work; the timer
// id, 0 when none was started. The window and hooks must outlive the timer.
platform::TimerId StartCursorTimer(platform::Window& window, AppHooks& hooks);
// Stops the timer, waiting for a call in progress; without a timer it does nothing.
void KillCursorTimer();
