#pragma once

#include <functional>

// The data layer says when a long statement starts and ends; the window layer
// installs a hook that shows the busy cursor. Without a hook (command line,
// tests) nothing happens.
using BusyHook = std::function<void(bool busy)>;

// Replaces the hook; an empty one removes it.
void SetBusyHook(BusyHook hook);

// Calls the hook with true on construction and false on destruction.
class BusyScope
{
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};
