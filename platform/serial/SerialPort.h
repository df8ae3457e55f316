#pragma once
// A serial port for a machine controller: opened with a name and a baud rate, 8 data bits, no
// parity, one stop bit, no flow control, DTR and RTS held inactive. Received bytes arrive on the
// GUI thread through `OnReceived`; a device that goes away (a pulled cable, a controller that died)
// closes the port and says so once through `OnLost`.
#include <QSerialPort>
#include <QStringList>

#include <functional>

class TSerialPort {
public:
    TSerialPort();
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Called on the GUI thread with the bytes that arrived, and once when the device went away.
    std::function<void(const QByteArray& bytes)> OnReceived;
    std::function<void(const QString& reason)> OnLost;

    // Opens the port. On failure the port is closed again and ErrorText says why.
    bool Open(const QString& name, qint32 baudRate);
    void Close();
    bool IsOpen() const;
    // Queues the bytes for writing; false (with ErrorText) when the port is closed or refuses them.
    bool Write(const QByteArray& bytes);
    QString ErrorText() const { return Error; }
    QString PortName() const { return Port.portName(); }

    // The system's serial ports sorted by name, with the injected ones (a test's pseudo-terminal).
    static QStringList PortNames();
    // Names added to the system's list; an empty function adds none.
    static void SetExtraPortNames(std::function<QStringList()> extra);
    // The standard rates a port offers, ascending.
    static QList<qint32> StandardBaudRates();

private:
    void ReadWaiting();
    void PortError(QSerialPort::SerialPortError error);

    QSerialPort Port;
    QString Error;
    // The name as the user chose it (the port's own name drops the folder).
    QString OpenedName;
};
