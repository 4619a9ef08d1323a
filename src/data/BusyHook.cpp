/*
 * Keeps one process-wide hook in a function-local static; each BusyScope calls it on entry and
 * exit when one is set.
 */
#include "data/BusyHook.h"

namespace {

BusyHook &hook()
{
    static BusyHook installed;
    return installed;
}

} // namespace

void SetBusyHook(BusyHook newHook)
{
    hook() = std::move(newHook);
}

BusyScope::BusyScope()
{
    if (hook())
        hook()(true);
}

BusyScope::~BusyScope()
{
    if (hook())
        hook()(false);
}
