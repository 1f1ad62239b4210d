#pragma once
// The stand-in cloud of one test: the API stand-in, prosody with the same devkit CA, and the
// device simulator with the given devices (the devkit's device file when none are given); the
// settings point at them, with the XMPP password the application registers its accounts with.

#include "tests/support/ApiStubFixture.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"

#include "platform/foundation/Settings.h"

#include <QByteArray>
#include <QString>

namespace qbtest {

struct StandInCloud {
    ApiStubFixture stub;
    ProsodyFixture prosody;
    DeviceSimFixture sim;

    bool start(const QByteArray& devices, QString* error, const QString& xmppPassword = QStringLiteral("47110815"))
    {
        prosody.setCertificateDir(ApiStubFixture::certificates(QStringLiteral("certs")));
        if (!prosody.start(error)) {
            *error = QStringLiteral("prosody: ") + *error;
            return false;
        }
        if (!stub.start()) {
            *error = QStringLiteral("the API stand-in did not start");
            return false;
        }
        platform::Settings::write(QStringLiteral("xmpp/accountPassword"), xmppPassword);
        const bool started = devices.isEmpty() ? sim.start({}, error) : sim.startWithDevices(devices, error);
        if (!started)
            *error = QStringLiteral("device simulator: ") + *error;
        return started;
    }
};

} // namespace qbtest
