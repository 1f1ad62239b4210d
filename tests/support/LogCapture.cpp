/*
 * Installs a process-wide Qt message handler that appends every message whose category name starts
 * with the prefix to a list shared by all captures, stamped with Clock::monotonicSeconds(), and
 * then hands the message on to the handler it replaced. The list, prefix, forwarding variable and
 * previous handler are file-level globals. The constructor empties the list and installs the
 * handler, and the destructor puts the previous handler back. lines() and text() read the list
 * under the mutex, also after the capture has ended.
 */
#include "tests/support/LogCapture.h"

#include "platform/foundation/Clock.h"
#include "platform/xmpp/XmppLog.h"

#include <QtGlobal>

#include <mutex>

namespace qbtest {

namespace {

// Guards g_lines only, because the handler runs on whichever thread logs.
std::mutex g_mutex;
QList<QPair<double, QString>> g_lines;
QByteArray g_prefix;
const char* g_forwardOnlyWith = nullptr;
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category).startsWith(g_prefix)) {
        std::lock_guard lock(g_mutex);
        g_lines.append({platform::Clock::monotonicSeconds(), message});
    }
    if (g_previous && (!g_forwardOnlyWith || qEnvironmentVariableIsSet(g_forwardOnlyWith)))
        g_previous(type, context, message);
}

} // namespace

LogCapture::LogCapture(const QByteArray& categoryPrefix, const char* forwardOnlyWith)
{
    {
        std::lock_guard lock(g_mutex);
        g_lines.clear();
    }
    g_prefix = categoryPrefix;
    g_forwardOnlyWith = forwardOnlyWith;
    g_previous = qInstallMessageHandler(&handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
}

QList<QPair<double, QString>> LogCapture::lines(const QStringList& parts)
{
    std::lock_guard lock(g_mutex);
    QList<QPair<double, QString>> out;
    for (const auto& line : g_lines) {
        bool all = true;
        for (const QString& part : parts)
            all = all && line.second.contains(part);
        if (all)
            out.append(line);
    }
    return out;
}

QString LogCapture::text()
{
    std::lock_guard lock(g_mutex);
    QStringList messages;
    for (const auto& line : g_lines)
        messages << line.second;
    return messages.join(QLatin1Char('\n'));
}

XmppLogCapture::XmppLogCapture(bool stanzas) : LogCapture(QByteArrayLiteral("qb.xmpp"), "QB_XMPP_TEST_LOG")
{
    if (stanzas)
        platform::XmppLog::setStanzaLoggingEnabled(true);
}

XmppLogCapture::~XmppLogCapture()
{
    platform::XmppLog::setStanzaLoggingEnabled(false);
}

} // namespace qbtest
