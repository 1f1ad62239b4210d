#pragma once
// A page for the toolkit's tests: it writes each life-cycle call into a shared log as
// "<name>.awake(<context>)", "<name>.willActivate" and "<name>.didDeactivate", and carries a
// label with its name and a button whose tap runs whatever the test put there.

#include "platform/watchkit/WKInterfaceButton.h"
#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace qbtest {

class RecordingPage : public platform::WKInterfaceController {
    Q_OBJECT

public:
    RecordingPage(QString name, QStringList* log) : m_name(std::move(name)), m_log(log)
    {
        setTitle(m_name);
        label = contentGroup()->addObject(new platform::WKInterfaceLabel(m_name));
        button = contentGroup()->addObject(new platform::WKInterfaceButton(QStringLiteral("Go")));
        button->setAction([this] {
            if (onButton)
                onButton();
        });
    }

    void awakeWithContext(const QVariant& context) override
    {
        WKInterfaceController::awakeWithContext(context);
        ++awakeCount;
        this->context = context;
        m_log->append(m_name + QStringLiteral(".awake(") + context.toString() + QLatin1Char(')'));
        if (onAwake)
            onAwake();
    }
    void willActivate() override
    {
        WKInterfaceController::willActivate();
        m_log->append(m_name + QStringLiteral(".willActivate"));
        if (onActivate)
            onActivate();
    }
    void didDeactivate() override
    {
        WKInterfaceController::didDeactivate();
        m_log->append(m_name + QStringLiteral(".didDeactivate"));
        if (onDeactivate)
            onDeactivate();
    }

    const QString& name() const { return m_name; }

    int awakeCount = 0;
    QVariant context;
    platform::WKInterfaceLabel* label = nullptr;
    platform::WKInterfaceButton* button = nullptr;
    std::function<void()> onAwake;
    std::function<void()> onActivate;
    std::function<void()> onDeactivate;
    std::function<void()> onButton;

private:
    QString m_name;
    QStringList* m_log;
};

} // namespace qbtest
