/*
 * Passes an internet-bank window command unchanged to the shared RunCommand.
 */
#include "webbank/ui/VrlCommand.h"

#include "widgets/CommandRunner.h"

bool RunVrlCommand(QWidget *parent, const std::function<void()> &command)
{
    return RunCommand(parent, command);
}
