#pragma once
// An OpenGL (ES 2 level) drawing context that renders offscreen, into a frame of a given pixel
// size, and hands the result back as an image. The camera dust views draw their particle
// layer through it and paint the image like any other view, so the layer stacks where it
// belongs (over the camera picture, under the smoke mask and the labels), stays transparent,
// and shows up in snapshots. Only the few GL operations the particle layer needs are offered,
// so the GL code stays behind this interface (Qt OpenGL here, in-process recorders in tests).
//
// Main thread. Everything but create() needs the context to be current (makeCurrent).
// Programs and vertex arrays belong to the context that made them and are released with the
// context current.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

enum class GLBlendFactor { Zero, One, SrcAlpha, OneMinusSrcAlpha };
enum class GLAttributeType { UnsignedByte, Float };

// Where one vertex attribute lies in the vertex buffer.
struct GLVertexAttribute {
    int location = -1;
    int components = 1;
    GLAttributeType type = GLAttributeType::Float;
    bool normalized = false;
    int stride = 0;
    int offset = 0;
};

// A linked shader program.
class GLProgram {
public:
    virtual ~GLProgram() = default;
    virtual void use() = 0;
    // -1 when the program has no such attribute or uniform.
    virtual int attributeLocation(const QByteArray& name) const = 0;
    virtual int uniformLocation(const QByteArray& name) const = 0;
    // Set on the program in use; a location of -1 is ignored.
    virtual void setUniformMatrix4(int location, const float* columnMajor) = 0;
    virtual void setUniform1f(int location, float value) = 0;
    virtual void setUniform4f(int location, float x, float y, float z, float w) = 0;
};

// Static vertex and index buffers with their attribute layout (a vertex array object where
// the context has them).
class GLVertexArray {
public:
    virtual ~GLVertexArray() = default;
    // Binds the arrays, enables the attributes, draws triangles with the first `indexCount`
    // unsigned 32-bit indices, disables the attributes and unbinds.
    virtual void drawTriangles(int indexCount) = 0;
};

class GLContext {
public:
    using Factory = std::function<std::shared_ptr<GLContext>(QString* error)>;

    // A new context, or null (with the reason) when this machine cannot make one: the
    // platform has no OpenGL (the offscreen platform, a server without a display) or the
    // plugin "media" (loaded by the first call) is missing or built without Qt OpenGL. A
    // factory installed with setFactory wins.
    static std::shared_ptr<GLContext> create(QString* error = nullptr);
    // Installs the factory that create() uses (tests); an empty function restores the
    // default. Main thread.
    static void setFactory(Factory factory);

    virtual ~GLContext() = default;

    virtual bool makeCurrent() = 0;
    virtual void doneCurrent() = 0;
    virtual bool isCurrent() const = 0;
    // The renderer's name, for logs.
    virtual QString renderer() const = 0;

    // Compiles both shaders, binds the attributes to locations 0, 1, ... in the order given
    // and links. Null on failure, with the compile and link logs in `log`.
    virtual std::unique_ptr<GLProgram> buildProgram(const QString& vertexSource, const QString& fragmentSource,
                                                    const QList<QByteArray>& attributes, QString* log = nullptr) = 0;
    // Uploads the vertex bytes and the indices once (static draw). Null when the buffers
    // cannot be made.
    virtual std::unique_ptr<GLVertexArray> createStaticVertexArray(const QByteArray& vertices,
                                                                   const QList<GLVertexAttribute>& attributes,
                                                                   const std::vector<uint32_t>& indices) = 0;

    virtual void setDepthMask(bool writes) = 0;
    virtual void setBlending(bool enabled, GLBlendFactor source, GLBlendFactor destination) = 0;
    // Clears colour and depth.
    virtual void clear(float red, float green, float blue, float alpha) = 0;

    // Starts drawing into a frame of that many pixels with a depth buffer of `depthBits`;
    // false when the frame cannot be made.
    virtual bool beginFrame(const QSize& pixels, int depthBits) = 0;
    // Ends the frame: its pixels (premultiplied alpha, top row first).
    virtual QImage endFrame() = 0;
};

} // namespace platform
