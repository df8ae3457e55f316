// The serial port on a pseudo-terminal with the fake controller behind it: opening one (whose
// modem lines cannot be set), a missing or busy port, the injected port list, a device that dies.
#include "SerialPort.h"

#include "FakeGrbl.h"
#include "WaitForEvents.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(SerialPort, OpensAPseudoTerminalAndCarriesBytesBothWays)
{
    TFakeGrbl grbl;
    TSerialPort port;
    QByteArray got;
    port.OnReceived = [&](const QByteArray& bytes) { got += bytes; };
    ASSERT_TRUE(port.Open(QString::fromStdString(grbl.PortName()), 115200)) << port.ErrorText().toStdString();
    EXPECT_TRUE(port.IsOpen());
    ASSERT_TRUE(WaitFor([&] { return got.contains("Grbl 1.1h"); })) << "the greeting of the opening";
    got.clear();
    ASSERT_TRUE(port.Write("$I\n"));
    ASSERT_TRUE(WaitFor([&] { return got.contains("ok\r\n"); }));
    EXPECT_TRUE(got.contains("[VER:"));
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write("?"));
}

TEST(SerialPort, AMissingOrBusyPortIsReportedAndLeftClosed)
{
    TSerialPort port;
    EXPECT_FALSE(port.Open("/dev/rastrel-no-such-port", 115200));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.ErrorText().startsWith("/dev/rastrel-no-such-port: ")) << port.ErrorText().toStdString();

    TFakeGrbl grbl;
    TSerialPort first;
    ASSERT_TRUE(first.Open(QString::fromStdString(grbl.PortName()), 115200));
    TSerialPort second;
    EXPECT_FALSE(second.Open(QString::fromStdString(grbl.PortName()), 115200));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.ErrorText().isEmpty());
    EXPECT_TRUE(first.IsOpen());
}

TEST(SerialPort, TheInjectedNamesJoinTheSortedList)
{
    TSerialPort::SetExtraPortNames([] { return QStringList{"/dev/pts/zz", "/dev/aa"}; });
    const QStringList names = TSerialPort::PortNames();
    TSerialPort::SetExtraPortNames(nullptr);
    EXPECT_TRUE(names.contains("/dev/pts/zz"));
    EXPECT_TRUE(names.contains("/dev/aa"));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_FALSE(TSerialPort::PortNames().contains("/dev/pts/zz"));
    EXPECT_TRUE(TSerialPort::StandardBaudRates().contains(115200));
}

TEST(SerialPort, ADeviceThatDiesClosesThePortOnce)
{
    TFakeGrbl grbl;
    TSerialPort port;
    int lost = 0;
    QString reason;
    port.OnLost = [&](const QString& why) {
        ++lost;
        reason = why;
    };
    ASSERT_TRUE(port.Open(QString::fromStdString(grbl.PortName()), 115200));
    grbl.Kill();
    ASSERT_TRUE(WaitFor([&] { return lost > 0; })) << "no word of the dead device";
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(port.IsOpen());
    // In a user's words, with the port's name, not the system's "Inappropriate ioctl for device".
    EXPECT_EQ(reason.toStdString(), grbl.PortName() +
                                        " has gone away: the controller was unplugged, switched off or "
                                        "restarted its USB connection.");
}
