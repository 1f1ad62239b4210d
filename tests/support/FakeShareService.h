#pragma once
// A share service for tests: it keeps every request and leaves the share interface open until
// the test closes it (or closes it at once when asked to). install() makes it the process's
// share service.

#include "platform/services/ShareService.h"

#include <QList>

#include <memory>

namespace qbtest {

class FakeShareService final : public platform::ShareService {
public:
    static std::shared_ptr<FakeShareService> install();
    ~FakeShareService() override;

    void share(const platform::ShareRequest& request, Closed closed) override;

    // Closes the open interface (the oldest one first); false when none is open.
    bool closeSheet();
    bool isOpen() const { return !m_open.isEmpty(); }

    QList<platform::ShareRequest> requests;
    bool closeAtOnce = false;

private:
    QList<Closed> m_open;
};

} // namespace qbtest
