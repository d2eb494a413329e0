#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tavrin::forms {

// The caption of every message box of ours: the program's name. (The application display name is
// never set: Qt would append it to every window caption.)
inline constexpr const char* kMessageBoxTitle = "Tavrin";

// A message box with an OK button only and no title of its own: no icon, the title "Tavrin". Runs
// a modal loop until the user closes it. Callers stop their timers and guard their handlers first.
void showMessage(const QString& text, QWidget* parent = nullptr);

// Tests replace the box with a hook that receives the text and returns at once. An empty function
// restores the real box.
void setMessageHook(std::function<void(const QString&)> hook);

}  // namespace tavrin::forms
