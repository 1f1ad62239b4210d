#pragma once
// A recording GL context for tests that need no pixels: it "builds" programs (a uniform or
// attribute exists when its name appears in the sources), keeps the uploaded buffers, and
// records every draw with the uniforms set for it and the blend and depth state at that
// moment. Installing a FakeGLHub makes GLContext::create() hand out such contexts (or none,
// for a machine without OpenGL) until the hub goes away.

#include "platform/media/GLContext.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace qbtest {

struct FakeGLUniform {
    QByteArray name;
    QList<float> values;
};

struct FakeGLDraw {
    int indexCount = 0;
    QList<FakeGLUniform> uniforms; // set since the previous draw, in order
    bool programInUse = false;
    bool depthWrites = true;
    bool blending = false;
    platform::GLBlendFactor source = platform::GLBlendFactor::One;
    platform::GLBlendFactor destination = platform::GLBlendFactor::Zero;

    // The last value set for the uniform in this draw (empty when none was).
    QList<float> uniform(const QByteArray& name) const;
};

class FakeGLContext;

class FakeGLHub {
public:
    static std::shared_ptr<FakeGLHub> install();
    ~FakeGLHub();

    bool unavailable = false; // create() fails
    bool failBuild = false;   // programs fail to link
    QList<std::weak_ptr<FakeGLContext>> contexts;
    std::shared_ptr<FakeGLContext> lastContext() const;
};

class FakeGLContext final : public platform::GLContext, public std::enable_shared_from_this<FakeGLContext> {
public:
    FakeGLContext(bool failBuild) : m_failBuild(failBuild) {}
    ~FakeGLContext() override;

    bool makeCurrent() override;
    void doneCurrent() override;
    bool isCurrent() const override;
    QString renderer() const override { return QStringLiteral("fake"); }
    std::unique_ptr<platform::GLProgram> buildProgram(const QString& vertexSource, const QString& fragmentSource,
                                                      const QList<QByteArray>& attributes, QString* log = nullptr) override;
    std::unique_ptr<platform::GLVertexArray> createStaticVertexArray(const QByteArray& vertices,
                                                                     const QList<platform::GLVertexAttribute>& attributes,
                                                                     const std::vector<uint32_t>& indices) override;
    void setDepthMask(bool writes) override { depthWrites = writes; }
    void setBlending(bool enabled, platform::GLBlendFactor source, platform::GLBlendFactor destination) override;
    void clear(float red, float green, float blue, float alpha) override;
    bool beginFrame(const QSize& pixels, int depthBits) override;
    QImage endFrame() override;

    // ---- what happened --------------------------------------------------------------------------
    QString vertexSource;
    QString fragmentSource;
    QList<QByteArray> boundAttributes;
    int programsBuilt = 0;
    QByteArray vertices;
    QList<platform::GLVertexAttribute> attributes;
    std::vector<uint32_t> indices;
    QList<FakeGLDraw> draws;
    QList<QList<float>> clearColours;
    QList<QSize> frames;
    int lastDepthBits = -1;
    bool depthWrites = true;
    bool blending = false;
    platform::GLBlendFactor source = platform::GLBlendFactor::One;
    platform::GLBlendFactor destination = platform::GLBlendFactor::Zero;
    int liveObjects = 0;             // programs and arrays not yet released
    int releasedWhileNotCurrent = 0; // released without the context current
    bool programInUse = false;
    QList<FakeGLUniform> pendingUniforms;

private:
    bool m_failBuild = false;
    QSize m_frame;
};

} // namespace qbtest
