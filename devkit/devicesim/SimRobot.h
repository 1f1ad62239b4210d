#pragma once
// The server robot "admin_robot": answers "productInfoReq" (JSON form, from anyone) with the
// product information of the serial number from its device table, in the JSON form
// {"ver":2,"command":"productInfoRes","details":"<the product keys as JSON text>"}.
// A serial it does not know gets no answer.

#include "devkit/devicesim/DeviceFile.h"
#include "devkit/devicesim/SimAccount.h"

#include <QList>

#include <memory>

namespace devicesim {

class SimRobot {
public:
    SimRobot(QList<DeviceEntry> table, const QString& password, const QString& host, uint16_t port);

    void start();
    const std::shared_ptr<SimAccount>& account() const { return m_account; }
    // The reply body for a serial number, or a null string when it is not in the table.
    QString productInfoReply(const QString& sn) const;

private:
    void handle(const platform::XmppMessage& message);

    QList<DeviceEntry> m_table;
    std::shared_ptr<SimAccount> m_account;
};

} // namespace devicesim
