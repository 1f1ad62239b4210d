#pragma once
// The firmware state of a device's modules as the maker's API server records it:
//   VXModuleVersionState   one module: the newest version offered, and the progress of its
//                          last upgrade (current and target version, step, state, when);
//   VXDeviceVersionState   a device's three modules ("c1", "c2", "9331" on the wire) and the
//                          two queries that fill them; VXCleanerVersionState and
//                          VXVentilationerVersionState are its purifier and ventilation forms.
//
// Queries (GET on the API server, 10 s, each with a connection tag):
//   0 "quellbreeze/upgrade?productID=<device id>"        upgrade progress
//   1 "version_query/?sn=<serial number>&latest=yes"     latest versions
// A device without the id (or serial number) a query needs sends nothing. Neither query
// reports back; callers read the records afterwards. Nothing is persisted. Main thread.

#include "platform/foundation/URLConnection.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>

class VXDevice;

class VXModuleVersionState {
public:
    float LatestVersion() const { return m_LatestVersion; }
    void setLatestVersion(float v) { m_LatestVersion = v; }
    float CurrentVersion() const { return m_CurrentVersion; }
    void setCurrentVersion(float v) { m_CurrentVersion = v; }
    float UpdateToVersion() const { return m_UpdateToVersion; }
    void setUpdateToVersion(float v) { m_UpdateToVersion = v; }
    int32_t UpdateStep() const { return m_UpdateStep; }
    void setUpdateStep(int32_t v) { m_UpdateStep = v; }
    int32_t UpdateState() const { return m_UpdateState; }
    void setUpdateState(int32_t v) { m_UpdateState = v; }
    const QDateTime& StateUpdateTime() const { return m_StateUpdateTime; }
    void setStateUpdateTime(const QDateTime& v) { m_StateUpdateTime = v; }

private:
    float m_LatestVersion = 0;
    float m_CurrentVersion = 0;
    float m_UpdateToVersion = 0;
    int32_t m_UpdateStep = 0;
    int32_t m_UpdateState = 0;
    QDateTime m_StateUpdateTime;
};

using VXModuleVersionStatePtr = std::shared_ptr<VXModuleVersionState>;

class VXDeviceVersionState : public platform::URLConnectionDelegate,
                             public std::enable_shared_from_this<VXDeviceVersionState> {
public:
    enum RequestTag : int64_t {
        TagUpdateStep = 0,
        TagLatestVersion = 1,
    };
    static constexpr double RequestTimeout = 10.0;

    ~VXDeviceVersionState() override;
    VXDeviceVersionState(const VXDeviceVersionState&) = delete;
    VXDeviceVersionState& operator=(const VXDeviceVersionState&) = delete;

    const VXModuleVersionStatePtr& C1Version() const { return m_C1Version; }
    const VXModuleVersionStatePtr& C2Version() const { return m_C2Version; }
    const VXModuleVersionStatePtr& N9331Version() const { return m_N9331Version; }
    // When an upgrade-progress reply was last applied; invalid until then.
    const QDateTime& latestUpdateTime() const { return m_latestUpdateTime; }

    void queryDeviceVersionUpdateStepFromNetworkServer();
    void queryDeviceLatestVersionFromNetworkServer();

    // The module record of a wire name ("c1", "c2", "9331", any letter case); none for others.
    VXModuleVersionStatePtr moduleNamed(const QString& module) const;
    // The replies, as the two queries apply them.
    void applyUpdateStepReply(const QJsonObject& reply);
    void applyLatestVersionReply(const QJsonObject& reply);

    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;

protected:
    // The device owns its version state; the state only refers back to it.
    explicit VXDeviceVersionState(const std::shared_ptr<VXDevice>& device);
    std::shared_ptr<VXDevice> device() const { return m_device.lock(); }

private:
    void send(const QString& url, RequestTag tag);
    QString deviceIDText() const;
    QString serialText() const;

    std::weak_ptr<VXDevice> m_device;
    VXModuleVersionStatePtr m_C1Version;
    VXModuleVersionStatePtr m_C2Version;
    VXModuleVersionStatePtr m_N9331Version;
    QDateTime m_latestUpdateTime;
};
