#pragma once
// A cloud of up to N particles drawn with OpenGL: every particle is a small quad that the
// vertex shader moves along a path from a start point to an end point as time passes, and the
// view matrix turns with the phone's attitude, so the cloud seems to hang in the room while
// the phone moves. The geometry is built once (static buffers); each frame sets nine
// uniforms and issues one indexed draw of the first `showParticleCount` particles, so the
// shown count changes without any buffer work.
//
// Main thread; building, drawing and release need the owner's GL context current (the
// particle system makes it current itself when it is released). Owned by a camera dust
// screen. Device motion comes from platform::MotionSource, polled once per frame.

#include "camera/AccelerometerFilter.h"

#include "platform/media/GLContext.h"
#include "platform/media/MotionSource.h"

#include <QByteArray>
#include <QMatrix4x4>
#include <QVariantMap>
#include <QVector3D>
#include <QVector4D>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class SRParticleSystem {
public:
    // Option keys: shader source texts that replace the bundle's "SRParticleSystem.vsh" and
    // "SRParticleSystem.fsh".
    static constexpr const char* kOverrideVertexShaderString = "kSRParticleSystemOverrideVertexShaderString";
    static constexpr const char* kOverrideFragmentShaderString = "kSRParticleSystemOverrideFragmentShaderString";

    // The shader interface.
    static constexpr const char* kAttributePart = "part";
    static constexpr const char* kAttributeParticleID = "particleID";
    static constexpr int kVerticesPerParticle = 4;
    static constexpr int kIndicesPerParticle = 6;
    static constexpr int kVertexStride = 8;

    // Builds the program, the buffers and the motion updates with the context current. A
    // shader that does not compile or link leaves the system without a program: it then draws
    // nothing, and everything else still works. Null for a null context or a count below 0.
    static std::shared_ptr<SRParticleSystem> initWithParticleCount(int count, const QVariantMap& options,
                                                                   std::shared_ptr<platform::GLContext> context);
    ~SRParticleSystem();
    SRParticleSystem(const SRParticleSystem&) = delete;
    SRParticleSystem& operator=(const SRParticleSystem&) = delete;

    // One frame: blending, the view from the device attitude, the uniforms, one draw.
    void draw();
    // The particles start their paths again (time 0 is now).
    void restart();

    // ---- properties ------------------------------------------------------------------------
    int particleCount() const { return m_createParticleSave; }
    int showParticleCount() const { return m_mShowParticleCount; }
    // Taken only when 0 <= count <= N.
    void setShowParticleCount(int count);
    float particleRadius() const { return m_particleRadius; }
    void setParticleRadius(float radius) { m_particleRadius = radius; }
    QVector3D startPos() const { return m_startPos; }
    void setStartPos(const QVector3D& v) { m_startPos = v; }
    QVector3D endPos() const { return m_endPos; }
    void setEndPos(const QVector3D& v) { m_endPos = v; }
    // Only x reaches the shader.
    QVector3D startPosVariance() const { return m_startPosVariance; }
    void setStartPosVariance(const QVector3D& v) { m_startPosVariance = v; }
    QVector3D endPosVariance() const { return m_endPosVariance; }
    void setEndPosVariance(const QVector3D& v) { m_endPosVariance = v; }
    float secondsPerCycle() const { return m_secondsPerCycle; }
    void setSecondsPerCycle(float seconds) { m_secondsPerCycle = seconds; }
    QVector4D particleColor() const { return m_particleColor; }
    void setParticleColor(const QVector4D& rgba) { m_particleColor = rgba; }
    // The eye of the last frame; setting it also sets the eye every frame starts from.
    QVector3D eyeVertex() const { return m_eyeVertex; }
    void setEyeVertex(const QVector3D& eye);
    bool accelertionEnabled() const { return m_accelertionEnabled; }
    void setAccelertionEnabled(bool enabled) { m_accelertionEnabled = enabled; }
    QMatrix4x4 projectionMatrix() const { return m_projectionMatrix; }
    // Also overwrites modelviewProjectionMatrix.
    void setProjectionMatrix(const QMatrix4x4& matrix);
    QMatrix4x4 modelviewProjectionMatrix() const { return m_modelviewProjectionMatrix; }
    QMatrix4x4 modelViewMatrix() const { return m_modelViewMatrix; }

    bool hasProgram() const { return m_program != nullptr; }
    const LowpassFilter& userAccelerationLpf() const { return m_userAccelerationLpf; }
    platform::MotionSource* motionManager() const { return m_motionManager.get(); }

    // ---- the geometry, as uploaded ------------------------------------------------------------
    // 4 vertices of 8 bytes per particle: byte 0 the corner (0..3), bytes 1-3 zero, bytes 4-7
    // the particle's index / count as a float.
    static QByteArray vertexData(int count);
    // 6 indices per particle: b, b+1, b+2, b+1, b+3, b+2 with b = 4 x index.
    static std::vector<uint32_t> indexData(int count);
    // The view matrix (16 floats, column-major) for an attitude (rotation row by row, m11..m33)
    // and an eye: the translation by the eye with columns (m11, m21, m31), (m13, m23, m33) and
    // (-m12, -m22, -m32).
    static void viewMatrixFromAttitude(float* out, const std::array<double, 9>& rotation, const QVector3D& eye);
    // The projection every particle system starts with.
    static QMatrix4x4 defaultProjectionMatrix();

private:
    struct Private {};

public:
    SRParticleSystem(Private, int count, std::shared_ptr<platform::GLContext> context);

private:
    void build(const QVariantMap& options);
    void calculateProjectionMatrix();

    std::shared_ptr<platform::GLContext> m_context;
    std::unique_ptr<platform::GLProgram> m_program;
    std::unique_ptr<platform::GLVertexArray> m_vertexArray;
    double m_startTime = 0;

    int m_matrixU = -1, m_radiusU = -1, m_startPosU = -1, m_endPosU = -1, m_startPosVarianceU = -1,
        m_endPosVarianceU = -1, m_secondsPerCycleU = -1, m_timeU = -1, m_colorU = -1;
    int m_partAttr = -1, m_particleIDAttr = -1;

    int m_createParticleSave = 0;
    int m_mShowParticleCount = 0;

    float m_particleRadius = 0.05f;
    QVector3D m_startPos{0, 0, 0};
    QVector3D m_endPos{1, 0, 0};
    QVector3D m_startPosVariance{0, 0, 0};
    QVector3D m_endPosVariance{0.3f, 0.3f, 0.3f};
    float m_secondsPerCycle = 1.0f;
    QVector4D m_particleColor{1, 1, 1, 1};
    QVector3D m_eyeVertex{0, 1, 1};
    QVector3D m_saveEyeVertex{0, 1, 1};
    bool m_accelertionEnabled = false;
    QMatrix4x4 m_projectionMatrix;
    QMatrix4x4 m_modelviewProjectionMatrix;
    QMatrix4x4 m_modelViewMatrix;

    std::unique_ptr<platform::MotionSource> m_motionManager;
    LowpassFilter m_gravityLpf{101};
    HighpassFilter m_userAccelerationHpf{1000};
    LowpassFilter m_userAccelerationHpfLpf{10};
    LowpassFilter m_userAccelerationLpf{10};
};
