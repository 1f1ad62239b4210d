#pragma once
// Collects what the process logs while it lives: the messages of the logging categories whose
// names start with a prefix (every message for an empty prefix), each with the run-loop
// clock's time (a test's virtual time) it was written at. The messages still reach the
// previous handler, always or only when an environment variable is set. One capture at a time.
// XmppLogCapture collects the XMPP categories ("qb.xmpp"), shown with QB_XMPP_TEST_LOG set, and
// switches the stanza log off when it ends.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qbtest {

class LogCapture {
public:
    // `forwardOnlyWith`: the previous handler gets the messages only while that variable is
    // set; none: always.
    explicit LogCapture(const QByteArray& categoryPrefix = QByteArray(), const char* forwardOnlyWith = nullptr);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages that contain every one of the parts, with their times.
    static QList<QPair<double, QString>> lines(const QStringList& parts);
    // Every message, a line each.
    static QString text();
};

class XmppLogCapture : public LogCapture {
public:
    // `stanzas`: the stanza log is switched on now (the clients switch it on themselves).
    explicit XmppLogCapture(bool stanzas);
    ~XmppLogCapture();
};

} // namespace qbtest
