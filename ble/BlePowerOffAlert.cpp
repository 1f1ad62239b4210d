#include "ble/BlePowerOffAlert.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBleAlert, "quellbreeze.ble.alert")

namespace BlePowerOffAlert {

Handle::~Handle() = default;

namespace {

Presenter& presenter()
{
    static Presenter p;
    return p;
}

// Until the screens' alert (QNCompatibleAlert on the top view controller) is part of the
// build, the alert is a log line.
class LoggedAlert final : public Handle {
public:
    void close() override { qCInfo(lcBleAlert) << "Bluetooth-off alert closed"; }
};

} // namespace

std::shared_ptr<Handle> show(const QString& title, const QString& message, const QString& cancelTitle)
{
    if (presenter())
        return presenter()(title, message, cancelTitle);
    qCInfo(lcBleAlert).noquote() << "alert:" << title << "/" << message << "/" << cancelTitle;
    return std::make_shared<LoggedAlert>();
}

void setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

bool systemShowsOwnAlert()
{
    return true;
}

} // namespace BlePowerOffAlert
