// qb-devicesim refuses a device file it cannot use, naming the problem, before it connects
// anywhere.
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

// One refusal case: the device file's text and a fragment that must appear in the simulator's
// standard error.
struct Refusal {
    const char* json;
    const char* message;
};

} // namespace

TEST(DeviceSimDeviceFile, RefusesFilesItCannotUse)
{
    // File-level errors come first (bad JSON, wrong "devices" type, unknown top-level key), then
    // per-device id, serial, type, state keys, factory block, and duplicates. The last row shows
    // ids are compared regardless of letter case.
    const Refusal cases[] = {
        {"[1,2", "not JSON"},
        {"{\"devices\": {}}", "\"devices\" array"},
        {"{\"devices\": [], \"robot\": 1}", "unknown key \"robot\""},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f0\", \"serial\": \"100116050001\", \"type\": \"purifier\"}]}",
         "\"id\" must be 24 hexadecimal digits"},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f01g\", \"serial\": \"100116050001\", \"type\": \"purifier\"}]}",
         "\"id\" must be 24 hexadecimal digits"},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f013\", \"serial\": \"120116050001\", \"type\": \"purifier\"}]}",
         "\"serial\" must have 12 or 16 letters or digits and begin with 1001, 1002 or 1003"},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f013\", \"serial\": \"1201\", \"type\": \"ventilation\"}]}",
         "begin with 1201"},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f013\", \"serial\": \"100116050001\", \"type\": \"heater\"}]}",
         "\"type\" must be"},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f013\", \"serial\": \"100116050001\", \"type\": \"purifier\","
         " \"state\": {\"powerstate\": 1}}]}",
         "state: unknown key \"powerstate\""},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f013\", \"serial\": \"100116050001\", \"type\": \"purifier\","
         " \"state\": {\"localAQI\": \"35\"}}]}",
         "\"localAQI\" must be an integer"},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f013\", \"serial\": \"100116050001\", \"type\": \"purifier\","
         " \"factory\": {\"maxAirQuantity\": 300}}]}",
         "only ventilation units"},
        {"{\"devices\": [{\"id\": \"5a3f0c2e7b9d41e8a6c2f013\", \"serial\": \"100116050001\", \"type\": \"purifier\"},"
         " {\"id\": \"5A3F0C2E7B9D41E8A6C2F013\", \"serial\": \"100116050002\", \"type\": \"purifier\"}]}",
         "used twice"},
    };
    // One temporary directory for all cases; Truncate makes each case overwrite the previous
    // file's content completely.
    QTemporaryDir dir;
    for (const Refusal& c : cases) {
        const QString file = dir.filePath("devices.json");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.json);
        out.close();
        QProcess sim;
        // The refusal must come before any connection, so the host and port given are never
        // reached.
        sim.start(qbtest::DeviceSimFixture::program(), {"--devices", file, "--host", "127.0.0.1", "--port", "1"});
        // A simulator that accepted the file would keep running and fail here after ten seconds
        // instead of exiting.
        ASSERT_TRUE(sim.waitForFinished(10000)) << c.json;
        const QString err = QString::fromUtf8(sim.readAllStandardError());
        // Exit code 2 is the refusal status for every case; the message is matched as a substring,
        // so only the key phrase has to match.
        EXPECT_EQ(sim.exitCode(), 2) << c.json;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << c.json << "\n" << err.toStdString();
    }
}

TEST(DeviceSimDeviceFileIntegration, AcceptsTheDevkitFile)
{
    // The devkit's own file is accepted (the Bluetooth simulator's purifier and ventilation unit
    // among its devices); the simulator then connects (to a closed port here).
    QProcess sim;
    sim.start(qbtest::DeviceSimFixture::program(),
              {"--devices", qbtest::DeviceSimFixture::defaultDevicesFile(), "--host", "127.0.0.1", "--port", "1"});
    // Standard error is read in pieces and accumulated, because the expected line may arrive split
    // across reads.
    ASSERT_TRUE(sim.waitForStarted(5000));
    QByteArray err;
    EXPECT_TRUE(qbtest::waitUntil([&] {
        err += sim.readAllStandardError();
        return err.contains("5 devices and the robot connecting");
    }, 5000)) << err.toStdString();
    // A failed connection must not end the simulator; it is still running, so it is terminated and
    // reaped before the test ends.
    EXPECT_EQ(sim.state(), QProcess::Running);
    sim.terminate();
    sim.waitForFinished(5000);
}
