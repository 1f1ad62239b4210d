/*
 * Keeps the registered drawer list in one function-local weak pointer; drawerList locks it and
 * never extends its life.
 */
#include "screens/LeftListPageJumps.h"

namespace {
std::weak_ptr<LeftListPageJumps>& registered()
{
    static std::weak_ptr<LeftListPageJumps> list;
    return list;
}
} // namespace

std::shared_ptr<LeftListPageJumps> LeftListPageJumps::drawerList()
{
    return registered().lock();
}

void LeftListPageJumps::setDrawerList(const std::weak_ptr<LeftListPageJumps>& list)
{
    registered() = list;
}
