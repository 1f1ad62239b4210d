#pragma once
// Logging of the XMPP library through Qt logging categories:
//   "qb.xmpp"         connection events, warnings and errors;
//   "qb.xmpp.stanza"  every stanza sent ("SEND: ...") and received ("RECV: ...") at debug
//                     level, off until enabled.
// Secrets never reach the log: SASL payloads (auth, challenge, response, success) and
// passwords (registration, password fields of data forms) are replaced by "[redacted]".

#include "platform/xmpp/XmlElement.h"

#include <QLoggingCategory>

namespace platform {

Q_DECLARE_LOGGING_CATEGORY(lcXmpp)
Q_DECLARE_LOGGING_CATEGORY(lcXmppStanza)

class XmppLog {
public:
    static inline const QString kRedacted = QStringLiteral("[redacted]");

    // Turns the stanza log on or off for the whole process.
    static void setStanzaLoggingEnabled(bool enabled);
    static bool isStanzaLoggingEnabled();

    // A copy of the element with every secret replaced.
    static XmlElement redacted(const XmlElement& element);

    // Writes a stanza line when the stanza log is on. `outgoing`: SEND, otherwise RECV.
    static void logElement(bool outgoing, const XmlElement& element);
    static void logText(bool outgoing, const QString& text);
};

} // namespace platform
