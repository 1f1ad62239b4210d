/*
 * Shows a Bluetooth alert and returns a Handle whose close dismisses it. A presenter installed
 * through setPresenter takes every show call. Without one, the alert goes on the top view
 * controller, or becomes a log line when no loaded view exists; closing that handle does nothing.
 */
#include "ble/BlePowerOffAlert.h"

#include "core/AppViewsManager.h"
#include "core/QNCompatibleAlert.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBleAlert, "quellbreeze.ble.alert")

namespace BlePowerOffAlert {

Handle::~Handle() = default;

namespace {

Presenter& presenter()
{
    // As a function-local static, the presenter is created on first use, and show and setPresenter
    // share that one object.
    static Presenter p;
    return p;
}

// The alert on the screen the user sees.
class ScreenAlert final : public Handle {
public:
    explicit ScreenAlert(std::shared_ptr<QNCompatibleAlert> alert) : m_alert(std::move(alert)) {}
    void close() override
    {
        if (m_alert && m_alert->isAlertViewShowing())
            m_alert->closeAlertViewAnimated(true);
        // Dropping the alert makes any later close do nothing.
        m_alert.reset();
    }
    const std::shared_ptr<QNCompatibleAlert>& alert() const { return m_alert; }

private:
    std::shared_ptr<QNCompatibleAlert> m_alert;
};

// With no screen (no window yet), the alert is a log line.
class LoggedAlert final : public Handle {
public:
    void close() override {}
};

std::shared_ptr<Handle> showOnTopScreen(const QString& title, const QString& message, const QString& cancelTitle)
{
    const auto top = AppViewsManager::sharedAppViewsManager()->topViewController();
    if (!top || !top->isViewLoaded()) {
        qCInfo(lcBleAlert).noquote() << "no screen for the alert:" << title << "/" << message;
        return std::make_shared<LoggedAlert>();
    }
    auto alert = std::make_shared<QNCompatibleAlert>(title, message, 1);
    alert->addCancelButtonTitle(cancelTitle, {});
    alert->showOnViewController(top, true);
    return std::make_shared<ScreenAlert>(alert);
}

} // namespace

std::shared_ptr<Handle> show(const QString& title, const QString& message, const QString& cancelTitle)
{
    // Once a presenter is set, its result is the whole answer; an unset one falls through to the
    // top-screen path.
    if (presenter())
        return presenter()(title, message, cancelTitle);
    return showOnTopScreen(title, message, cancelTitle);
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
