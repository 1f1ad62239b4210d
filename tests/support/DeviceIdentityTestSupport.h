#pragma once
// A followed device's identity for the tests: its device id, serial and name.

#include "DeviceModule/VXDevID.h"

#include <QString>

#include <memory>

namespace qbtest {

inline std::shared_ptr<VXDevID> identity(const QString& id, const QString& sn, const QString& name = QStringLiteral("客厅"))
{
    auto devID = std::make_shared<VXDevID>();
    devID->setDevID(id);
    devID->setDevSN(sn);
    devID->setDevName(name);
    return devID;
}

} // namespace qbtest
