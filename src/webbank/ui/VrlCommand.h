#pragma once

#include <functional>

class QWidget;

// Runs a command of the internet-bank windows with the busy cursor; an
// error of the program is shown in one error box (the sentence, then
// "Подробности: " and the underlying text). Returns false after an error.
bool RunVrlCommand(QWidget *parent, const std::function<void()> &command);
