// The particle system without pixels: the static geometry, the matrix helpers, the view from the
// device attitude, the accelerometer filters, and what one frame asks of the GL context (one
// program, nine uniforms, one draw of count x 6 indices with the blending the layer needs), on
// a recording GL context and a fake motion source.
#include "tests/support/FakeGLContext.h"
#include "tests/support/FakeMotionSource.h"
#include "tests/support/TestSupport.h"

#include "camera/AccelerometerFilter.h"
#include "camera/SRMatrix4.h"
#include "camera/SRParticleSystem.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;
using namespace qbtest;

namespace {

// Each vertex record is 8 bytes, with the particle's id as a float at byte 4. Vertex 80076, for
// example, starts at byte 640608, so its id is read from byte 640612. memcpy copies the bytes out,
// so the read does not depend on the alignment of the array's data.
float particleIDOf(const QByteArray& vertices, int vertex)
{
    float id = 0;
    std::memcpy(&id, vertices.constData() + vertex * 8 + 4, sizeof(float));
    return id;
}

// Copies the 16 floats in storage order, so the expected lists below are written one column after
// another.
QList<float> columns(const float* m)
{
    return QList<float>(m, m + 16);
}

// The members are built in declaration order, so both fake hubs are installed before
// GLContext::create runs. The static_pointer_cast relies on that context being the recording fake.
struct ParticleWorld {
    VirtualClock clock;
    std::shared_ptr<FakeGLHub> gl = FakeGLHub::install();
    std::shared_ptr<FakeMotionHub> motion = FakeMotionHub::install();
    std::shared_ptr<GLContext> context = GLContext::create();
    std::shared_ptr<FakeGLContext> fake = std::static_pointer_cast<FakeGLContext>(context);

    // The context is made current first because building the system compiles the shaders and
    // uploads the geometry into it, as the build test checks.
    std::shared_ptr<SRParticleSystem> make(int count, const QVariantMap& options = {})
    {
        context->makeCurrent();
        return SRParticleSystem::initWithParticleCount(count, options, context);
    }
};

} // namespace

TEST(SRParticleSystemTest, GeometryHasFourVerticesAndSixIndicesPerParticle)
{
    // 20020 particles times 4 vertices times 8 bytes gives 640640 bytes, which is 80080 vertices.
    const QByteArray vertices = SRParticleSystem::vertexData(20020);
    ASSERT_EQ(vertices.size(), 640640);
    EXPECT_EQ(vertices.size() / 8, 80080);
    // The first byte of each vertex is its corner, 0..3. The id float is the particle index over
    // the count, so particle 0 reads 0 and the last particle, whose vertices start at 80076, reads
    // 20019/20020.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(uint8_t(vertices[k * 8]), k);
        EXPECT_EQ(particleIDOf(vertices, k), 0.0f);
        EXPECT_EQ(uint8_t(vertices[(80076 + k) * 8]), k);
        EXPECT_EQ(particleIDOf(vertices, 80076 + k), float(20019.0 / 20020.0));
    }

    // Six indices per particle give 120120. Particle 1 starts at vertex 4, so its two triangles
    // are 4, 5, 6 and 5, 7, 6. The last particle's list ends on 80078, and its highest index,
    // 80079, is the last vertex.
    const std::vector<uint32_t> indices = SRParticleSystem::indexData(20020);
    ASSERT_EQ(indices.size(), 120120u);
    EXPECT_EQ(std::vector<uint32_t>(indices.begin() + 6, indices.begin() + 12), (std::vector<uint32_t>{4, 5, 6, 5, 7, 6}));
    EXPECT_EQ(indices.back(), 80078u);
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 80079u);
}

TEST(SRParticleSystemTest, MatrixHelpersAreColumnMajor)
{
    float identity[16];
    SRMatrix4Identity(identity);
    EXPECT_EQ(columns(identity), (QList<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    float t[16];
    // The translation lands in entries 12..14, the fourth column.
    SRMatrix4MakeTranslation(t, 2, 3, 4);
    EXPECT_EQ(columns(t), (QList<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}));

    // A scale by 2 then the translation: the point (1, 1, 1) goes to (4, 5, 6).
    float s[16];
    SRMatrix4Identity(s);
    s[0] = s[5] = s[10] = 2;
    float product[16];
    // With t times s the scale applies first: (1, 1, 1) scales to (2, 2, 2) and then moves by (2,
    // 3, 4).
    SRMatrix4Multiply(product, t, s);
    EXPECT_EQ(columns(product), (QList<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 3, 4, 1}));
    // And the other way round the translation is scaled too.
    SRMatrix4Multiply(product, s, t);
    // The translation column comes out as (4, 6, 8), which is 2 times (2, 3, 4).
    EXPECT_EQ(columns(product), (QList<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 6, 8, 1}));

    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    float three[9];
    // The 3x3 part is the first three entries of each of the first three columns. It skips entries
    // 3, 7 and 11 and the whole fourth column, hence 0, 1, 2, 4, 5, 6, 8, 9, 10.
    SRMatrix4GetMatrix3(three, m);
    EXPECT_EQ(QList<float>(three, three + 9), (QList<float>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
}

TEST(SRParticleSystemTest, ViewMatrixTakesTheAttitudeColumnsAndTheEye)
{
    float view[16];
    SRParticleSystem::viewMatrixFromAttitude(view, {1, 0, 0, 0, 1, 0, 0, 0, 1}, QVector3D(0, 0, 0));
    // With the identity attitude, the first column is (1, 0, 0) and the second is the attitude's
    // third column, (0, 0, 1). The third is the negated second column, (0, -1, 0), and the eye at
    // the origin leaves the last column at (0, 0, 0, 1).
    EXPECT_EQ(columns(view), (QList<float>{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}));

    // Every entry lands where the layout puts it: (m11, m21, m31), (m13, m23, m33), -(m12, m22, m32).
    SRParticleSystem::viewMatrixFromAttitude(view, {11, 12, 13, 21, 22, 23, 31, 32, 33}, QVector3D(1, 2, 3));
    EXPECT_EQ(columns(view), (QList<float>{11, 21, 31, 0, 13, 23, 33, 0, -12, -22, -32, 0, 1, 2, 3, 1}));
}

TEST(SRParticleSystemTest, FiltersFollowTheTimeBetweenSamples)
{
    LowpassFilter lowpass(10);
    // RC comes out as 1/10 for the argument 10, and a timestamp of -1 marks that no sample has
    // been taken yet.
    EXPECT_DOUBLE_EQ(lowpass.RC(), 0.1);
    EXPECT_EQ(lowpass.lastTimestamp(), -1);
    // The first sample only records its timestamp and leaves the outputs at 0.
    lowpass.addAcceleration({1, 2, 3}, 5.0);
    EXPECT_EQ(lowpass.x(), 0);
    EXPECT_EQ(lowpass.y(), 0);
    EXPECT_EQ(lowpass.z(), 0);
    EXPECT_EQ(lowpass.lastTimestamp(), 5.0);
    lowpass.addAcceleration({1, 2, 3}, 5.01);
    // With a step of 0.01 s and RC 0.1, the weight is 0.01 / (0.01 + 0.1), about 0.0909. From 0,
    // the outputs move that fraction of the way towards (1, 2, 3).
    const double alpha = 0.01 / 0.11;
    EXPECT_NEAR(lowpass.x(), alpha, 1e-12);
    EXPECT_NEAR(lowpass.y(), 2 * alpha, 1e-12);
    EXPECT_NEAR(lowpass.z(), 3 * alpha, 1e-12);

    // High-pass: what changed since the last sample, weighted.
    HighpassFilter highpass(10);
    highpass.addAcceleration({1, 0, 0}, 0.0);
    EXPECT_EQ(highpass.x(), 0);
    // After a first sample that left x at 0, the second sample yields alpha times the full input
    // of 1, about 0.0909, and lastX then holds 1.
    highpass.addAcceleration({1, 0, 0}, 0.01);
    EXPECT_NEAR(highpass.x(), alpha * 1.0, 1e-12);
    EXPECT_EQ(highpass.lastX(), 1);
    // The input does not change on the third sample, so only the earlier output carries over. It
    // is scaled by alpha again, to alpha squared, about 0.00826.
    highpass.addAcceleration({1, 0, 0}, 0.02);
    EXPECT_NEAR(highpass.x(), alpha * alpha, 1e-12);

    // Adaptive: a sample close to the output is held back three times as much.
    LowpassFilter adaptive(10);
    adaptive.setAdaptive(true);
    adaptive.addAcceleration({0, 0, 0}, 0.0);
    // The step of 0.01 counts as close to the output of 0, so the weight drops to alpha / 3 and x
    // comes out near 0.000303.
    adaptive.addAcceleration({0.01, 0, 0}, 0.01);
    EXPECT_NEAR(adaptive.x(), 0.01 * alpha / 3, 1e-12);

    struct NameCase {
        AccelerometerFilter* filter;
        bool adaptive;
        const char* name;
    };
    AccelerometerFilter base;
    LowpassFilter low(1);
    HighpassFilter high(1);
    // The same low and high filters are checked with adaptive off and then on, so the name follows
    // the current adaptive flag rather than the constructor.
    for (const NameCase& c : {NameCase{&base, false, "You should not see this"}, NameCase{&low, false, "Lowpass Filter"},
                              NameCase{&low, true, "Adaptive Lowpass Filter"}, NameCase{&high, false, "Highpass Filter"},
                              NameCase{&high, true, "Adaptive Highpass Filter"}}) {
        SCOPED_TRACE(c.name);
        c.filter->setAdaptive(c.adaptive);
        EXPECT_EQ(c.filter->name(), QString::fromLatin1(c.name));
    }
}

TEST(SRParticleSystemTest, BuildingUploadsTheGeometryOnceWithTheShaderInterface)
{
    ParticleWorld w;
    auto system = w.make(20);
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->hasProgram());
    // Attributes are bound in this order, which gives part location 0 and particleID location 1,
    // as the attribute records below check.
    EXPECT_EQ(w.fake->boundAttributes, (QList<QByteArray>{"part", "particleID"}));
    EXPECT_TRUE(w.fake->vertexSource.contains(QStringLiteral("attribute float part")));
    EXPECT_EQ(w.fake->vertices, SRParticleSystem::vertexData(20));
    EXPECT_EQ(w.fake->indices, SRParticleSystem::indexData(20));
    ASSERT_EQ(w.fake->attributes.size(), 2);
    const GLVertexAttribute part = w.fake->attributes[0];
    EXPECT_EQ(part.location, 0);
    // The corner byte is read unnormalized, so the shader sees 0..3 rather than 0..1. Both
    // attributes step through the same 8-byte vertex record.
    EXPECT_EQ(part.type, GLAttributeType::UnsignedByte);
    EXPECT_FALSE(part.normalized);
    EXPECT_EQ(part.stride, 8);
    EXPECT_EQ(part.offset, 0);
    const GLVertexAttribute id = w.fake->attributes[1];
    EXPECT_EQ(id.location, 1);
    EXPECT_EQ(id.type, GLAttributeType::Float);
    EXPECT_EQ(id.stride, 8);
    EXPECT_EQ(id.offset, 4);

    // Defaults.
    EXPECT_EQ(system->showParticleCount(), 20);
    EXPECT_EQ(system->particleRadius(), 0.05f);
    EXPECT_EQ(system->endPos(), QVector3D(1, 0, 0));
    EXPECT_EQ(system->endPosVariance(), QVector3D(0.3f, 0.3f, 0.3f));
    EXPECT_EQ(system->eyeVertex(), QVector3D(0, 1, 1));
    EXPECT_EQ(system->projectionMatrix(), SRParticleSystem::defaultProjectionMatrix());
    // Building starts the motion source once and asks for a sample every 0.01 s.
    EXPECT_EQ(w.motion->starts, 1);
    EXPECT_DOUBLE_EQ(w.motion->updateInterval, 0.01);

    // The shown count takes only 0..N.
    for (int count : {-1, 21}) {
        system->setShowParticleCount(count);
        EXPECT_EQ(system->showParticleCount(), 20);
    }
    system->setShowParticleCount(0);
    EXPECT_EQ(system->showParticleCount(), 0);
}

TEST(SRParticleSystemTest, AFrameSetsNineUniformsAndDrawsTheShownParticlesOnce)
{
    ParticleWorld w;
    auto system = w.make(20020);
    system->setParticleRadius(0.002f);
    system->setStartPos(QVector3D(-0.5f, 0, 0));
    system->setEndPos(QVector3D(0.5f, 0, 0));
    // Only the x part of each variance reaches the shader, as a single float, so the 9s in y and z
    // never show up in the uniforms.
    system->setStartPosVariance(QVector3D(0.25f, 9, 9));
    system->setEndPosVariance(QVector3D(0.5f, 9, 9));
    system->setSecondsPerCycle(20);
    system->setParticleColor(QVector4D(0.05f, 0.05f, 0, 0.8f));
    system->setEyeVertex(QVector3D(0, 0, 0));
    // The time uniform is the clock time since the system was built, which is 2.5 s here.
    w.clock.advance(2.5);

    struct Case {
        int shown;
        int indices;
    };
    // Each shown particle costs six indices, and a count of 0 still records one draw, with 0
    // indices.
    for (const Case c : {Case{20020, 120120}, Case{20, 120}, Case{0, 0}}) {
        SCOPED_TRACE(c.shown);
        system->setShowParticleCount(c.shown);
        const qsizetype before = w.fake->draws.size();
        system->draw();
        ASSERT_EQ(w.fake->draws.size(), before + 1);
        const FakeGLDraw& draw = w.fake->draws.last();
        EXPECT_EQ(draw.indexCount, c.indices);
        EXPECT_TRUE(draw.programInUse);
        EXPECT_FALSE(draw.depthWrites);
        EXPECT_TRUE(draw.blending);
        EXPECT_EQ(draw.source, GLBlendFactor::SrcAlpha);
        EXPECT_EQ(draw.destination, GLBlendFactor::OneMinusSrcAlpha);
        EXPECT_EQ(draw.uniforms.size(), 9);
        EXPECT_EQ(draw.uniform("particleRadius"), (QList<float>{0.002f}));
        // Positions are sent as four components with w set to 1.
        EXPECT_EQ(draw.uniform("startPos"), (QList<float>{-0.5f, 0, 0, 1}));
        EXPECT_EQ(draw.uniform("endPos"), (QList<float>{0.5f, 0, 0, 1}));
        EXPECT_EQ(draw.uniform("startPosVariance"), (QList<float>{0.25f}));
        EXPECT_EQ(draw.uniform("endPosVariance"), (QList<float>{0.5f}));
        EXPECT_EQ(draw.uniform("secondsPerCycle"), (QList<float>{20}));
        EXPECT_EQ(draw.uniform("time"), (QList<float>{2.5f}));
        EXPECT_EQ(draw.uniform("particleColor"), (QList<float>{0.05f, 0.05f, 0, 0.8f}));
        EXPECT_EQ(draw.uniform("modelViewProjectionMatrix").size(), 16);
        // Depth writes come back on after the draw; blending stays on.
        EXPECT_TRUE(w.fake->depthWrites);
        EXPECT_TRUE(w.fake->blending);
    }

    // restart() starts the paths again.
    system->restart();
    system->draw();
    EXPECT_EQ(w.fake->draws.last().uniform("time"), (QList<float>{0}));
}

TEST(SRParticleSystemTest, WithoutAMotionSampleTheAttitudeIsTheIdentity)
{
    ParticleWorld w;
    w.motion->available = false;
    auto system = w.make(20);
    system->setEyeVertex(QVector3D(0, 0, 0));
    QMatrix4x4 projection;
    projection.perspective(60, 0.5f, 0.1f, 80);
    system->setProjectionMatrix(projection);
    // Before the first draw, the combined matrix is the projection alone.
    EXPECT_EQ(system->modelviewProjectionMatrix(), projection);
    system->draw();

    float expected[16];
    SRParticleSystem::viewMatrixFromAttitude(expected, {1, 0, 0, 0, 1, 0, 0, 0, 1}, QVector3D(0, 0, 0));
    EXPECT_EQ(columns(system->modelViewMatrix().constData()), columns(expected));
    EXPECT_TRUE(qFuzzyCompare(system->modelviewProjectionMatrix(), projection * system->modelViewMatrix()));
    EXPECT_EQ(w.fake->draws.last().uniform("modelViewProjectionMatrix"),
              columns(system->modelviewProjectionMatrix().constData()));
    // The cloud is in view: a particle straight ahead (world -y) lands inside the picture.
    const QVector4D ahead = system->modelviewProjectionMatrix() * QVector4D(0, -0.5f, 0, 1);
    EXPECT_GT(ahead.w(), 0.1f);
    EXPECT_LT(std::abs(ahead.x() / ahead.w()), 1.0f);
    EXPECT_LT(std::abs(ahead.y() / ahead.w()), 1.0f);
}

TEST(SRParticleSystemTest, TheAttitudeTurnsTheViewAndAccelerationMovesTheEyeWhenEnabled)
{
    ParticleWorld w;
    auto system = w.make(20);
    system->setEyeVertex(QVector3D(0, 0, 0));
    DeviceMotion motion;
    motion.timestamp = 10.0;
    // The rotation entries are listed row by row, the layout the view-matrix test uses.
    motion.rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1}; // a quarter turn about z
    motion.userAcceleration = {1, 0, 0};
    w.motion->sample = motion;
    system->draw();
    float expected[16];
    SRParticleSystem::viewMatrixFromAttitude(expected, motion.rotation, QVector3D(0, 0, 0));
    EXPECT_EQ(columns(system->modelViewMatrix().constData()), columns(expected));
    // The filter took its first sample: no movement yet, and none while acceleration is off.
    EXPECT_EQ(system->userAccelerationLpf().lastTimestamp(), 10.0);
    // The second sample, 0.01 s later, updates the filter, but the eye stays put while
    // acceleration is off.
    motion.timestamp = 10.01;
    w.motion->sample = motion;
    system->draw();
    EXPECT_EQ(system->eyeVertex(), QVector3D(0, 0, 0));

    // From here each frame moves the eye along x by the low-pass output of the current sample.
    system->setAccelertionEnabled(true);
    motion.timestamp = 10.02;
    w.motion->sample = motion;
    system->draw();
    const float moved = float(system->userAccelerationLpf().x());
    EXPECT_GT(moved, 0.0f);
    EXPECT_EQ(system->eyeVertex(), QVector3D(moved, 0, 0));
    // The eye ends up in the translation column of the model-view.
    EXPECT_EQ(system->modelViewMatrix().column(3), QVector4D(moved, 0, 0, 1));
    // Each frame starts from the saved eye again.
    system->draw();
    // A fourth frame with the same sample gives an eye equal to the current filter output, not the
    // sum of the two frames' moves.
    EXPECT_NEAR(system->eyeVertex().x(), float(system->userAccelerationLpf().x()), 1e-7);
}

TEST(SRParticleSystemTest, ShaderSourcesComeFromTheOptionsOrTheBundleAndAFailedBuildDrawsNothing)
{
    {
        ParticleWorld w;
        // Of the frame's uniforms, this vertex source declares only time and the fragment source
        // only particleColor.
        const QString vertex = QStringLiteral("attribute float part; attribute float particleID; uniform float time;");
        const QString fragment = QStringLiteral("uniform vec4 particleColor;");
        auto system = w.make(4, {{QString::fromLatin1(SRParticleSystem::kOverrideVertexShaderString), vertex},
                                 {QString::fromLatin1(SRParticleSystem::kOverrideFragmentShaderString), fragment}});
        EXPECT_EQ(w.fake->vertexSource, vertex);
        EXPECT_EQ(w.fake->fragmentSource, fragment);
        system->draw();
        // Uniforms the program lacks are not set.
        EXPECT_EQ(w.fake->draws.last().uniforms.size(), 2);
    }
    {
        ParticleWorld w;
        auto system = w.make(4);
        EXPECT_TRUE(w.fake->fragmentSource.contains(QStringLiteral("particleColor")));
        for (const char* name : {"modelViewProjectionMatrix", "particleRadius", "startPos", "endPos", "startPosVariance",
                                 "endPosVariance", "secondsPerCycle", "time"})
            EXPECT_TRUE(w.fake->vertexSource.contains(QString::fromLatin1(name))) << name;
    }
    {
        ParticleWorld w;
        // The failing flag is set on the hub, and a new context is then created, so the system is
        // built on a context made after the flag.
        w.gl->failBuild = true;
        w.context = GLContext::create();
        w.fake = std::static_pointer_cast<FakeGLContext>(w.context);
        auto system = w.make(4);
        ASSERT_TRUE(system);
        // The system object still exists without a program, and drawing then records nothing.
        EXPECT_FALSE(system->hasProgram());
        system->draw();
        EXPECT_TRUE(w.fake->draws.isEmpty());
        // The screen can still move the count.
        system->setShowParticleCount(2);
        EXPECT_EQ(system->showParticleCount(), 2);
    }
}

TEST(SRParticleSystemTest, ReleaseMakesTheContextCurrentFirst)
{
    ParticleWorld w;
    auto system = w.make(4);
    // Building leaves two GL objects alive in the context.
    EXPECT_EQ(w.fake->liveObjects, 2);
    // The context is released before the system is destroyed, so teardown must make it current
    // again. releasedWhileNotCurrent counts deletions made while it was not current.
    w.context->doneCurrent();
    system.reset();
    EXPECT_EQ(w.fake->liveObjects, 0);
    EXPECT_EQ(w.fake->releasedWhileNotCurrent, 0);
}
