/*
 * Wraps libxml2's push parser with SAX2 callbacks that build XmlElement trees and queue them as
 * events. In stream mode the first element must be the stream root: it gives a StreamStart event,
 * each top-level element completed under it gives an Element event, and closing the root gives
 * StreamEnd. In document mode the first completed element is the only result. Bytes may arrive in
 * any chunking through feed, finish ends the input, and takeEvents drains the queue. The first
 * error stops the parser, and later input is ignored until reset builds a fresh context.
 */
#include "platform/xmpp/XmlStreamParser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

const QString kStreamNs = QStringLiteral("http://etherx.jabber.org/streams");
const QString kXmlNs = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// A null pointer gives a null QString, so a missing prefix or namespace reads as empty.
QString str(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// libxml2 passes attribute values as a begin/end pair of pointers, not as NUL-terminated strings.
QString strn(const xmlChar* s, const xmlChar* end)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(s), static_cast<qsizetype>(end - s));
}

// xmlInitParser runs once per process, however many parsers are made and from whichever threads.
void initLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

} // namespace

// The state the callbacks share, reached through the user-data pointer. depth counts every open
// element, while stack holds only those under the stream root (all of them in document mode).
struct XmlStreamParser::Private {
    Mode mode;
    xmlParserCtxtPtr ctxt = nullptr;
    xmlSAXHandler sax;
    std::vector<XmlElement> stack; // open elements below the stream root
    int depth = 0;                 // including the stream root
    // failed is set once by fail, and from then on every callback and feed returns early. ended is
    // set when the stream root closes or the document's element completes, and later content is
    // ignored.
    bool failed = false;
    bool ended = false;
    std::vector<Event> events;

    // The handler is filled in before create uses it. memset leaves every other callback null, and
    // XML_SAX2_MAGIC makes libxml2 call the namespace-aware startElementNs and endElementNs.
    explicit Private(Mode m) : mode(m)
    {
        initLibxml();
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &Private::onStartElement;
        sax.endElementNs = &Private::onEndElement;
        sax.characters = &Private::onCharacters;
        // CDATA and ignorable whitespace go to the same handler, so all character data builds up
        // as the element's text.
        sax.cdataBlock = &Private::onCharacters;
        sax.ignorableWhitespace = &Private::onCharacters;
        // A DTD, an entity declaration, a processing instruction or a comment fails the parse.
        sax.internalSubset = &Private::onSubset;
        sax.externalSubset = &Private::onSubset;
        sax.entityDecl = &Private::onEntityDecl;
        sax.processingInstruction = &Private::onProcessingInstruction;
        sax.comment = &Private::onComment;
        sax.serror = &Private::onError;
        create();
    }

    ~Private() { destroy(); }

    void create()
    {
        // `this` is the user data that self() casts back in each callback.
        ctxt = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!ctxt) {
            fail(QStringLiteral("cannot create the XML parser"));
            return;
        }
        // No network, no DTD loading, no entity substitution; keep the parser's built-in
        // limits on depth and text sizes (no XML_PARSE_HUGE).
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOCDATA);
        ctxt->replaceEntities = 0;
        ctxt->loadsubset = 0;
        ctxt->validate = 0;
    }

    void destroy()
    {
        if (ctxt) {
            xmlFreeParserCtxt(ctxt);
            ctxt = nullptr;
        }
    }

    // Only the first error is recorded, as a single Error event; xmlStopParser halts the rest of
    // the current chunk.
    void fail(const QString& message)
    {
        if (failed)
            return;
        failed = true;
        Event e;
        e.kind = Event::Error;
        e.error = message;
        events.push_back(std::move(e));
        if (ctxt)
            xmlStopParser(ctxt);
    }

    static Private* self(void* ctx)
    {
        // With a SAX handler of our own, libxml2 passes the user data as the context.
        return static_cast<Private*>(ctx);
    }

    static void onStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                               int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                               const xmlChar** attributes)
    {
        Private* d = self(ctx);
        if (d->failed || d->ended)
            return;
        XmlElement element(str(localname), str(uri));
        for (int i = 0; i < nbAttributes; ++i) {
            // libxml2 gives five pointers per attribute: local name, prefix, URI, value start and
            // value end.
            const xmlChar* const* a = attributes + i * 5;
            const QString attrPrefix = str(a[1]);
            const QString attrUri = str(a[2]);
            QString name = str(a[0]);
            if (!attrPrefix.isEmpty()) {
                // Only xml:lang and friends carry meaning in XMPP; other namespaced
                // attributes are dropped rather than written back without their prefix.
                if (attrUri != kXmlNs)
                    continue;
                name = QStringLiteral("xml:") + name;
            }
            QString value = strn(a[3], a[4]);
            // Without entity substitution libxml2 leaves an escaped ampersand as "&#38;"
            // in attribute values (and only there); decode it.
            if (value.contains(QLatin1Char('&')))
                value.replace(QLatin1String("&#38;"), QLatin1String("&"));
            element.setAttribute(name, value);
        }
        // depth rises before the root check, so that the matching end callback brings it back to
        // the same count.
        ++d->depth;
        // The stream root must be named "stream" in the stream namespace. It is never pushed on
        // the stack, so its children are the top-level elements.
        if (d->mode == Mode::Stream && d->depth == 1) {
            if (element.name() != QLatin1String("stream") || element.xmlns() != kStreamNs) {
                d->fail(QStringLiteral("the stream does not start with <stream:stream>"));
                return;
            }
            Event e;
            e.kind = Event::StreamStart;
            e.element = std::move(element);
            d->events.push_back(std::move(e));
            return;
        }
        d->stack.push_back(std::move(element));
    }

    static void onEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Private* d = self(ctx);
        if (d->failed || d->ended)
            return;
        --d->depth;
        if (d->mode == Mode::Stream && d->depth == 0) {
            d->ended = true;
            Event e;
            e.kind = Event::StreamEnd;
            d->events.push_back(std::move(e));
            return;
        }
        if (d->stack.empty())
            return;
        XmlElement done = std::move(d->stack.back());
        d->stack.pop_back();
        // An element that closes with nothing open above it is top-level and is queued; otherwise
        // it joins its parent. For <message><body>hi</body></message>, body is added to message,
        // and message becomes the event.
        if (d->stack.empty()) {
            Event e;
            e.kind = Event::Element;
            e.element = std::move(done);
            d->events.push_back(std::move(e));
            // In document mode everything after the first element is ignored.
            if (d->mode == Mode::Document)
                d->ended = true;
        } else {
            d->stack.back().addChild(std::move(done));
        }
    }

    static void onCharacters(void* ctx, const xmlChar* ch, int len)
    {
        Private* d = self(ctx);
        if (d->failed || d->ended || d->stack.empty())
            return; // whitespace between stanzas (keep-alives) is not content
        d->stack.back().appendText(QString::fromUtf8(reinterpret_cast<const char*>(ch), len));
    }

    static void onSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        self(ctx)->fail(QStringLiteral("document type declarations are not allowed"));
    }

    static void onEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
    {
        self(ctx)->fail(QStringLiteral("entity declarations are not allowed"));
    }

    static void onProcessingInstruction(void* ctx, const xmlChar*, const xmlChar*)
    {
        self(ctx)->fail(QStringLiteral("processing instructions are not allowed"));
    }

    static void onComment(void* ctx, const xmlChar*)
    {
        self(ctx)->fail(QStringLiteral("comments are not allowed"));
    }

    static void onError(void* ctx, xmlErrorPtr error)
    {
        // Warnings, with a level below XML_ERR_ERROR, do not fail the parse.
        if (!error || error->level < XML_ERR_ERROR)
            return; // warnings
        Private* d = self(ctx);
        QString message = error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("XML error");
        d->fail(QStringLiteral("malformed XML (line %1): %2").arg(error->line).arg(message));
    }
};

XmlStreamParser::XmlStreamParser(Mode mode) : d(std::make_unique<Private>(mode)) {}

XmlStreamParser::~XmlStreamParser() = default;

void XmlStreamParser::feed(const QByteArray& bytes)
{
    feed(bytes.constData(), static_cast<int>(bytes.size()));
}

void XmlStreamParser::feed(const char* data, int length)
{
    // Does nothing after a failure, without a context, or for an empty chunk.
    if (d->failed || !d->ctxt || length <= 0)
        return;
    int rc = xmlParseChunk(d->ctxt, data, length, 0);
    // A nonzero code is reported only when no callback has failed already, so the more specific
    // message stays.
    if (rc != 0 && !d->failed)
        d->fail(QStringLiteral("malformed XML (code %1)").arg(rc));
}

void XmlStreamParser::finish()
{
    if (d->failed || !d->ctxt)
        return;
    // The final call flushes the input. In stream mode a stream left open is no error here; in
    // document mode an input without a complete element is.
    int rc = xmlParseChunk(d->ctxt, nullptr, 0, 1);
    if (d->mode == Mode::Document && !d->ended && !d->failed)
        d->fail(rc != 0 ? QStringLiteral("malformed XML (code %1)").arg(rc) : QStringLiteral("incomplete XML"));
}

void XmlStreamParser::reset()
{
    // Drops the old context and its state and builds a new one; the mode is kept.
    d->destroy();
    d->stack.clear();
    d->depth = 0;
    d->failed = false;
    d->ended = false;
    d->events.clear();
    d->create();
}

// The swap hands over every queued event and leaves the queue empty, so each event is delivered
// once.
std::vector<XmlStreamParser::Event> XmlStreamParser::takeEvents()
{
    std::vector<Event> out;
    out.swap(d->events);
    return out;
}

bool XmlStreamParser::hasError() const
{
    return d->failed;
}

// The count includes the stream root: inside <stream:stream><message> it is 2.
int XmlStreamParser::depth() const
{
    return d->depth;
}

} // namespace platform
