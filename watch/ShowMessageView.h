#pragma once
// The message page: the single root page while the phone passes neither a city nor a
// purifier ("ShowMessageView", awoken with "noDevice", which it does not read). It tells the
// user to add cities or purifiers on the phone, and on every activation has the page manager
// lay the pages out again should the lists have changed. It leaves the page manager's view
// type alone. Made by the page host; main thread.

#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include <QPointer>

namespace watch {

class ShowMessageView : public platform::WKInterfaceController {
public:
    ShowMessageView();

    void awakeWithContext(const QVariant& context) override;
    void willActivate() override;
    void didDeactivate() override;

    void LocalizedText();
    // Nothing to draw: the message is fixed.
    void updateView();

    platform::WKInterfaceLabel* MessageLabel() const { return m_MessageLabel; }

private:
    QPointer<platform::WKInterfaceLabel> m_MessageLabel;
};

} // namespace watch
