#pragma once
// One connection to a GRBL controller: the serial port, the status timer and the link
// (`TGRBLCnc`) that speaks the protocol over them. The GRBL window holds one while it is shown;
// tests and the streaming benchmark drive one without the window.
#include "GrblLink.h"
#include "SerialPort.h"

#include <QString>
#include <QTimer>

#include <functional>

class TGrblSession : private TGrblLinkHost {
public:
    // The status poll's interval.
    static constexpr int PollInterval = 250;

    TGrblSession();
    ~TGrblSession() override;
    TGrblSession(const TGrblSession&) = delete;
    TGrblSession& operator=(const TGrblSession&) = delete;

    // Opens the port and connects; false with the port's reason (the port is then closed).
    bool Open(const QString& PortName, qint32 BaudRate);
    void Close();
    bool IsOpen() const { return Port.IsOpen(); }
    QString ErrorText() const { return Port.ErrorText(); }

    TGRBLCnc& Link() { return GrblLink; }
    // The status timer; tests call its tick themselves when they want no wait.
    QTimer& Timer() { return GrblTimer; }

    // What the window shows; each may stay empty.
    std::function<void(const QString& Line)> OnLine;
    std::function<void(int Count)> OnDropLines;
    std::function<void(const QString& Text)> OnRows;
    std::function<void()> OnReady;
    std::function<void(bool Streaming)> OnStreaming;
    // After each status poll, for the labels.
    std::function<void()> OnPolled;
    // The port went away by itself (the controller was unplugged or died).
    std::function<void(const QString& Reason)> OnLost;
    // The controller fell silent while answers are owed, or is heard again.
    std::function<void(bool Silent)> OnSilence;

private:
    void WriteBytes(const std::string& Bytes) override;
    void ShowLine(const std::string& Line) override;
    void DropFirstLines(int Count) override;
    void ShowRows(const std::string& Text) override;
    void Ready() override;
    void StreamingChanged(bool Streaming) override;
    void SilenceChanged(bool Silent) override;

    TSerialPort Port;
    QTimer GrblTimer;
    TGRBLCnc GrblLink;
};

// Received bytes as text for the memo: UTF-8 where they are, the replacement character for bytes
// that are not, control characters (but tab) shown as the replacement character too.
QString GrblText(const std::string& Bytes);
