#pragma once
// A private prosody for one test: certificates from the devkit CA in a temporary folder, a
// free loopback port, its own data folder, started through devkit/xmpp/run-prosody and
// stopped on destruction. It can be stopped and started again (same port, same data) within
// a test. start() writes the app's settings "xmpp/host", "xmpp/port" and "tls/caFile".

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace qbtest {

class ProsodyFixture {
public:
    ProsodyFixture();
    ~ProsodyFixture();
    ProsodyFixture(const ProsodyFixture&) = delete;
    ProsodyFixture& operator=(const ProsodyFixture&) = delete;

    // Serve the certificate of another folder made by makeCertificates() (before start()).
    void setCertificateDir(const QString& dir);

    // First start: makes the certificates, picks a port, writes the settings. Later starts
    // (after stop()) reuse the port and the data. Waits until the port accepts connections.
    bool start(QString* error = nullptr);
    void stop();
    bool restart(QString* error = nullptr);
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString domain() const { return QStringLiteral("localhost"); }
    uint16_t port() const { return m_port; }
    QString runDir() const;
    QString certificateDir() const;
    QString caFile() const { return certificateDir() + QStringLiteral("/ca.pem"); }
    // prosody's log of this run (for failure messages).
    QString log() const;

    // Writes "xmpp/host", "xmpp/port" and "tls/caFile" (this server's CA).
    void writeSettings() const;

    // Makes a CA and a loopback server certificate in `dir` (devkit/ca/make-certs).
    static bool makeCertificates(const QString& dir, QString* error = nullptr);
    // A loopback port nobody listens on right now.
    static uint16_t freePort();

private:
    bool launch(QString* error);
    bool waitUntilListening(int timeoutMs, QString* error);

    QTemporaryDir m_dir;
    QString m_certDir;
    uint16_t m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

} // namespace qbtest
