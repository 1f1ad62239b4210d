/*
 * Builds and draws the particle cloud. initWithParticleCount constructs through the private tag
 * and then calls build(). build() loads the shader sources from the options or the bundle, links
 * the program, caches the attribute and uniform locations, uploads static vertex and index buffers
 * for all N particles, starts motion updates and sets the start time. Each draw() turns depth
 * writes off and sets alpha blending, then rebuilds the view from the device attitude, with an
 * optional eye offset from the filtered acceleration. It then sets the uniforms and draws the
 * first showParticleCount particles.
 */
#include "camera/SRParticleSystem.h"

#include "camera/SRMatrix4.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"

#include <QFile>
#include <QLoggingCategory>

#include <cmath>
#include <cstring>

// The category every warning from this file is logged under.
Q_LOGGING_CATEGORY(lcParticles, "quellbreeze.camera.particles")

namespace {

// Returns an empty string when the resource path is null or the file does not open; build passes
// whatever comes back straight to buildProgram.
QString bundleShader(const QString& type)
{
    const QString path = platform::Paths::bundleResource(QStringLiteral("SRParticleSystem"), type);
    if (path.isNull())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Both counts start at count, so every particle is shown; the model-view-projection matrix stays
// all zero until the first draw computes it.
SRParticleSystem::SRParticleSystem(Private, int count, std::shared_ptr<platform::GLContext> context)
    : m_context(std::move(context)), m_createParticleSave(count), m_mShowParticleCount(count),
      m_projectionMatrix(defaultProjectionMatrix()), m_modelviewProjectionMatrix(QMatrix4x4(
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
{
    setEyeVertex(QVector3D(0, 1, 1));
}

// The Private tag keeps construction factory-only while still letting make_shared reach a public
// constructor. A count of 0 is accepted and yields empty buffers.
std::shared_ptr<SRParticleSystem> SRParticleSystem::initWithParticleCount(int count, const QVariantMap& options,
                                                                          std::shared_ptr<platform::GLContext> context)
{
    if (!context || count < 0)
        return nullptr;
    auto system = std::make_shared<SRParticleSystem>(Private{}, count, std::move(context));
    system->build(options);
    return system;
}

SRParticleSystem::~SRParticleSystem()
{
    // Motion updates stop before the members that hold them are destroyed.
    if (m_motionManager)
        m_motionManager->stopDeviceMotionUpdates();
    // The context is made current only when there is a GL object to free, so that the vertex array
    // and then the program are deleted in their own context.
    if (m_context && (m_program || m_vertexArray)) {
        m_context->makeCurrent();
        m_vertexArray.reset();
        m_program.reset();
    }
}

QMatrix4x4 SRParticleSystem::defaultProjectionMatrix()
{
    QMatrix4x4 m;
    // 65 degree vertical field of view, aspect 4, near plane 0.1, far plane 10.
    m.perspective(65.0f, 4.0f, 0.1f, 10.0f);
    return m;
}

QByteArray SRParticleSystem::vertexData(int count)
{
    // count x 4 vertices x 8 bytes, zero-filled so that bytes 1-3 stay zero; for example, 100
    // particles take 3200 bytes.
    QByteArray bytes(qsizetype(count) * kVerticesPerParticle * kVertexStride, '\0');
    char* out = bytes.data();
    for (int i = 0; i < count; ++i) {
        // Computed in double, then narrowed: with count 4 the ids are 0, 0.25, 0.5 and 0.75,
        // always below 1.
        const float id = float(double(i) / double(count));
        for (int k = 0; k < kVerticesPerParticle; ++k) {
            char* vertex = out + (qsizetype(i) * kVerticesPerParticle + k) * kVertexStride;
            vertex[0] = char(k);
            // memcpy writes the float into the char buffer at offset 4 without a typed store.
            std::memcpy(vertex + 4, &id, sizeof(float));
        }
    }
    return bytes;
}

std::vector<uint32_t> SRParticleSystem::indexData(int count)
{
    std::vector<uint32_t> indices;
    indices.reserve(size_t(count) * kIndicesPerParticle);
    for (int i = 0; i < count; ++i) {
        // b is the particle's first vertex: particle 2 gives 8, 9, 10, 9, 11, 10, two triangles
        // that share the edge b+1, b+2.
        const uint32_t b = uint32_t(i) * kVerticesPerParticle;
        indices.insert(indices.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
    }
    return indices;
}

void SRParticleSystem::build(const QVariantMap& options)
{
    // Shader sources: the options first, else the bundle.
    QString fragment = options.value(QString::fromLatin1(kOverrideFragmentShaderString)).toString();
    if (fragment.isEmpty())
        fragment = bundleShader(QStringLiteral("fsh"));
    QString vertex = options.value(QString::fromLatin1(kOverrideVertexShaderString)).toString();
    if (vertex.isEmpty())
        vertex = bundleShader(QStringLiteral("vsh"));

    QString log;
    // The attribute names go in the order part, particleID; the log is filled when building fails.
    m_program = m_context->buildProgram(vertex, fragment, {QByteArray(kAttributePart), QByteArray(kAttributeParticleID)}, &log);
    if (!m_program)
        qCWarning(lcParticles) << "the particle shaders do not build:" << log;

    if (m_program) {
        // The locations are looked up once here; draw passes them back every frame.
        m_partAttr = m_program->attributeLocation(kAttributePart);
        m_particleIDAttr = m_program->attributeLocation(kAttributeParticleID);
        m_matrixU = m_program->uniformLocation("modelViewProjectionMatrix");
        m_radiusU = m_program->uniformLocation("particleRadius");
        m_startPosU = m_program->uniformLocation("startPos");
        m_endPosU = m_program->uniformLocation("endPos");
        m_startPosVarianceU = m_program->uniformLocation("startPosVariance");
        m_endPosVarianceU = m_program->uniformLocation("endPosVariance");
        m_secondsPerCycleU = m_program->uniformLocation("secondsPerCycle");
        m_timeU = m_program->uniformLocation("time");
        m_colorU = m_program->uniformLocation("particleColor");
    } else {
        // Without a program the fixed locations the attributes would have been bound to.
        m_partAttr = 0;
        m_particleIDAttr = 1;
    }

    // The layouts match vertexData: part is one unnormalized byte at offset 0, so the shader sees
    // 0..3, and particleID is one float at offset 4, both with stride 8.
    platform::GLVertexAttribute part;
    part.location = m_partAttr;
    part.components = 1;
    part.type = platform::GLAttributeType::UnsignedByte;
    part.normalized = false;
    part.stride = kVertexStride;
    part.offset = 0;
    platform::GLVertexAttribute particleID;
    particleID.location = m_particleIDAttr;
    particleID.components = 1;
    particleID.type = platform::GLAttributeType::Float;
    particleID.normalized = false;
    particleID.stride = kVertexStride;
    particleID.offset = 4;
    // Sized by the created count, not the shown one, so any later shown count up to N needs no new
    // upload.
    m_vertexArray = m_context->createStaticVertexArray(vertexData(m_createParticleSave), {part, particleID},
                                                       indexData(m_createParticleSave));
    if (!m_vertexArray)
        qCWarning(lcParticles) << "the particle buffers cannot be made";

    // Motion: the attitude is polled once per frame.
    m_motionManager = platform::MotionSource::create();
    // Updates are requested every 0.01 s but are started only when the device has motion;
    // calculateProjectionMatrix copes with having no sample.
    m_motionManager->setDeviceMotionUpdateInterval(0.01);
    if (m_motionManager->isDeviceMotionAvailable())
        m_motionManager->startDeviceMotionUpdates();

    // Time 0 of the particle paths is the end of the build.
    restart();
}

void SRParticleSystem::restart()
{
    m_startTime = platform::Clock::monotonicSeconds();
}

void SRParticleSystem::setShowParticleCount(int count)
{
    // Counts outside 0..N are ignored: with N = 100, 150 leaves the shown count unchanged.
    if (count < 0 || count > m_createParticleSave)
        return;
    m_mShowParticleCount = count;
}

void SRParticleSystem::setEyeVertex(const QVector3D& eye)
{
    m_eyeVertex = eye;
    // m_saveEyeVertex is the base every frame starts from; m_eyeVertex is overwritten by the next
    // frame.
    m_saveEyeVertex = eye;
}

void SRParticleSystem::setProjectionMatrix(const QMatrix4x4& matrix)
{
    m_projectionMatrix = matrix;
    // The product holds only until the next draw recomputes it from this projection.
    m_modelviewProjectionMatrix = matrix;
}

void SRParticleSystem::viewMatrixFromAttitude(float* out, const std::array<double, 9>& r, const QVector3D& eye)
{
    // The translation fills elements 12-14 and row 3 stays 0, 0, 0, 1; only the upper 3x3 is
    // replaced below.
    SRMatrix4MakeTranslation(out, eye.x(), eye.y(), eye.z());
    const float m11 = float(r[0]), m12 = float(r[1]), m13 = float(r[2]);
    const float m21 = float(r[3]), m22 = float(r[4]), m23 = float(r[5]);
    const float m31 = float(r[6]), m32 = float(r[7]), m33 = float(r[8]);
    // With the identity attitude the three columns come out as (1,0,0), (0,0,1) and (0,-1,0).
    out[0] = m11;
    out[1] = m21;
    out[2] = m31;
    out[4] = m13;
    out[5] = m23;
    out[6] = m33;
    // 0 - m rather than -m: a zero entry stays +0.
    out[8] = 0.0f - m12;
    out[9] = 0.0f - m22;
    out[10] = 0.0f - m32;
}

void SRParticleSystem::calculateProjectionMatrix()
{
    // Starting from the saved eye each frame keeps the acceleration offsets from adding up across
    // frames.
    QVector3D eye = m_saveEyeVertex;

    // No sample yet (or no sensors): the identity attitude, so that the cloud is in view.
    const std::optional<platform::DeviceMotion> motion = m_motionManager ? m_motionManager->deviceMotion() : std::nullopt;
    const platform::DeviceMotion sample = motion.value_or(platform::DeviceMotion{});
    CMAcceleration acceleration;
    if (motion)
        acceleration = {sample.userAcceleration[0], sample.userAcceleration[1], sample.userAcceleration[2]};
    // The filter is fed every frame, with timestamp 0 when no sample came.
    m_userAccelerationLpf.addAcceleration(acceleration, motion ? sample.timestamp : 0.0);
    if (m_accelertionEnabled) {
        // The sum is taken in double and narrowed back to float.
        eye = QVector3D(float(double(eye.x()) + m_userAccelerationLpf.x()), float(double(eye.y()) + m_userAccelerationLpf.y()),
                        float(double(eye.z()) + m_userAccelerationLpf.z()));
    }
    m_eyeVertex = eye;

    float view[16];
    viewMatrixFromAttitude(view, sample.rotation, eye);
    // QMatrix4x4 stores 16 floats column-major, the same layout as view.
    std::memcpy(m_modelViewMatrix.data(), view, sizeof(view));
    float product[16];
    // projection x view, so a vertex is first viewed, then projected.
    SRMatrix4Multiply(product, m_projectionMatrix.constData(), view);
    std::memcpy(m_modelviewProjectionMatrix.data(), product, sizeof(product));
}

void SRParticleSystem::draw()
{
    // With depth writes off, the translucent quads do not hide each other. Depth writes are turned
    // back on at the end whatever they were before.
    m_context->setDepthMask(false);
    m_context->setBlending(true, platform::GLBlendFactor::SrcAlpha, platform::GLBlendFactor::OneMinusSrcAlpha);

    if (m_program)
        m_program->use();
    // Runs even without a program, so the filter and the matrices keep updating.
    calculateProjectionMatrix();

    if (m_program && m_vertexArray) {
        m_program->setUniformMatrix4(m_matrixU, m_modelviewProjectionMatrix.constData());
        m_program->setUniform1f(m_radiusU, m_particleRadius);
        m_program->setUniform4f(m_startPosU, m_startPos.x(), m_startPos.y(), m_startPos.z(), 1.0f);
        m_program->setUniform4f(m_endPosU, m_endPos.x(), m_endPos.y(), m_endPos.z(), 1.0f);
        m_program->setUniform1f(m_startPosVarianceU, m_startPosVariance.x());
        m_program->setUniform1f(m_endPosVarianceU, m_endPosVariance.x());
        m_program->setUniform1f(m_secondsPerCycleU, m_secondsPerCycle);
        // Seconds since restart(), as a float.
        m_program->setUniform1f(m_timeU, float(platform::Clock::monotonicSeconds() - m_startTime));
        m_program->setUniform4f(m_colorU, m_particleColor.x(), m_particleColor.y(), m_particleColor.z(), m_particleColor.w());
        // Six indices per shown particle: 50 shown draw 300 indices, which cover the first 50
        // particles.
        m_vertexArray->drawTriangles(m_mShowParticleCount * kIndicesPerParticle);
    }

    m_context->setDepthMask(true);
}
