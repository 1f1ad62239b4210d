#pragma once
// An open-URL service for tests: it opens nothing and records the links it is given. By
// default it behaves as the desktop does (web links yes, "tel:" and the rest no); a test can
// pretend a dialer exists. Installing one makes it the process's OpenURLService for the rest
// of the test program's run (each test runs in a process of its own).

#include "platform/services/OpenURLService.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace qbtest {

class FakeOpenURLService : public platform::OpenURLService {
public:
    static std::shared_ptr<FakeOpenURLService> install();

    bool canOpenURL(const QUrl& url) const override;
    bool openURL(const QUrl& url) override;

    // Telephone links count as openable.
    bool hasDialer = false;
    // Every link openURL was asked to open, refused ones included.
    QList<QUrl> asked;
    // The links it accepted.
    QList<QUrl> opened;
};

} // namespace qbtest
