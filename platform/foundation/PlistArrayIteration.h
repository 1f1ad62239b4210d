#pragma once
// Walking a libplist array in order. plist_array_get_item walks a parsed array from its start
// on every call, so indexing an array item by item costs the square of its length; the
// iterator does not. Used by the property-list and keyed-archive readers only.

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace platform::plistdetail {

// Calls `visit` with each item of `array` in order, until it returns false (which this then
// returns); true when every item was visited.
template <class Fn>
bool forEachItem(plist_t array, const Fn& visit)
{
    plist_array_iter raw = nullptr;
    plist_array_new_iter(array, &raw);
    std::unique_ptr<void, decltype(&std::free)> iter(raw, &std::free);
    if (!iter)
        return true;
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, iter.get(), &item);
        if (!item)
            return true;
        if (!visit(item))
            return false;
    }
}

} // namespace platform::plistdetail
