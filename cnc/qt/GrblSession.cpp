/*
 * Ties one serial port, one status timer and one GRBL link into a session, and hands the link's
 * host calls on to the optional callbacks the window sets. Each timer tick polls the link and then
 * runs OnPolled. Received bytes go straight into the link. A port lost by itself stops the timer
 * and closes the link with the port's reason before OnLost runs. Open closes any earlier
 * connection first, and the destructor clears every callback before it closes.
 */
#include "GrblSession.h"

TGrblSession::TGrblSession() : GrblLink(*this)
{
    GrblTimer.setInterval(PollInterval);
    // The timer is the connection's context, so ticks end when the timer goes, and a poll always
    // comes before OnPolled.
    QObject::connect(&GrblTimer, &QTimer::timeout, &GrblTimer, [this] {
        GrblLink.Poll();
        if (OnPolled)
            OnPolled();
    });
    Port.OnReceived = [this](const QByteArray& bytes) {
        GrblLink.Receive(bytes.constData(), size_t(bytes.size()));
    };
    // The timer stops first so no poll reaches a link that is being closed.
    Port.OnLost = [this](const QString& reason) {
        GrblTimer.stop();
        GrblLink.Closed("The connection to the controller was lost: " + reason.toStdString());
        if (OnLost)
            OnLost(reason);
    };
}

TGrblSession::~TGrblSession()
{
    // The link's last words must not reach the window's handlers while it goes.
    OnLine = nullptr;
    OnDropLines = nullptr;
    OnRows = nullptr;
    OnReady = nullptr;
    OnStreaming = nullptr;
    OnPolled = nullptr;
    OnLost = nullptr;
    OnSilence = nullptr;
    Close();
}

bool TGrblSession::Open(const QString& PortName, qint32 BaudRate)
{
    Close();
    if (!Port.Open(PortName, BaudRate))
        return false;
    GrblLink.Opened();
    GrblTimer.start();
    return true;
}

void TGrblSession::Close()
{
    GrblTimer.stop();
    // Either side still open closes both, and a session already closed does nothing more; Open
    // relies on this to reset before it connects.
    if (Port.IsOpen() || GrblLink.IsOpen()) {
        Port.Close();
        GrblLink.Closed();
    }
}

void TGrblSession::WriteBytes(const std::string& Bytes)
{
    // A failed write is not thrown: the port's error text is shown as a line through OnLine.
    if (!Port.Write(QByteArray(Bytes.data(), qsizetype(Bytes.size()))))
        ShowLine(Port.ErrorText().toStdString());
}

void TGrblSession::ShowLine(const std::string& Line)
{
    if (OnLine)
        OnLine(GrblText(Line));
}

void TGrblSession::DropFirstLines(int Count)
{
    if (OnDropLines)
        OnDropLines(Count);
}

void TGrblSession::ShowRows(const std::string& Text)
{
    if (OnRows)
        OnRows(QString::fromStdString(Text));
}

void TGrblSession::Ready()
{
    if (OnReady)
        OnReady();
}

void TGrblSession::StreamingChanged(bool Streaming)
{
    if (OnStreaming)
        OnStreaming(Streaming);
}

void TGrblSession::SilenceChanged(bool Silent)
{
    if (OnSilence)
        OnSilence(Silent);
}

// Bytes are decoded as UTF-8 first and control characters replaced afterwards. For example,
// "ok\r\n" shows as "ok" followed by two replacement characters, while a tab stays as it is.
QString GrblText(const std::string& Bytes)
{
    QString text = QString::fromUtf8(Bytes.data(), qsizetype(Bytes.size()));
    for (QChar& c : text)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
            c = QChar::ReplacementCharacter;
    return text;
}
