#pragma once
// The analytics service client as the application sees it: told the application's version,
// then started with the application's analytics key, a report policy and a channel id. The
// stand-in of this machine sends nothing anywhere: it only notes in the log that it started
// (the version, the policy and whether a channel was named; never the key). Tests install
// their own with setShared.
//
// Main thread. One service per process, made on first use.

#include <QString>

#include <memory>

namespace platform {

class AnalyticsService {
public:
    // The service of this process: the logging stand-in unless one was installed.
    static std::shared_ptr<AnalyticsService> shared();
    // Installs the service that shared() returns (null: the stand-in again).
    static void setShared(std::shared_ptr<AnalyticsService> service);

    virtual ~AnalyticsService();

    virtual void setAppVersion(const QString& version) = 0;
    // Starts the client. A null channel id names none.
    virtual void startWithAppkey(const QString& appKey, int reportPolicy, const QString& channelId) = 0;
    virtual bool isStarted() const = 0;
};

// The stand-in: it keeps what it was given and logs that it started.
class LoggingAnalyticsService final : public AnalyticsService {
public:
    void setAppVersion(const QString& version) override { m_version = version; }
    void startWithAppkey(const QString& appKey, int reportPolicy, const QString& channelId) override;
    bool isStarted() const override { return m_started; }

    const QString& appVersion() const { return m_version; }
    int reportPolicy() const { return m_reportPolicy; }

private:
    QString m_version;
    int m_reportPolicy = 0;
    bool m_started = false;
};

} // namespace platform
