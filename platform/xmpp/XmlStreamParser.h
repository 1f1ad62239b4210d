#pragma once
// Incremental XML parser for XMPP streams, on the libxml2 push parser with SAX2 callbacks.
// Bytes go in as they arrive, in chunks of any size; complete top-level elements (stanzas)
// come out as element trees.
//
// The restricted XML of XMPP is enforced: a document type declaration, an entity
// declaration, a processing instruction or a comment stops the parser with an error, no
// entity is ever expanded beyond the five predefined ones and character references, and
// nothing is loaded from the network.

#include "platform/xmpp/XmlElement.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

class XmlStreamParser {
public:
    enum class Mode {
        Stream,   // <stream:stream> root; every child of it is reported as it completes
        Document, // one element; reported once complete
    };

    struct Event {
        enum Kind { StreamStart, Element, StreamEnd, Error };
        Kind kind = Element;
        // StreamStart: the root element with its attributes and no children.
        // Element: the complete child of the root (or the document element).
        XmlElement element;
        QString error;
    };

    explicit XmlStreamParser(Mode mode = Mode::Stream);
    ~XmlStreamParser();
    XmlStreamParser(const XmlStreamParser&) = delete;
    XmlStreamParser& operator=(const XmlStreamParser&) = delete;

    // Parses the next bytes. Events queue up until taken; after an error nothing more is
    // parsed and no event follows the error.
    void feed(const QByteArray& bytes);
    void feed(const char* data, int length);
    // Signals the end of input (Document mode: an unfinished element becomes an error).
    void finish();
    // Starts over with a fresh document (a restarted XMPP stream).
    void reset();

    std::vector<Event> takeEvents();
    bool hasError() const;
    int depth() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace platform
