/*
 * Records every XmppCommuController listener callback as one line of text in `events`, in the
 * order the callbacks arrive, and keeps the record passed with realtime, product and factory
 * callbacks in a matching vector. Tests call subscribe() to attach it, drive the controller, then
 * compare `events` directly or query it with count, countPrefix and withPrefix. clear() empties
 * the text and all three vectors together, so each case of a table-driven test starts from
 * nothing.
 */
#pragma once
// A listener of every XmppCommuController event; records each as a line of text, in order,
// and keeps the records that came with them.

#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace qbtest {

// One object implements all these listener interfaces, so a single addDelegateInMainQueue call
// subscribes it to every event kind and all of them land in the same ordered list.
class XmppEventRecorder : public XmppConnectServerListener,
                          public XmppDisconnectServerListener,
                          public XmppLoginResultListener,
                          public XmppRegisterNewLocalUDIDListener,
                          public XmppAttentionDeviceIDArrayListener,
                          public XmppDevicePresenceListener,
                          public XmppDeviceRealtimeInfoListener,
                          public XmppDeviceProductInfoListener,
                          public XmppVentilationFactoryConfigListener {
public:
    void connectServer(int32_t result) override { events << QStringLiteral("connectServer:%1").arg(result); }
    void disconnectServer() override { events << QStringLiteral("disconnectServer"); }
    void loginResult(int32_t result) override { events << QStringLiteral("loginResult:%1").arg(result); }
    void RegisterNewLOCALXMPPUDID() override { events << QStringLiteral("RegisterNewLOCALXMPPUDID"); }
    void receiveAttentionDeviceIDArray(const QStringList& ids) override
    {
        // The ids are joined with commas in the order given, so duplicates stay visible, as in
        // "roster:a,b,a"; an empty list yields just "roster:".
        events << QStringLiteral("roster:") + ids.join(QLatin1Char(','));
    }
    void DeviceID(const QString& id, bool available) override
    {
        // Availability is written as YES or NO, giving lines such as "presence:<id>:NO" that tests
        // compare as whole strings.
        events << QStringLiteral("presence:%1:%2").arg(id, available ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
    void getDeviceRealtimeInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& id) override
    {
        // The line holds the id first and then the result code, as in "realtime:<id>:1"; the
        // record itself goes to `realtime` so a test can cast it and read its fields.
        events << QStringLiteral("realtime:%1:%2").arg(id).arg(result);
        realtime.push_back(info);
    }
    void getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& id) override
    {
        events << QStringLiteral("product:%1:%2").arg(id).arg(result);
        products.push_back(info);
    }
    void getVentilationFactoryConfigInfo(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info, int32_t result,
                                         const QString& id) override
    {
        events << QStringLiteral("factory:%1:%2").arg(id).arg(result);
        factory.push_back(info);
    }

    // Counts only lines equal to the whole text; countPrefix and withPrefix below match on the
    // start of each line instead.
    int count(const QString& event) const { return static_cast<int>(events.count(event)); }
    int countPrefix(const QString& prefix) const
    {
        int n = 0;
        for (const QString& e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList withPrefix(const QString& prefix) const
    {
        QStringList out;
        for (const QString& e : events) {
            if (e.startsWith(prefix))
                out << e;
        }
        return out;
    }
    void clear()
    {
        events.clear();
        realtime.clear();
        products.clear();
        factory.clear();
    }

    // Holds every event line since the last clear(), oldest first.
    QStringList events;
    std::vector<std::shared_ptr<DeviceRecord>> realtime;
    std::vector<std::shared_ptr<DeviceRecord>> products;
    std::vector<std::shared_ptr<VentilationFactoryConfigrationInfo>> factory;
};

// Subscribes the recorder on the main queue and waits until the subscription exists.
inline void subscribe(XmppCommuController& controller, const std::shared_ptr<XmppEventRecorder>& recorder)
{
    // The empty sync call on the module queue is the wait: it returns once the queue reaches it,
    // and the test expects the subscription to exist by then, so events raised after subscribe()
    // returns are recorded.
    controller.addDelegateInMainQueue(recorder);
    controller.moduleQueue()->sync([] {});
}

} // namespace qbtest
