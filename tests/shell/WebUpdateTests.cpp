// The web update: the page's META lines, the version rules, file names and addresses, and whole
// checks against small HTTP and HTTPS servers of the test's own on the loopback interface.
#include "EnglishTexts.h"
#include "QVLanguage.h"
#include "ShellMessages.h"
#include "TempFolder.h"
#include "UnitAbout.h"
#include "UnitWebUpdate.h"
#include "qvWebUpdate.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- the page and the rules

TEST(WebPage, MetaLinesGiveTheTagsByTheirExactNames)
{
    const std::vector<std::string> lines = {
        R"(<META NAME="qvProduct" CONTENT="Rastrel">)",
        R"(<meta name="qvVersion" content="9.9">)",   // lower-case META NAME: not seen
        R"(<META NAME="qvVersion" content="2.1.0">)", // CONTENT in any case
        R"(<META NAME="qvDownload">)",                // no CONTENT: ignored
        R"(<META NAME="qvClientSideName" CONTENT="old.bin">)",
        R"(<META NAME="qvClientSideName" CONTENT="setup.bin">)", // a later line wins
        R"(<META NAME="qvUnknown" CONTENT="x">)",
    };
    const TWebPageInfo page = ParseWebPage(lines, TWebTagInfo{});
    EXPECT_EQ(page.ProductName, "Rastrel");
    EXPECT_EQ(page.Version, "2.1.0");
    EXPECT_EQ(page.Download, "");
    EXPECT_EQ(page.ClientFileName, "setup.bin");
}

struct TVersionCase {
    const char* Local;
    const char* Remote;
    TWebVersionFormat Format;
    std::optional<bool> Newer;
};

TEST(WebPage, VersionRules)
{
    using F = TWebVersionFormat;
    const std::vector<TVersionCase> cases = {
        {"1.2.3", "1.2.4", F::vfStandard, true},    {"1.10", "1.9", F::vfStandard, false},
        {"2", "2.0.1", F::vfStandard, true},        // a missing part counts as 0
        {"1.2.1", "1.2", F::vfStandard, false},     // never offers an older version
        {"3.6.1.0", "3.6.1", F::vfStandard, false}, // the same version written shorter
        {"1.2", "1.2.5", F::vfStandard, true},      {"1.0", "1.0", F::vfStandard, false},
        {"1.10", "1.9", F::vfString, true},         {"1.5", "1.25", F::vfNumber, false},
        {"1.5", "abc", F::vfNumber, std::nullopt},
    };
    for (const TVersionCase& c : cases) {
        SCOPED_TRACE(std::string(c.Local) + " / " + c.Remote);
        EXPECT_EQ(IsNewerVersion(c.Local, c.Remote, c.Format), c.Newer);
    }
}

TEST(WebPage, ClientFileNamesLoseEveryFolder)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"setup.bin", "setup.bin"},
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"C:\\x\\setup.exe", "setup.exe"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"dir/", ""},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(SafeClientFileName(name), safe) << name;
}

TEST(WebPage, AddressesGetAScheme)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"example.org/u.html", "http://example.org/u.html"},
        {"example.org:8080/u.html", "http://example.org:8080/u.html"},
        {"HTTP://example.org/u.html", "HTTP://example.org/u.html"},
        {"https://example.org/u.html", "https://example.org/u.html"},
        // Kept as they are, so that the check refuses them rather than reading "http://file:...".
        {"file:///etc/hostname", "file:///etc/hostname"},
        {"data:text/html,x", "data:text/html,x"},
    };
    for (const auto& [given, kept] : cases) {
        TWebProductInfo info;
        info.SetURL(given);
        EXPECT_EQ(info.URL(), kept);
    }
}

TEST(WebPage, OnlyWebAddressesNoLessSafeThanTheOnesBefore)
{
    struct TCase {
        const char* Address;
        bool AfterHttps;
        bool Allowed;
    };
    const std::vector<TCase> cases = {
        {"https://example.org/u.html", false, true},
        {"https://example.org/u.html", true, true},
        {"HTTPS://example.org/u.html", true, true},
        {"http://example.org/u.html", false, true}, // after an http page, or as the page itself
        {"http://example.org/u.html", true, false}, // never back down to http
        {"file:///etc/hostname", false, false},
        {"file://localhost/etc/hostname", false, false},
        {"data:application/octet-stream,abc", false, false},
        {"ftp://example.org/setup.bin", false, false},
        {"javascript:alert(1)", false, false},
        {"https:///no-host", false, false},
        {"/setup.bin", false, false}, // relative: taken from its page before it is checked
        {"", false, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(UpdateAddressAllowed(QUrl(c.Address), c.AfterHttps), c.Allowed)
            << c.Address << (c.AfterHttps ? " after https" : "");
}

// ---- whole checks against a local server

// A certificate of its own for 127.0.0.1 (valid 2020-2120), trusted while a test runs.
constexpr const char* TestCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBXDCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMjAwMTAxMDAwMDAwWhgPMjEyMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABIry7aCqOgYX9HuC
SzA8YVfHT4hh73gQjl0goX5Cgud74zrNW/PKrrm2ARn08kCLvLzsHmvn6h/3EQyH
d2GVSJqjQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV
HQ4EFgQUoHoS0kFaphTP6QSga7hYY/8i6w0wCgYIKoZIzj0EAwIDSAAwRQIhAIMu
n/8VRR9/cUg96b3gCRfjNRqqKI1rBPzfVn4RYovhAiAO1RgalYG6caZr0wWGqIdz
fpcm0DJLGqz++57RtuAbng==
-----END CERTIFICATE-----
)";
constexpr const char* TestKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQga723VP9x8xfxefd4
pXZ//g30SwnyP9cUIH+eDlJYUKChRANCAASK8u2gqjoGF/R7gkswPGFXx0+IYe94
EI5dIKF+QoLne+M6zVvzyq65tgEZ9PJAi7y87B5r5+of9xEMh3dhlUia
-----END PRIVATE KEY-----
)";

class TTrustTestCertificate {
public:
    TTrustTestCertificate()
    {
        QSslConfiguration trusting = Saved;
        trusting.addCaCertificates(QSslCertificate::fromData(TestCertificate));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TTrustTestCertificate() { QSslConfiguration::setDefaultConfiguration(Saved); }
    TTrustTestCertificate(const TTrustTestCertificate&) = delete;
    TTrustTestCertificate& operator=(const TTrustTestCertificate&) = delete;

private:
    QSslConfiguration Saved = QSslConfiguration::defaultConfiguration();
};

// Answers each request by its path with the bytes the test gives; a path without an answer is
// never answered. Over TLS with the test's certificate when Tls is set.
class TLocalServer : public QObject {
public:
    explicit TLocalServer(bool Tls = false) : Tls(Tls)
    {
        if (Tls) {
            auto* tls = new QSslServer(this);
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(QSslCertificate(QByteArray(TestCertificate)));
            config.setPrivateKey(QSslKey(QByteArray(TestKey), QSsl::Ec));
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->setSslConfiguration(config);
            Server = tls;
        } else {
            Server = new QTcpServer(this);
        }
        EXPECT_TRUE(Server->listen(QHostAddress::LocalHost));
        // Over TLS a connection is pending once its handshake is done.
        connect(Server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = Server->nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Request(s); });
        });
    }
    std::string Url(const std::string& Path) const
    {
        return (Tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(Server->serverPort()) +
               Path;
    }
    // A whole response with its length.
    static QByteArray Ok(const QByteArray& Body, bool WithLength = true)
    {
        QByteArray r = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n";
        if (WithLength)
            r += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
        return r + "\r\n" + Body;
    }
    std::map<std::string, std::function<QByteArray()>> Answers;
    // Bodies sent a byte at a time, one each Ms milliseconds, after a head that announces them.
    std::map<std::string, std::pair<QByteArray, int>> Dribbles;
    std::vector<std::string> Requested;

private:
    void Request(QTcpSocket* S)
    {
        const QByteArray head = S->readAll();
        const QList<QByteArray> first = head.split('\r').value(0).split(' ');
        const std::string path = first.value(1).toStdString();
        Requested.push_back(path);
        if (auto d = Dribbles.find(path); d != Dribbles.end()) {
            S->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(d->second.first.size()) +
                     "\r\n\r\n");
            auto* timer = new QTimer(S);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, S, [S, sent, Bytes = d->second.first] {
                if (*sent < Bytes.size())
                    S->write(Bytes.mid((*sent)++, 1));
            });
            timer->start(d->second.second);
            return;
        }
        auto a = Answers.find(path);
        if (a == Answers.end())
            return;
        S->write(a->second());
        S->flush();
        S->disconnectFromHost();
    }
    bool Tls;
    QTcpServer* Server;
};

QByteArray Page(const std::string& Version, const std::string& Download = "/setup.bin",
                const std::string& Extra = {})
{
    return QByteArray::fromStdString("<HTML><HEAD>\r\n<META NAME=\"qvProduct\" CONTENT=\"Rastrel\">\r\n"
                                     "<META NAME=\"qvVersion\" CONTENT=\"" +
                                     Version +
                                     "\">\r\n"
                                     "<META NAME=\"qvDownload\" CONTENT=\"" +
                                     Download +
                                     "\">\r\n"
                                     "<META NAME=\"qvClientSideName\" CONTENT=\"../setup.bin\">\r\n" +
                                     Extra + "</HEAD></HTML>\r\n");
}

struct TCheck {
    std::vector<std::string> Events;
    std::optional<bool> Updated;
    std::vector<std::string> Opened;
    TWebFailure Failure = TWebFailure::None;
    std::string Refused;
};

// Runs one check with every event recorded; the user says Yes to the download and to opening it.
TCheck RunCheck(TLocalServer& Server, const std::string& Path, const std::string& Folder,
                const std::function<void(TWebUpdate&)>& Setup = {})
{
    TCheck check;
    TWebUpdate u;
    u.ProductInfo.SetURL(Server.Url(Path));
    u.ProductInfo.Version = "1.0.0";
    u.TargetFolder = Folder;
    u.TimeoutMs = 700;
    auto& e = check.Events;
    u.OnBeforeGetInfo = [&] { e.push_back("BeforeGetInfo"); };
    u.OnAfterGetInfo = [&] { e.push_back("AfterGetInfo"); };
    u.OnNoUpdateFound = [&] { e.push_back("NoUpdateFound"); };
    u.OnUpdateAvailable = [&](const std::string&, const std::string& New, bool& Can) {
        e.push_back("UpdateAvailable " + New);
        Can = true;
    };
    u.OnBeforeDownload = [&](const std::string&) { e.push_back("BeforeDownload"); };
    u.OnAfterDownload = [&](const std::string&, bool Ok) {
        e.push_back(Ok ? "AfterDownload ok" : "AfterDownload failed");
    };
    u.OnDownloadError = [&] { e.push_back("DownloadError"); };
    u.OnConfirmRun = [&](const std::string&) { return true; };
    u.OpenFile = [&](const std::string& Name) {
        check.Opened.push_back(Name);
        return true;
    };
    u.OnFinished = [&](bool Updated) { check.Updated = Updated; };
    if (Setup)
        Setup(u);
    EXPECT_TRUE(u.CheckForUpdate());
    EXPECT_FALSE(u.CheckForUpdate()) << "a second check while one runs";
    EXPECT_TRUE(QTest::qWaitFor([&] { return check.Updated.has_value(); }, 10000));
    check.Failure = u.Failure();
    check.Refused = u.RefusedAddress();
    return check;
}

using TEvents = std::vector<std::string>;

TEST(WebUpdate, ANewerVersionIsDownloadedIntoTheTargetFolderAndOpenedByTheDesktop)
{
    TLocalServer server;
    TTempFolder folder;
    const QByteArray setup(100000, 'x');
    server.Answers["/update.html"] = [] { return TLocalServer::Ok(Page("1.2")); };
    server.Answers["/setup.bin"] = [&] { return TLocalServer::Ok(setup); };
    const TCheck c = RunCheck(server, "/update.html", folder.Path());
    EXPECT_EQ(c.Events, (TEvents{"BeforeGetInfo", "AfterGetInfo", "UpdateAvailable 1.2", "BeforeDownload",
                                 "AfterDownload ok"}));
    EXPECT_EQ(c.Updated, true);
    // The page's "../setup.bin" lands inside the folder, whole.
    const std::string file = folder.Path() + "/setup.bin";
    ASSERT_EQ(c.Opened, std::vector<std::string>{file});
    EXPECT_EQ(std::filesystem::file_size(file), size_t(setup.size()));
}

TEST(WebUpdate, ADownloadTheUserDoesNotConfirmIsNeverOpened)
{
    TLocalServer server;
    TTempFolder folder;
    server.Answers["/update.html"] = [] { return TLocalServer::Ok(Page("1.2")); };
    server.Answers["/setup.bin"] = [] { return TLocalServer::Ok("data"); };
    const TCheck c = RunCheck(server, "/update.html", folder.Path(), [](TWebUpdate& u) {
        u.OnConfirmRun = [](const std::string&) { return false; };
    });
    EXPECT_EQ(c.Updated, true);
    EXPECT_TRUE(c.Opened.empty());
}

TEST(WebUpdate, EveryFailureEndsTheCheckWithItsEventAndNothingOpened)
{
    struct TCase {
        const char* Name;
        std::function<void(TLocalServer&)> Serve;
        const char* Path;
        TEvents Events;
    };
    const TEvents readError = {"BeforeGetInfo", "DownloadError"};
    const TEvents downloadFailed = {"BeforeGetInfo",  "AfterGetInfo",         "UpdateAvailable 1.2",
                                    "BeforeDownload", "AfterDownload failed", "DownloadError"};
    const std::vector<TCase> cases = {
        {"the same version",
         [](TLocalServer& s) { s.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.0")); }; },
         "/u",
         {"BeforeGetInfo", "AfterGetInfo", "NoUpdateFound"}},
        {"a damaged page without product or version",
         [](TLocalServer& s) { s.Answers["/u"] = [] { return TLocalServer::Ok("<html>\x01\x02 garbage"); }; },
         "/u",
         {"BeforeGetInfo", "AfterGetInfo", "DownloadError"}},
        {"a page without a length is read to its end",
         [](TLocalServer& s) { s.Answers["/u"] = [] { return TLocalServer::Ok(Page("0.9"), false); }; },
         "/u",
         {"BeforeGetInfo", "AfterGetInfo", "NoUpdateFound"}},
        {"a server's redirect loop",
         [](TLocalServer& s) {
             s.Answers["/loop"] = [] {
                 return QByteArray("HTTP/1.0 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
             };
         },
         "/loop", readError},
        {"pages that name each other",
         [](TLocalServer& s) {
             s.Answers["/a"] = [] {
                 return TLocalServer::Ok(
                     Page("1.2", "/x", "<META NAME=\"qvRedirection\" CONTENT=\"/b\">\r\n"));
             };
             s.Answers["/b"] = [] {
                 return TLocalServer::Ok(
                     Page("1.2", "/x", "<META NAME=\"qvRedirection\" CONTENT=\"/a\">\r\n"));
             };
         },
         "/a", readError},
        {"a huge page",
         [](TLocalServer& s) { s.Answers["/u"] = [] { return TLocalServer::Ok(QByteArray(3 << 20, 'a')); }; },
         "/u", readError},
        {"a huge page without a length",
         [](TLocalServer& s) {
             s.Answers["/u"] = [] { return TLocalServer::Ok(QByteArray(3 << 20, 'a'), false); };
         },
         "/u", readError},
        {"a server that never answers", [](TLocalServer&) {}, "/silent", readError},
        {"a download without a length",
         [](TLocalServer& s) {
             s.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.2")); };
             s.Answers["/setup.bin"] = [] { return TLocalServer::Ok("data", false); };
         },
         "/u", downloadFailed},
        {"a download shorter than announced",
         [](TLocalServer& s) {
             s.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.2")); };
             s.Answers["/setup.bin"] = [] {
                 return QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nshort");
             };
         },
         "/u", downloadFailed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLocalServer server;
        TTempFolder folder;
        c.Serve(server);
        const TCheck check = RunCheck(server, c.Path, folder.Path());
        EXPECT_EQ(check.Events, c.Events);
        EXPECT_EQ(check.Updated, false);
        EXPECT_TRUE(check.Opened.empty());
        // A failed download leaves no file behind.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/setup.bin"));
    }
}

TEST(WebUpdate, NoServerAtAllIsAReadError)
{
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    TCheck check;
    TWebUpdate u;
    u.ProductInfo.SetURL("http://127.0.0.1:" + std::to_string(port) + "/update.html");
    u.OnDownloadError = [&] { check.Events.push_back("DownloadError"); };
    u.OnFinished = [&](bool Updated) { check.Updated = Updated; };
    ASSERT_TRUE(u.CheckForUpdate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return check.Updated.has_value(); }, 10000));
    EXPECT_EQ(check.Events, TEvents{"DownloadError"});
}

TEST(WebUpdate, AnExistingFileIsKeptUnlessOverwriteIsAllowed)
{
    TLocalServer server;
    TTempFolder folder;
    server.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.2")); };
    server.Answers["/setup.bin"] = [] { return TLocalServer::Ok("new"); };
    std::ofstream(folder.Path() + "/setup.bin") << "old";
    const TCheck kept =
        RunCheck(server, "/u", folder.Path(), [](TWebUpdate& u) { u.Options &= ~uoOverwrite; });
    EXPECT_EQ(kept.Events.back(), "DownloadError");
    std::ifstream in(folder.Path() + "/setup.bin");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

TEST(WebUpdate, OnlyHttpsOrHttpAfterAnHttpPageIsReadNeverADowngrade)
{
    TTrustTestCertificate trust;
    const TEvents pageRefused = {"BeforeGetInfo", "DownloadError"};
    const TEvents downloadRefused = {"BeforeGetInfo", "AfterGetInfo", "UpdateAvailable 1.2", "DownloadError"};
    const TEvents updated = {"BeforeGetInfo", "AfterGetInfo", "UpdateAvailable 1.2", "BeforeDownload",
                             "AfterDownload ok"};
    using TServe = std::function<void(TLocalServer & Plain, TLocalServer & Tls)>;
    auto redirect = [](const std::string& To) {
        return QByteArray::fromStdString("HTTP/1.0 302 Found\r\nLocation: " + To +
                                         "\r\nContent-Length: 0\r\n\r\n");
    };
    auto naming = [](const std::string& To) {
        return TLocalServer::Ok(
            Page("1.2", "/setup.bin", "<META NAME=\"qvRedirection\" CONTENT=\"" + To + "\">\r\n"));
    };
    struct TCase {
        const char* Name;
        // The update page: "/u" of the plain or the TLS server, or an address of its own.
        bool PageOverTls;
        const char* PageAddress;
        TServe Serve;
        TEvents Events;
        // What the refused address holds; empty when nothing is refused.
        std::string Refused;
    };
    const std::vector<TCase> cases = {
        {"an update page at a file: address", false, "file:///etc/hostname", {}, pageRefused, "file:"},
        {"an update page at a data: address",
         false,
         "data:text/html,<META NAME=\"qvProduct\">",
         {},
         pageRefused,
         "data:"},
        {"a download from a file: address", false, nullptr,
         [](TLocalServer& p, TLocalServer&) {
             p.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.2", "file:///etc/hostname")); };
         },
         downloadRefused, "file:///etc/hostname"},
        {"a download from a data: address", false, nullptr,
         [](TLocalServer& p, TLocalServer&) {
             p.Answers["/u"] = [] {
                 return TLocalServer::Ok(Page("1.2", "data:application/octet-stream,abc"));
             };
         },
         downloadRefused, "data:"},
        {"a page that names a file: page", false, nullptr,
         [&](TLocalServer& p, TLocalServer&) {
             p.Answers["/u"] = [&] { return naming("file:///etc/hostname"); };
         },
         pageRefused, "file:///etc/hostname"},
        {"a server's redirection to a file: address", false, nullptr,
         [&](TLocalServer& p, TLocalServer&) {
             p.Answers["/u"] = [&] { return redirect("file:///etc/hostname"); };
         },
         pageRefused, "file:///etc/hostname"},
        {"an https page with an http download", true, nullptr,
         [](TLocalServer& p, TLocalServer& t) {
             t.Answers["/u"] = [&p] { return TLocalServer::Ok(Page("1.2", p.Url("/setup.bin"))); };
             p.Answers["/setup.bin"] = [] { return TLocalServer::Ok("data"); };
         },
         downloadRefused, "http://127.0.0.1"},
        {"an https page that names an http page", true, nullptr,
         [&](TLocalServer& p, TLocalServer& t) {
             t.Answers["/u"] = [&] { return naming(p.Url("/u")); };
             p.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.2")); };
         },
         pageRefused, "http://127.0.0.1"},
        {"an https server's redirection to http", true, nullptr,
         [&](TLocalServer& p, TLocalServer& t) {
             t.Answers["/u"] = [&] { return redirect(p.Url("/u")); };
             p.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.2")); };
         },
         pageRefused, "http://127.0.0.1"},
        {"an http server's redirection to an https page with an http download", false, nullptr,
         [&](TLocalServer& p, TLocalServer& t) {
             p.Answers["/u"] = [&] { return redirect(t.Url("/u")); };
             t.Answers["/u"] = [&p] { return TLocalServer::Ok(Page("1.2", p.Url("/setup.bin"))); };
             p.Answers["/setup.bin"] = [] { return TLocalServer::Ok("data"); };
         },
         downloadRefused, "http://127.0.0.1"},
        {"an http page with an https download", false, nullptr,
         [](TLocalServer& p, TLocalServer& t) {
             p.Answers["/u"] = [&t] { return TLocalServer::Ok(Page("1.2", t.Url("/setup.bin"))); };
             t.Answers["/setup.bin"] = [] { return TLocalServer::Ok("data"); };
         },
         updated, ""},
        {"an https page with a download on its own server", true, nullptr,
         [](TLocalServer&, TLocalServer& t) {
             t.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.2", "/setup.bin")); };
             t.Answers["/setup.bin"] = [] { return TLocalServer::Ok("data"); };
         },
         updated, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLocalServer plain, tls(true);
        TTempFolder folder;
        if (c.Serve)
            c.Serve(plain, tls);
        const TCheck check = RunCheck(c.PageOverTls ? tls : plain, "/u", folder.Path(), [&](TWebUpdate& u) {
            if (c.PageAddress)
                u.ProductInfo.SetURL(c.PageAddress);
        });
        EXPECT_EQ(check.Events, c.Events);
        const bool refused = !c.Refused.empty();
        EXPECT_EQ(check.Updated, !refused);
        EXPECT_EQ(check.Failure, refused ? TWebFailure::AddressRefused : TWebFailure::None);
        EXPECT_NE(check.Refused.find(c.Refused), std::string::npos) << check.Refused;
        EXPECT_EQ(std::filesystem::exists(folder.Path() + "/setup.bin"), !refused);
        if (refused) {
            EXPECT_TRUE(check.Opened.empty());
            // A refused address is not asked for at all.
            for (const std::string& path : plain.Requested) {
                EXPECT_FALSE(c.PageOverTls) << path;
                EXPECT_EQ(path, "/u");
            }
        }
    }
}

TEST(WebUpdate, AServerThatSendsAByteNowAndThenIsStoppedAtTheDeadline)
{
    struct TCase {
        const char* Name;
        std::function<void(TLocalServer&)> Serve;
        TEvents Events;
    };
    const std::vector<TCase> cases = {
        {"the page",
         [](TLocalServer& s) {
             s.Dribbles["/u"] = {Page("1.2"), 40};
         },
         {"BeforeGetInfo", "DownloadError"}},
        {"the download",
         [](TLocalServer& s) {
             s.Answers["/u"] = [] { return TLocalServer::Ok(Page("1.2")); };
             s.Dribbles["/setup.bin"] = {QByteArray(2000, 'x'), 40};
         },
         {"BeforeGetInfo", "AfterGetInfo", "UpdateAvailable 1.2", "BeforeDownload", "AfterDownload failed",
          "DownloadError"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLocalServer server;
        TTempFolder folder;
        c.Serve(server);
        // Each byte comes well within the timeout; the whole would take many seconds.
        const TCheck check = RunCheck(server, "/u", folder.Path(), [](TWebUpdate& u) {
            u.TimeoutMs = 2000;
            u.PageDeadlineMs = 800;
            u.DownloadDeadlineMs = 800;
        });
        EXPECT_EQ(check.Events, c.Events);
        EXPECT_EQ(check.Updated, false);
        EXPECT_EQ(check.Failure, TWebFailure::TooSlow);
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/setup.bin"));
    }
}

// The program's own check with its window: the page is the test's server's.
struct TUpdateWindow : ::testing::Test {
    TEnglishTexts Texts;
    TLocalServer Server;
    QWidget Owner;
    std::vector<TMessageRequest> Boxes;
    TMsgResult Answer = TMsgResult::No;
    void SetUp() override
    {
        ::setenv("RASTREL_UPDATE_URL", Server.Url("/update.html").c_str(), 1);
        SetMessageAnswerer([this](const TMessageRequest& R) {
            Boxes.push_back(R);
            return R.Buttons == TMsgButtons::Ok ? TMsgResult::Ok : Answer;
        });
    }
    void TearDown() override
    {
        SetMessageAnswerer(nullptr);
        ::unsetenv("RASTREL_UPDATE_URL");
    }
};

TEST_F(TUpdateWindow, UpToDateIsShownAWhileThenTheWindowGoes)
{
    const std::string running = GetFileInfo("FileVersion");
    Server.Answers["/update.html"] = [&] { return TLocalServer::Ok(Page(running)); };
    QPointer<TWebUpdate> update = RunWebUpdate(&Owner, false);
    ASSERT_TRUE(update);
    auto* window = Owner.findChild<TFrmWebUpdate*>();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Status()->text().isEmpty(); }, 5000));
    EXPECT_TRUE(window->Status()->text().startsWith("Rastrel"));
    EXPECT_NE(window->Info(2)->text().toStdString().find(running), std::string::npos);
    QTest::qWait(1000);
    EXPECT_TRUE(update) << "still readable after a second";
    EXPECT_TRUE(QTest::qWaitFor([&] { return update.isNull(); }, 5000));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TUpdateWindow, NoToTheNewVersionDownloadsNothing)
{
    Server.Answers["/update.html"] = [] { return TLocalServer::Ok(Page("999.0")); };
    Server.Answers["/setup.bin"] = [] { return TLocalServer::Ok("data"); };
    QPointer<TWebUpdate> update = RunWebUpdate(&Owner, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.isNull(); }, 5000));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Server.Requested, std::vector<std::string>{"/update.html"});
}

TEST_F(TUpdateWindow, TheBarFollowsTheDownloadAndOnlyAWholeFileIsAnnounced)
{
    TTempFolder folder;
    Answer = TMsgResult::Yes;
    Server.Answers["/update.html"] = [] { return TLocalServer::Ok(Page("999.0")); };
    Server.Answers["/setup.bin"] = [] { return TLocalServer::Ok(QByteArray(300000, 'x')); };
    TWebUpdate* update = RunWebUpdate(&Owner, false);
    update->TargetFolder = folder.Path();
    std::vector<std::string> opened;
    update->OpenFile = [&](const std::string& Name) {
        opened.push_back(Name);
        return true;
    };
    bool ended = false;
    update->OnTerminate = [&] { ended = true; };
    auto* bar = Owner.findChild<TFrmWebUpdate*>()->Progress();
    int largest = 0;
    auto progress = update->OnDownload;
    update->OnDownload = [&](int64_t Total, int64_t Received) {
        progress(Total, Received);
        EXPECT_EQ(bar->maximum(), 300000);
        largest = std::max(largest, bar->value());
    };
    QPointer<TWebUpdate> watched = update;
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));
    EXPECT_EQ(largest, 300000);
    // The update question, the file's place, the download done, then the question to open it.
    ASSERT_EQ(Boxes.size(), 4u);
    EXPECT_EQ(Boxes[3].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(opened, std::vector<std::string>{folder.Path() + "/setup.bin"});
    EXPECT_TRUE(ended);
}

TEST_F(TUpdateWindow, CancelStopsACheckThatIsStillReading)
{
    Server.Dribbles["/update.html"] = {Page("999.0"), 200};
    QPointer<TWebUpdate> update = RunWebUpdate(&Owner, false);
    ASSERT_TRUE(update);
    auto* window = Owner.findChild<TFrmWebUpdate*>();
    ASSERT_TRUE(window && window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Server.Requested.empty(); }, 5000));
    QTest::mouseClick(window->Cancel(), Qt::LeftButton);
    EXPECT_FALSE(update->Busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return update.isNull(); }, 2000));
    EXPECT_TRUE(Boxes.empty()) << "a check the user stopped is no error";
}

TEST_F(TUpdateWindow, ARefusedAddressIsNamedInTheErrorBox)
{
    Answer = TMsgResult::Yes;
    Server.Answers["/update.html"] = [] { return TLocalServer::Ok(Page("999.0", "file:///etc/hostname")); };
    QPointer<TWebUpdate> update = RunWebUpdate(&Owner, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.isNull(); }, 5000));
    ASSERT_EQ(Boxes.size(), 2u); // the update question, then the refusal
    EXPECT_EQ(Boxes[1].Icon, TMsgIcon::Error);
    EXPECT_NE(Boxes[1].Text.find("\"file:///etc/hostname\" was refused"), std::string::npos) << Boxes[1].Text;
}

TEST_F(TUpdateWindow, WithNoAddressSetOnlyTheUserIsToldAndNothingIsRead)
{
    ::unsetenv("RASTREL_UPDATE_URL");
    EXPECT_EQ(UpdatePageAddress(), "");
    AutoUpdateDue = true;
    EXPECT_EQ(RunWebUpdate(&Owner, true), nullptr);
    EXPECT_FALSE(AutoUpdateDue);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(RunWebUpdate(&Owner, false), nullptr);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.find("No update address is set"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(Owner.findChild<TFrmWebUpdate*>(), nullptr);
}

TEST_F(TUpdateWindow, AnAutomaticCheckThatFindsNothingShowsNothing)
{
    struct TCase {
        const char* Name;
        std::function<QByteArray()> Page;
    };
    const std::vector<TCase> cases = {
        {"the same version", [] { return TLocalServer::Ok(Page(GetFileInfo("FileVersion"))); }},
        {"a damaged page", [] { return TLocalServer::Ok("<html>"); }},
        {"no answer but a refusal", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        Server.Answers.clear();
        if (c.Page)
            Server.Answers["/update.html"] = c.Page;
        else
            ::setenv("RASTREL_UPDATE_URL", "http://127.0.0.1:1/update.html", 1);
        AutoUpdateDue = true;
        QPointer<TWebUpdate> update = RunWebUpdate(&Owner, true);
        EXPECT_FALSE(AutoUpdateDue);
        if (!update)
            continue; // the system says there is no network: nothing at all
        QPointer<TFrmWebUpdate> window = Owner.findChild<TFrmWebUpdate*>();
        bool shown = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                shown = shown || (window && window->isVisible());
                return update.isNull();
            },
            5000));
        EXPECT_FALSE(shown);
        EXPECT_TRUE(Boxes.empty());
    }
}

} // namespace
