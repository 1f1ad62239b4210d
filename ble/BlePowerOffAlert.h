#pragma once
// The central manager's own "Bluetooth is off" alert: shown on top of the screens (a
// QNCompatibleAlert on the screen the user sees; a log line while there is no screen),
// replaced by a newer one, closed when the radio comes back on.

#include <QString>

#include <functional>
#include <memory>

namespace BlePowerOffAlert {

// Something shown; closing it is its presenter's business.
class Handle {
public:
    virtual ~Handle();
    virtual void close() = 0;
};

using Presenter = std::function<std::shared_ptr<Handle>(const QString& title, const QString& message,
                                                        const QString& cancelTitle)>;

// Shows the alert (title, message, one cancel button that only closes it) through the current
// presenter.
std::shared_ptr<Handle> show(const QString& title, const QString& message, const QString& cancelTitle);
// Replaces the presenter (an empty function restores the built-in one). Main thread.
void setPresenter(Presenter presenter);

// Whether the phone's system is version 11 or later, where the central shows its own alert.
bool systemShowsOwnAlert();

} // namespace BlePowerOffAlert
