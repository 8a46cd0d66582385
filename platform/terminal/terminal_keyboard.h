#pragma once
// The local keyboard in force: the operator's terminal, read without blocking and
// decoded into PC key codes; without a terminal, the bytes piped into standard
// input; or the keyboard a test set.
#include <string_view>

#include "platform/terminal/keyboard.h"

namespace platform {

Keyboard& LocalKeyboard();
// nullptr puts the process's own keyboard back.
void SetKeyboard(Keyboard* keyboard);
// Codes typed by a watcher of the screen: the local keyboard gives them out
// after what it already holds. Beyond a small backlog they are dropped.
void PushWatcherKeys(std::string_view codes);

}  // namespace platform
