#include "SerialPort.h"

#include <QSerialPortInfo>

#include <algorithm>

#include <unistd.h>

namespace {

std::function<QStringList()>& ExtraNames()
{
    static std::function<QStringList()> extra;
    return extra;
}

} // namespace

TSerialPort::TSerialPort()
{
    QObject::connect(&Port, &QSerialPort::readyRead, &Port, [this] { ReadWaiting(); });
    QObject::connect(&Port, &QSerialPort::errorOccurred, &Port,
                     [this](QSerialPort::SerialPortError error) { PortError(error); });
}

TSerialPort::~TSerialPort()
{
    // No handler may reach a half-destroyed owner from the port's own close.
    QObject::disconnect(&Port, nullptr, &Port, nullptr);
    Port.close();
}

bool TSerialPort::Open(const QString& name, qint32 baudRate)
{
    Close();
    Error.clear();
    OpenedName = name;
    Port.setPortName(name);
    Port.setBaudRate(baudRate);
    Port.setDataBits(QSerialPort::Data8);
    Port.setParity(QSerialPort::NoParity);
    Port.setStopBits(QSerialPort::OneStop);
    Port.setFlowControl(QSerialPort::NoFlowControl);
    if (!Port.open(QIODevice::ReadWrite)) {
        Error = name + ": " + Port.errorString();
        Port.close();
        return false;
    }
    // A pseudo-terminal or an adapter without modem lines refuses these; the link works without.
    Port.setDataTerminalReady(false);
    Port.setRequestToSend(false);
    Port.clearError();
    return true;
}

void TSerialPort::Close()
{
    if (Port.isOpen())
        Port.close();
}

bool TSerialPort::IsOpen() const
{
    return Port.isOpen();
}

bool TSerialPort::Write(const QByteArray& bytes)
{
    if (!Port.isOpen()) {
        Error = QStringLiteral("The port is not open.");
        return false;
    }
    // A short write goes to the device at once when nothing waits before it: through the port's
    // buffer it would wait for the next turn of the event loop and for a write notifier switched
    // on and off again, for every line of a stream that waits on each line's answer.
    qsizetype done = 0;
    if (Port.bytesToWrite() == 0 && Port.handle() >= 0) {
        const ssize_t n = ::write(Port.handle(), bytes.constData(), size_t(bytes.size()));
        // A full device or an error: the port's own write queues the bytes or reports the failure.
        if (n > 0)
            done = qsizetype(n);
    }
    if (done == bytes.size())
        return true;
    const QByteArray rest = bytes.mid(done);
    if (Port.write(rest) != rest.size()) {
        Error = Port.errorString();
        return false;
    }
    return true;
}

QStringList TSerialPort::PortNames()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.systemLocation();
    if (ExtraNames())
        names << ExtraNames()();
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    return names;
}

void TSerialPort::SetExtraPortNames(std::function<QStringList()> extra)
{
    ExtraNames() = std::move(extra);
}

QList<qint32> TSerialPort::StandardBaudRates()
{
    QList<qint32> rates = QSerialPortInfo::standardBaudRates();
    std::sort(rates.begin(), rates.end());
    return rates;
}

void TSerialPort::ReadWaiting()
{
    const QByteArray bytes = Port.readAll();
    if (!bytes.isEmpty() && OnReceived)
        OnReceived(bytes);
}

void TSerialPort::PortError(QSerialPort::SerialPortError error)
{
    // Modem lines a pty does not have, and a timeout, leave the port usable.
    if (error == QSerialPort::NoError || error == QSerialPort::UnsupportedOperationError ||
        error == QSerialPort::TimeoutError || !Port.isOpen())
        return;
    if (error == QSerialPort::ResourceError || error == QSerialPort::PermissionError ||
        error == QSerialPort::DeviceNotFoundError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError) {
        // The system's words for a vanished device ("Inappropriate ioctl for device", "Input/output
        // error") mean nothing to a user: say what happened.
        const QString reason = OpenedName + " has gone away: the controller was unplugged, switched off "
                                            "or restarted its USB connection.";
        Port.clearError();
        // Closed once the port's own handler has returned: closing inside it frees its notifier.
        QMetaObject::invokeMethod(
            &Port,
            [this, reason] {
                if (!Port.isOpen())
                    return;
                Port.close();
                if (OnLost)
                    OnLost(reason);
            },
            Qt::QueuedConnection);
    }
}
