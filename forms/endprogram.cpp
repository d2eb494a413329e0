#include "forms/endprogram.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "forms/filechannels.h"

namespace tavrin::forms {

namespace {

std::function<void()>& endHook() {
    static std::function<void()> hook;
    return hook;
}

bool g_ended = false;

}  // namespace

void endProgram() {
    channels().closeAll();
    if (const auto& hook = endHook()) {
        g_ended = true;
        hook();
        return;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // No destructors, no atexit handlers, no events: the windows must not run again.
    std::_Exit(0);
}

void setEndHook(std::function<void()> hook) { endHook() = std::move(hook); }

bool programEnded() { return g_ended; }

void resetProgramEnded() { g_ended = false; }

}  // namespace tavrin::forms
