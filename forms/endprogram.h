#pragma once

#include <functional>

namespace tavrin::forms {

// Ends the program at once: closes every open channel (writing out what it holds), then leaves the
// process without delivering any further event to any window (no close, no unload). Works before
// the event loop runs too. The caller returns straight after it.
void endProgram();

// Tests replace the exit with a hook; the channels are still closed first. endProgram() then
// returns, and programEnded() tells the windows that they must not act any more.
void setEndHook(std::function<void()> hook);
bool programEnded();
void resetProgramEnded();

}  // namespace tavrin::forms
