/*
 * Checks a web page for a newer version of the running program and can download and open it.
 * CheckForUpdate posts GetInfo, which fetches the page through HttpGet, reads its META tags with
 * ParseWebPage and follows the page's own redirection. InfoRead then compares versions and asks
 * the caller. Download streams the file into a QSaveFile through HttpGet, and Downloaded commits
 * it and may open it. FReply, FSecure, FPageAddress, FFailure and the FDeadline timer are shared
 * by these steps, and every path ends in Finish, which clears FBusy and reports OnFinished.
 */
#include "qvWebUpdate.h"

#include "QVFormat.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Upper-cases byte by byte through unsigned char, so the length and every position stay the same
// as in the original line.
std::string Upper(std::string S)
{
    std::transform(S.begin(), S.end(), S.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return S;
}

// "name:" before anything but a port number: "file:/x", "data:..." and "https://x" have one,
// "host/page" and "host:8080/page" have none.
bool HasScheme(const std::string& Address)
{
    // A scheme starts with a letter. "host:8080/page" stops at ':' followed by '8', so it has
    // none. "file:/x" is followed by '/', and a trailing "a:" has nothing after the colon, so both
    // count.
    if (Address.empty() || !std::isalpha(static_cast<unsigned char>(Address[0])))
        return false;
    for (size_t i = 1; i < Address.size(); ++i) {
        const auto c = static_cast<unsigned char>(Address[i]);
        if (c == ':')
            return i + 1 >= Address.size() || !std::isdigit(static_cast<unsigned char>(Address[i + 1]));
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// The text from From up to the next double quote within 255 characters; none without one.
std::optional<std::string> Quoted(const std::string& Line, size_t From)
{
    // When From equals the size, find returns npos, so that case also gives none.
    if (From > Line.size())
        return std::nullopt;
    const size_t end = Line.find('"', From);
    // Text of exactly 255 characters is accepted; 256 is not.
    if (end == std::string::npos || end - From > 255)
        return std::nullopt;
    return Line.substr(From, end - From);
}

// A dotted part as an integer, 0 for no number.
int64_t PartValue(const std::string& Part)
{
    int64_t v = 0;
    const auto [p, ec] = std::from_chars(Part.data(), Part.data() + Part.size(), v);
    // Text with anything after the digits, such as "3a", is 0. So is an empty part or a value that
    // overflows int64_t.
    return ec == std::errc() && p == Part.data() + Part.size() ? v : 0;
}

// Always gives at least one part: "" gives [0] and "1.2." gives [1, 2, 0].
std::vector<int64_t> DottedParts(const std::string& Version)
{
    std::vector<int64_t> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = Version.find('.', start);
        parts.push_back(
            PartValue(Version.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// CR, LF and CRLF each end a line, so "a\r\n\nb" gives "a", "", "b". An empty piece after the last
// break is not added.
std::vector<std::string> SplitLines(const QByteArray& Bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const char c = Bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

} // namespace

void TWebProductInfo::SetURL(const std::string& Address)
{
    FURL = HasScheme(Address) ? Address : "http://" + Address;
}

bool UpdateAddressAllowed(const QUrl& Address, bool AfterHttps)
{
    // A hostless URL such as "file:/x" fails here, so only http and https with a host pass. Once
    // AfterHttps is set, http fails too.
    if (!Address.isValid() || Address.host().isEmpty())
        return false;
    // QUrl keeps the scheme in lower case.
    const QString scheme = Address.scheme();
    return scheme == "https" || (scheme == "http" && !AfterHttps);
}

TWebPageInfo ParseWebPage(const std::vector<std::string>& Lines, const TWebTagInfo& Tags)
{
    TWebPageInfo page;
    // Pairs each configured tag name with the page field it fills. Tag names compare
    // case-sensitively, and so does the "META NAME" marker; only "CONTENT=" is found in any case.
    const std::vector<std::pair<const std::string*, std::string*>> fields = {
        {&Tags.Author, &page.Author},
        {&Tags.Email, &page.Email},
        {&Tags.ClientFileName, &page.ClientFileName},
        {&Tags.Download, &page.Download},
        {&Tags.ProductName, &page.ProductName},
        {&Tags.Redirection, &page.Redirection},
        {&Tags.RunParameters, &page.RunParameters},
        {&Tags.Version, &page.Version},
    };
    for (const std::string& line : Lines) {
        const size_t meta = line.find("META NAME");
        if (meta == std::string::npos)
            continue;
        // Past "META NAME", the equals sign and the opening quote.
        const std::optional<std::string> tag = Quoted(line, meta + 11);
        if (!tag)
            continue;
        const size_t content = Upper(line).find("CONTENT=");
        if (content == std::string::npos)
            continue;
        const std::optional<std::string> value = Quoted(line, content + 9);
        if (!value)
            continue;
        // A later line with the same tag overwrites the earlier value.
        for (const auto& [name, field] : fields)
            if (*tag == *name)
                *field = *value;
    }
    return page;
}

std::optional<bool> IsNewerVersion(const std::string& Local, const std::string& Remote,
                                   TWebVersionFormat Format)
{
    switch (Format) {
    case TWebVersionFormat::vfString:
        // A plain byte comparison: "10" > "9" is false, because '1' sorts before '9'.
        return Remote > Local;
    case TWebVersionFormat::vfNumber: {
        // If either side does not parse, the result is empty, and InfoRead treats that as no
        // update.
        const std::optional<double> l = ParseUserNumber(Local), r = ParseUserNumber(Remote);
        if (!l || !r)
            return std::nullopt;
        return *r > *l;
    }
    case TWebVersionFormat::vfStandard:
    default: {
        // Missing parts count as 0. Local "1.2" against remote "1.2.1" differs at the third part
        // (0 vs 1), so the remote is newer. "1.10" beats "1.9", since 10 > 9.
        const std::vector<int64_t> l = DottedParts(Local), r = DottedParts(Remote);
        for (size_t i = 0; i < std::max(l.size(), r.size()); ++i) {
            const int64_t a = i < l.size() ? l[i] : 0, b = i < r.size() ? r[i] : 0;
            if (a != b)
                return b > a;
        }
        return false;
    }
    }
}

std::string SafeClientFileName(const std::string& Name)
{
    // Both kinds of separator: the page is written for any system.
    const size_t slash = Name.find_last_of("/\\");
    // Only the last path component is kept: "../x/setup.exe" gives "setup.exe". "dir/" gives "",
    // which Download refuses.
    std::string base = slash == std::string::npos ? Name : Name.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        return {};
    return base;
}

TWebUpdate::TWebUpdate(QObject* Parent)
    : QObject(Parent), FNet(new QNetworkAccessManager(this)), FDeadline(new QTimer(this))
{
    // One deadline covers a whole phase. Each HttpGet connects it to its own reply, and
    // CheckForUpdate and Download start it.
    FDeadline->setSingleShot(true);
    OpenFile = [](const std::string& FileName) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
    };
}

TWebUpdate::~TWebUpdate()
{
    // No event reaches a caller that is going away.
    OnFinished = nullptr;
    Abort();
}

bool TWebUpdate::CheckForUpdate()
{
    // A second call while a check runs is refused. Otherwise all results of the last check are
    // reset.
    if (FBusy)
        return false;
    FBusy = true;
    FPage = {};
    FPageAddress.clear();
    FSecure = false;
    FFailure = TWebFailure::None;
    FRefused.clear();
    if (OnBeforeGetInfo)
        OnBeforeGetInfo();
    // A page that sends a byte now and then stays under the timeout: the deadline ends it.
    FDeadline->start(PageDeadlineMs);
    // Every event comes after this returns, even a refusal of the address at once.
    const unsigned run = ++FRun;
    QTimer::singleShot(0, this, [this, run] {
        if (FBusy && run == FRun)
            GetInfo(ProductInfo.URL(), 0);
    });
    return true;
}

void TWebUpdate::Abort()
{
    // The reply is disconnected before abort, so its finished handler never calls Done. An abort
    // reports only Finish(false), not OnDownloadError.
    if (FReply) {
        QNetworkReply* reply = std::exchange(FReply, nullptr);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Discarding the unfinished QSaveFile leaves any existing file at that path untouched.
    if (FFile)
        FFile->cancelWriting();
    FFile.reset();
    if (FBusy)
        Finish(false);
}

// Records the refused address in FRefused and FFailure, so callers that ignore the result still
// leave a reason. Before any page is read FPageAddress is empty, so a relative address stays
// hostless and is refused.
std::optional<QUrl> TWebUpdate::Allowed(const std::string& Address)
{
    QUrl url(QString::fromStdString(Address));
    // An address without a scheme is one on the page's own server.
    if (url.isRelative() && !FPageAddress.empty())
        url = QUrl(QString::fromStdString(FPageAddress)).resolved(url);
    if (!UpdateAddressAllowed(url, FSecure)) {
        FFailure = TWebFailure::AddressRefused;
        FRefused = Address;
        return std::nullopt;
    }
    return url;
}

void TWebUpdate::HttpGet(const std::string& Address, bool ToFile,
                         std::function<void(std::optional<QByteArray>)> Done)
{
    const std::optional<QUrl> allowed = Allowed(Address);
    if (!allowed) {
        Done(std::nullopt);
        return;
    }
    // Once anything has come over https, FSecure stays set and every later http address, page or
    // download, is refused.
    FSecure = FSecure || allowed->scheme() == "https";
    QNetworkRequest request(*allowed);
    request.setHeader(QNetworkRequest::UserAgentHeader, "TqvWebUpdate");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Every redirection of the server passes the same check as the addresses of the page.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setTransferTimeout(TimeoutMs);
    FReply = FNet->get(request);
    // These are shared by all handlers of this reply. at follows the redirections, so relative
    // ones resolve against the latest address, and it becomes FPageAddress at the end.
    auto at = std::make_shared<QUrl>(*allowed);
    auto body = std::make_shared<QByteArray>();
    auto received = std::make_shared<int64_t>(0);
    const int64_t cap = ToFile ? MaxDownloadBytes : MaxPageBytes;
    QNetworkReply* reply = FReply;
    // Only the current reply may fail. A reply already finished, failed or aborted has FReply
    // pointing elsewhere and does nothing.
    auto fail = [this, reply, Done] {
        if (FReply != reply)
            return;
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        Done(std::nullopt);
    };
    connect(reply, &QNetworkReply::redirected, this, [=, this](const QUrl& To) {
        const std::optional<QUrl> next = Allowed(at->resolved(To).toString().toStdString());
        if (!next) {
            fail();
            return;
        }
        FSecure = FSecure || next->scheme() == "https";
        *at = *next;
        emit reply->redirectAllowed();
    });
    // Connected with the reply as context, so the connection goes when the reply is deleted.
    connect(FDeadline, &QTimer::timeout, reply, [=, this] {
        if (FReply != reply)
            return;
        FFailure = TWebFailure::TooSlow;
        fail();
    });
    // Refuses an announced length over the cap before any body is read.
    connect(reply, &QNetworkReply::metaDataChanged, this, [=, this] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap)
            fail();
    });
    connect(reply, &QNetworkReply::readyRead, this, [=, this] {
        const QByteArray chunk = reply->readAll();
        *received += chunk.size();
        // Counting the bytes also stops a server that announces no length or a false one.
        if (*received > cap) {
            fail();
            return;
        }
        if (ToFile) {
            if (!FFile || FFile->write(chunk) != chunk.size()) {
                fail();
                return;
            }
        } else {
            body->append(chunk);
        }
        if (OnDownload && ToFile)
            OnDownload(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), *received);
    });
    connect(reply, &QNetworkReply::finished, this, [=, this] {
        if (FReply != reply)
            return;
        FReply = nullptr;
        reply->deleteLater();
        // A plain network or HTTP error leaves FFailure as it was.
        if (reply->error() != QNetworkReply::NoError) {
            // Qt itself stops at a redirection to what is no web address: it is named as refused.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray target = reply->rawHeader("Location");
            if (status >= 300 && status < 400 && !target.isEmpty())
                Allowed(at->resolved(QUrl::fromEncoded(target)).toString().toStdString());
            Done(std::nullopt);
            return;
        }
        const QByteArray rest = reply->readAll();
        *received += rest.size();
        if (*received > cap) {
            Done(std::nullopt);
            return;
        }
        if (ToFile) {
            // A file must come whole: with its length announced and every byte of it received.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // A missing length fails too. If 1000 bytes are announced and 998 arrive, the file is
            // refused.
            if (!FFile || FFile->write(rest) != rest.size() || !length.isValid() ||
                length.toLongLong() != *received) {
                Done(std::nullopt);
                return;
            }
            // An empty array tells the caller the file is complete; the bytes are already in
            // FFile.
            Done(QByteArray());
            return;
        }
        body->append(rest);
        // An empty page counts as a failure, not as a page without tags.
        if (body->isEmpty()) {
            Done(std::nullopt);
            return;
        }
        FPageAddress = at->toString().toStdString();
        Done(*body);
    });
}

void TWebUpdate::GetInfo(const std::string& Address, int Hops)
{
    // Hops counts redirections named by pages, limited by the same MaxRedirects as the server's.
    // With MaxRedirects 3, the start page and three followed pages are read, and a fourth
    // redirection fails.
    HttpGet(Address, false, [this, Hops](std::optional<QByteArray> Body) {
        if (!Body) {
            Failed();
            return;
        }
        const TWebPageInfo page = ParseWebPage(SplitLines(*Body), TagInfo);
        if (!page.Redirection.empty()) {
            // A page that names another page: followed a bounded number of times.
            if (Hops >= MaxRedirects) {
                Failed();
                return;
            }
            GetInfo(page.Redirection, Hops + 1);
            return;
        }
        FPage = page;
        InfoRead();
    });
}

void TWebUpdate::InfoRead()
{
    // The page is read: the user's answers take no time of the deadline.
    FDeadline->stop();
    // Called before the fields are checked, so it may show an empty name or version.
    if (OnAfterGetInfo)
        OnAfterGetInfo();
    if (FPage.ProductName.empty() || FPage.Version.empty()) {
        Failed();
        return;
    }
    const std::optional<bool> newer =
        IsNewerVersion(ProductInfo.Version, FPage.Version, ProductInfo.VersionFormat);
    // An unreadable version counts as no update, not as a failure.
    if (!newer || !*newer) {
        if (OnNoUpdateFound)
            OnNoUpdateFound();
        Finish(false);
        return;
    }
    // Without an OnUpdateAvailable handler the download goes ahead.
    bool canUpdate = true;
    if (OnUpdateAvailable)
        OnUpdateAvailable(ProductInfo.Version, FPage.Version, canUpdate);
    if (!canUpdate) {
        Finish(false);
        return;
    }
    Download();
}

void TWebUpdate::Download()
{
    const std::string base = SafeClientFileName(FPage.ClientFileName);
    // The download address is checked before any file is touched, resolved against the page's
    // address and bound by FSecure.
    if (base.empty() || FPage.Download.empty() || !Allowed(FPage.Download)) {
        Failed();
        return;
    }
    // The user's download folder keeps the file past a restart; the temporary folder without one.
    QString folder = QString::fromStdString(TargetFolder);
    // The folder comes from TargetFolder if it exists, else the user's download folder, else the
    // temporary folder.
    if (TargetFolder.empty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    FLocalFile = QDir(folder).filePath(QString::fromStdString(base)).toStdString();
    // The handler gets FLocalFile by reference and may change where the file goes.
    if (OnGetClientFileName)
        OnGetClientFileName(FLocalFile);
    if (QFileInfo::exists(QString::fromStdString(FLocalFile))) {
        // uoOverwrite gives the default answer, and OnClientFileExists may change it.
        bool overwrite = Options & uoOverwrite;
        if (OnClientFileExists)
            OnClientFileExists(FLocalFile, overwrite);
        if (!overwrite) {
            Failed();
            return;
        }
    }
    // The old file stays until the new one is whole.
    FFile = std::make_unique<QSaveFile>(QString::fromStdString(FLocalFile));
    if (!FFile->open(QIODevice::WriteOnly)) {
        FFile.reset();
        Failed();
        return;
    }
    if (OnBeforeDownload)
        OnBeforeDownload(FLocalFile);
    FDeadline->start(DownloadDeadlineMs);
    HttpGet(FPage.Download, true, [this](std::optional<QByteArray> Body) { Downloaded(Body.has_value()); });
}

void TWebUpdate::Downloaded(bool Succeeded)
{
    FDeadline->stop();
    // A failed commit counts as a failed download.
    if (Succeeded)
        Succeeded = FFile && FFile->commit();
    else if (FFile)
        FFile->cancelWriting();
    FFile.reset();
    if (OnAfterDownload)
        OnAfterDownload(FLocalFile, Succeeded);
    // A failed download reports both OnAfterDownload with false and, through Failed,
    // OnDownloadError.
    if (!Succeeded) {
        Failed();
        return;
    }
    // The new file is opened only when the user says so, and then by the desktop's handler.
    if ((Options & uoRunUpdate) && OnConfirmRun && OnConfirmRun(FLocalFile)) {
        if (!OpenFile || !OpenFile(FLocalFile)) {
            if (OnCannotExecute)
                OnCannotExecute();
        } else if ((Options & uoTerminate) && OnTerminate) {
            OnTerminate();
        }
    }
    // Reports true once the file is committed, even if opening it failed.
    Finish(true);
}

void TWebUpdate::Failed()
{
    if (OnDownloadError)
        OnDownloadError();
    Finish(false);
}

void TWebUpdate::Finish(bool Updated)
{
    FDeadline->stop();
    // FBusy is cleared before OnFinished, so the handler may start a new check.
    FBusy = false;
    if (OnFinished)
        OnFinished(Updated);
}
