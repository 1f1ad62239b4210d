#pragma once
// The watch program's first page: it sets its title, creates the data hub (which reads the
// phone's lists at once) and, 0.2 s after it becomes active, has the page manager lay out the
// pages of the followed cities and purifiers in its place.
//
// Made by the page host under "InterfaceController" when the program starts; main thread.

#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include <QPointer>

namespace watch {

class InterfaceController : public platform::WKInterfaceController {
public:
    static constexpr double DelayActiveSeconds = 0.2;

    InterfaceController();

    void awakeWithContext(const QVariant& context) override;
    void willActivate() override;
    void didDeactivate() override;
    // Has the page manager lay out the pages.
    void delayActive();

    platform::WKInterfaceLabel* MainViewMessageLabel() const { return m_MainViewMessageLabel.data(); }

private:
    QPointer<platform::WKInterfaceLabel> m_MainViewMessageLabel;
};

} // namespace watch
