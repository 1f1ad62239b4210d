/*
 * Implements the recording GL context and its hub. FakeGLHub::install sets a GLContext factory
 * that reaches the hub through a weak global, so creation fails with an error text once the hub is
 * gone or marked unavailable; each context made is remembered weakly in `contexts`. Programs and
 * vertex arrays hold their context weakly, raise `liveObjects` while they exist and count releases
 * made while that context isn't current. Uniform setters queue values in the context's
 * `pendingUniforms`; drawTriangles copies them with the program, blend and depth state into a
 * FakeGLDraw and empties the queue.
 */
#include "tests/support/FakeGLContext.h"

#include <QImage>

using namespace platform;

namespace qbtest {

namespace {

// The one context treated as current, process-wide; a context being destroyed clears it so it
// never dangles.
FakeGLContext* g_current = nullptr;

class FakeGLProgram final : public GLProgram {
public:
    FakeGLProgram(std::weak_ptr<FakeGLContext> context, QString sources) : m_context(std::move(context)), m_sources(std::move(sources))
    {
        // Counting happens only while the context lives; a program outliving its context changes
        // nothing.
        if (auto c = m_context.lock())
            ++c->liveObjects;
    }
    ~FakeGLProgram() override
    {
        if (auto c = m_context.lock()) {
            --c->liveObjects;
            // Counts releases done after doneCurrent or while another context was made current.
            if (!c->isCurrent())
                ++c->releasedWhileNotCurrent;
        }
    }
    void use() override
    {
        if (auto c = m_context.lock())
            c->programInUse = true;
    }
    // Attributes and uniforms share one name table, so both kinds of location come from the same
    // index space.
    int attributeLocation(const QByteArray& name) const override { return lookup(name); }
    int uniformLocation(const QByteArray& name) const override { return lookup(name); }
    void setUniformMatrix4(int location, const float* m) override
    {
        QList<float> values;
        for (int i = 0; i < 16; ++i)
            values << m[i];
        record(location, values);
    }
    void setUniform1f(int location, float value) override { record(location, {value}); }
    void setUniform4f(int location, float x, float y, float z, float w) override { record(location, {x, y, z, w}); }

private:
    // A name gets a location only if it occurs in the joined sources; its first lookup appends it,
    // so locations go 0, 1, 2 in order of first request. Example: with "uPos" and "uCol" in the
    // sources, asking uCol then uPos gives 0 then 1; asking "nope" gives -1 and adds nothing.
    int lookup(const QByteArray& name) const
    {
        if (!m_sources.contains(QString::fromLatin1(name)))
            return -1;
        int at = m_names.indexOf(name);
        if (at < 0) {
            m_names.append(name);
            at = int(m_names.size()) - 1;
        }
        return at;
    }
    void record(int location, const QList<float>& values)
    {
        auto c = m_context.lock();
        // Values for location -1, an unknown location or a vanished context are dropped.
        if (!c || location < 0 || location >= m_names.size())
            return;
        c->pendingUniforms.append({m_names[location], values});
    }

    std::weak_ptr<FakeGLContext> m_context;
    QString m_sources;
    mutable QList<QByteArray> m_names;
};

class FakeGLVertexArray final : public GLVertexArray {
public:
    explicit FakeGLVertexArray(std::weak_ptr<FakeGLContext> context) : m_context(std::move(context))
    {
        if (auto c = m_context.lock())
            ++c->liveObjects;
    }
    ~FakeGLVertexArray() override
    {
        if (auto c = m_context.lock()) {
            --c->liveObjects;
            if (!c->isCurrent())
                ++c->releasedWhileNotCurrent;
        }
    }
    void drawTriangles(int indexCount) override
    {
        auto c = m_context.lock();
        if (!c)
            return;
        // The draw copies the context state as it is now, so later setBlending or setDepthMask
        // calls don't alter recorded draws.
        FakeGLDraw draw;
        draw.indexCount = indexCount;
        draw.uniforms = c->pendingUniforms;
        draw.programInUse = c->programInUse;
        draw.depthWrites = c->depthWrites;
        draw.blending = c->blending;
        draw.source = c->source;
        draw.destination = c->destination;
        // Emptying after the copy makes the next draw's list hold only uniforms set after this
        // one.
        c->pendingUniforms.clear();
        c->draws.append(draw);
    }

private:
    std::weak_ptr<FakeGLContext> m_context;
};

std::weak_ptr<FakeGLHub> g_hub;

} // namespace

QList<float> FakeGLDraw::uniform(const QByteArray& name) const
{
    // Walking from the back returns the latest value when a uniform was set more than once before
    // the draw.
    for (auto it = uniforms.crbegin(); it != uniforms.crend(); ++it)
        if (it->name == name)
            return it->values;
    return {};
}

std::shared_ptr<FakeGLHub> FakeGLHub::install()
{
    auto hub = std::make_shared<FakeGLHub>();
    // The factory reads the hub through this weak pointer instead of owning it, so destroying the
    // hub makes creation fail rather than keeping it alive.
    g_hub = hub;
    GLContext::setFactory([](QString* error) -> std::shared_ptr<GLContext> {
        auto h = g_hub.lock();
        if (!h || h->unavailable) {
            if (error)
                *error = QStringLiteral("no OpenGL in this test");
            return nullptr;
        }
        // Each context takes failBuild at creation; changing the flag later affects only contexts
        // made afterwards.
        auto context = std::make_shared<FakeGLContext>(h->failBuild);
        h->contexts.append(context);
        return context;
    });
    return hub;
}

FakeGLHub::~FakeGLHub()
{
    // Only removes the factory; contexts already handed out keep working.
    GLContext::setFactory({});
}

std::shared_ptr<FakeGLContext> FakeGLHub::lastContext() const
{
    // Null when no context was made or the last one has been destroyed.
    return contexts.isEmpty() ? nullptr : contexts.last().lock();
}

FakeGLContext::~FakeGLContext()
{
    if (g_current == this)
        g_current = nullptr;
}

bool FakeGLContext::makeCurrent()
{
    g_current = this;
    return true;
}

void FakeGLContext::doneCurrent()
{
    if (g_current == this)
        g_current = nullptr;
}

bool FakeGLContext::isCurrent() const
{
    return g_current == this;
}

std::unique_ptr<GLProgram> FakeGLContext::buildProgram(const QString& vs, const QString& fs, const QList<QByteArray>& attrs,
                                                       QString* log)
{
    // The sources and attributes are recorded, and the build counted, even when it then fails.
    vertexSource = vs;
    fragmentSource = fs;
    boundAttributes = attrs;
    ++programsBuilt;
    // An empty stage fails the link just as failBuild does.
    if (m_failBuild || vs.isEmpty() || fs.isEmpty()) {
        if (log)
            *log = QStringLiteral("fake link failure");
        return nullptr;
    }
    // Bound attributes take the locations they were bound to.
    auto program = std::make_unique<FakeGLProgram>(weak_from_this(), vs + QLatin1Char('\n') + fs);
    // Looking up each bound attribute first gives them locations 0, 1, … in bind order, provided
    // the name occurs in the sources.
    for (const QByteArray& name : attrs)
        program->attributeLocation(name);
    return program;
}

std::unique_ptr<GLVertexArray> FakeGLContext::createStaticVertexArray(const QByteArray& v, const QList<GLVertexAttribute>& a,
                                                                      const std::vector<uint32_t>& i)
{
    // Only the latest upload is kept; each call overwrites the previous one.
    vertices = v;
    attributes = a;
    indices = i;
    return std::make_unique<FakeGLVertexArray>(weak_from_this());
}

void FakeGLContext::setBlending(bool enabled, GLBlendFactor s, GLBlendFactor d)
{
    blending = enabled;
    source = s;
    destination = d;
}

void FakeGLContext::clear(float red, float green, float blue, float alpha)
{
    clearColours.append({red, green, blue, alpha});
}

bool FakeGLContext::beginFrame(const QSize& pixels, int depthBits)
{
    // An empty size refuses the frame and records nothing.
    if (pixels.isEmpty())
        return false;
    m_frame = pixels;
    frames.append(pixels);
    lastDepthBits = depthBits;
    // Each frame starts with no program in use, so a draw before use() in that frame records
    // programInUse as false.
    programInUse = false;
    return true;
}

QImage FakeGLContext::endFrame()
{
    // The returned image is fully transparent; draws never appear in it.
    QImage image(m_frame, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace qbtest
