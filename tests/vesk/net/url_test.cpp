/*
 * Checks the functions that take apart URLs, host texts, addresses, HTTP header lines and proxy
 * lists, and the one that resolves a redirect. They turn text into plain values, so most tests are
 * pairs of input and expected output. Input that cannot be read gives an agreed value, such as 0
 * or an empty optional, and the tests fix which one.
 */
#include "vesk/net/url.h"

#include <gtest/gtest.h>

#include "vesk/net/http_client.h"
#include "vesk/net/socket.h"

namespace vesk {
namespace {

TEST(Url, SplitsIntoHostAndPath) {
    struct Case {
        std::string_view url;
        std::string_view host;
        std::string_view path;
    };
    for (const Case& c :
         {Case{"http://example.org:8080/a/b?c=d", "example.org:8080", "/a/b?c=d"},
          Case{"example.org/x/y", "example.org", "/x/y"}, Case{"https://example.org", "example.org", ""}}) {
        const UrlParts parts = SplitUrl(c.url, 1024);
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
    }
    // A limit of 4 leaves room for three characters of the path.
    EXPECT_EQ(SplitUrl("http://h/abcdef", 4).path, "/ab");
}

// The scheme is matched without regard to case, and the port is split from the host, unlike in
// SplitUrl. Without a port the scheme decides: 80 or 443. A query straight after the host gets a
// "/" in front.
TEST(Url, ServiceUrlsCarryTlsAndPortApart) {
    const ServiceUrl tls = ParseServiceUrl("HTTPS://files.example:8443/up?name=x");
    EXPECT_TRUE(tls.tls);
    EXPECT_EQ(tls.host, "files.example");
    EXPECT_EQ(tls.port, 8443);
    EXPECT_EQ(tls.path, "/up?name=x");
    const ServiceUrl plain = ParseServiceUrl("http://files.example?x=1");
    EXPECT_FALSE(plain.tls);
    EXPECT_EQ(plain.port, 80);
    EXPECT_EQ(plain.path, "/?x=1");
    EXPECT_EQ(ParseServiceUrl("https://h/").port, 443);
}

// The default of 25 counts only when there is no colon. A colon followed by nothing, letters or
// too large a number gives 0; 99999 must not wrap round to 34463.
TEST(Url, HostsMayCarryAPort) {
    struct Case {
        std::wstring_view text;
        std::wstring_view host;
        uint16_t port;
    };
    for (const Case& c : {Case{L"mail.example:8080", L"mail.example", 8080}, Case{L"mail.example:", L"mail.example", 0},
                          Case{L"mail.example:abc", L"mail.example", 0}, Case{L"mail.example", L"mail.example", 25},
                          Case{L"h:99999", L"h", 0}}) {
        const HostAndPort<wchar_t> split = SplitHostPort(c.text, 25);
        EXPECT_EQ(split.host, c.host);
        EXPECT_EQ(split.port, c.port) << WideToUtf8(c.text);
    }
}

TEST(Url, AMailHostWithAPortIsTakenAsItIs) {
    const MailHost host = ResolveMailHost(L"localhost:2525");
    EXPECT_EQ(host.host, L"localhost");
    EXPECT_EQ(host.port, 2525);
    EXPECT_EQ(host.address, htonl(INADDR_LOOPBACK));
    // The domain begins after the last "@". Without an "@", or with nothing behind it, there is no
    // domain.
    EXPECT_EQ(MailDomainOfAddress(L"a@b@muziek.example"), L"muziek.example");
    EXPECT_EQ(MailDomainOfAddress(L"zanger@"), std::nullopt);
    EXPECT_EQ(MailDomainOfAddress(L"zanger"), std::nullopt);
}

TEST(Url, ReadsStatusAndLength) {
    EXPECT_EQ(ParseHttpStatus("HTTP/1.1 404 Not Found"), 404);
    EXPECT_EQ(ParseHttpStatus("HTTP/1.0 200 OK"), 200);
    // 0 means that the line is not an HTTP status line, even if it holds a number.
    EXPECT_EQ(ParseHttpStatus("ICY 200 OK"), 0);
    EXPECT_EQ(ParseContentLength("Content-Length: 5010"), 5010u);
    EXPECT_EQ(ParseContentLength("Content-Length:12"), 12u);
    // Only the spelling servers send is recognised; the body is then read until the server closes.
    EXPECT_EQ(ParseContentLength("content-length: 5010"), std::nullopt);
    // A length that does not fit is no length, rather than one that wraps.
    EXPECT_EQ(ParseContentLength("Content-Length: 18446744073709551616"), std::nullopt);
    EXPECT_EQ(ParseContentLength("Content-Length: 18446744073709551615"), UINT64_MAX);
}

// The base loses its query and its last part, so "/d/f?q=1" leaves the folder "/d/", and ".." goes
// up from there. A leading "/" keeps only the scheme, host and port, and "//" only the scheme.
TEST(Url, ResolvesRedirectsAgainstTheDocumentsFolder) {
    struct Case {
        std::string_view location;
        std::string_view resolved;
    };
    for (const Case& c :
         {Case{"x.txt", "http://h:81/d/x.txt"}, Case{"./x.txt", "http://h:81/d/x.txt"},
          Case{"../b.txt", "http://h:81/b.txt"}, Case{"/y", "http://h:81/y"},
          Case{"https://other/z", "https://other/z"}, Case{"//cdn.example/f", "http://cdn.example/f"}}) {
        EXPECT_EQ(ResolveRedirectUrl(c.location, "http://h:81/d/f?q=1"), c.resolved) << c.location;
    }
    // A base without a path counts as the root, so a slash is put in between.
    EXPECT_EQ(ResolveRedirectUrl("x.txt", "http://h"), "http://h/x.txt");
}

TEST(Url, FindsTheProxyOfEachKind) {
    const std::string_view list = "http=p1:3128;https=p2:8443";
    const std::optional<ProxyServer> http = FindProxyInList(list, ProxyKind::Http);
    const std::optional<ProxyServer> https = FindProxyInList(list, ProxyKind::Https);
    ASSERT_TRUE(http && https);
    EXPECT_EQ(http->host, "p1");
    EXPECT_EQ(http->port, 3128);
    EXPECT_EQ(https->host, "p2");
    EXPECT_EQ(https->port, 8443);
    EXPECT_FALSE(FindProxyInList(list, ProxyKind::Socks));
    // An entry without a kind in front serves any kind that is asked for, while a list with kinds
    // gives nothing for one it does not name.
    const std::optional<ProxyServer> every = FindProxyInList("proxy.lan:8080", ProxyKind::Https);
    ASSERT_TRUE(every);
    EXPECT_EQ(every->host, "proxy.lan");
    EXPECT_EQ(every->port, 8080);
}

}  // namespace
}  // namespace vesk
