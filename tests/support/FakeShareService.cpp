/*
 * share keeps each request and either posts its closed callback to the main queue or holds it as
 * an open sheet until closeSheet runs it.
 */
#include "tests/support/FakeShareService.h"

#include "platform/foundation/DispatchQueue.h"

using namespace platform;

namespace qbtest {

std::shared_ptr<FakeShareService> FakeShareService::install()
{
    auto service = std::make_shared<FakeShareService>();
    ShareService::setShared(service);
    return service;
}

FakeShareService::~FakeShareService() = default;

void FakeShareService::share(const ShareRequest& request, Closed closed)
{
    requests.append(request);
    if (closeAtOnce) {
        if (closed)
            DispatchQueue::main()->async(std::move(closed));
        return;
    }
    m_open.append(std::move(closed));
}

bool FakeShareService::closeSheet()
{
    if (m_open.isEmpty())
        return false;
    // Sheets close in the order they opened, and the callback runs here, synchronously, unlike
    // with closeAtOnce.
    Closed closed = m_open.takeFirst();
    if (closed)
        closed();
    return true;
}

} // namespace qbtest
