#pragma once

#include <QString>
#include <functional>

class QWidget;

// The hourglass for as long as the object lives; restore() ends it early.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
    void restore();

private:
    bool m_active = true;
};

// Runs a window command: the hourglass while it runs, always taken away, and
// one error box for a failure — the sentence, a blank line, "Подробности: "
// and the underlying text. The sentence is `sentence` when given, else the
// error's own message ("Ошибка при работе с базой данных." for the engine's
// errors). Returns true when the command ran through. Nothing escapes it.
// A quick command run by a timer asks for no hourglass (CommandCursor::Unchanged),
// so the cursor does not flicker.
enum class CommandCursor { Busy, Unchanged };
bool RunCommand(QWidget *parent, const std::function<void()> &command, const QString &sentence = {},
                const QString &caption = {}, CommandCursor cursor = CommandCursor::Busy);

// A slot for connect() that runs the command through RunCommand, the box over `parent`:
//   connect(button, &QPushButton::clicked, this, CommandSlot(this, &TdgX::bGoClick));
template <class Widget, class Class>
auto CommandSlot(Widget *parent, void (Class::*method)())
{
    return [parent, method] { RunCommand(parent, [parent, method] { (parent->*method)(); }); };
}
template <class Command>
auto CommandSlot(QWidget *parent, Command command)
{
    return [parent, command] { RunCommand(parent, command); };
}
