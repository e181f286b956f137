#include "FixtureServer.h"
#include "download/Url.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* address;
    const char* protocol;
    const char* host;
    int port;
    const char* path;
    const char* document;
    const char* parameters;
    const char* bookmark;
    const char* user;
    const char* password;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.address << '"'; }

class ParseUrlTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseUrlTest, SplitsAddressIntoParts)
{
    const ParseCase& c = GetParam();
    TUrl url;
    url.ParseUrl(c.address);
    EXPECT_EQ(url.Protocol, c.protocol);
    EXPECT_EQ(url.HostName, c.host);
    EXPECT_EQ(url.Port, c.port);
    EXPECT_EQ(url.Path, c.path);
    EXPECT_EQ(url.Document, c.document);
    EXPECT_EQ(url.Parameters, c.parameters);
    EXPECT_EQ(url.Bookmark, c.bookmark);
    EXPECT_EQ(url.UserName, c.user);
    EXPECT_EQ(url.Password, c.password);
    std::string extra = url.Document + url.Parameters;
    if (!url.Bookmark.empty())
        extra += "#" + url.Bookmark;
    EXPECT_EQ(url.ExtraInfo, extra);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ParseUrlTest,
    ::testing::Values(ParseCase{"http://server:81/dir/file.htm?a=1#top", "http", "server", 81, "/dir/", "file.htm",
                          "?a=1", "top", "", ""},
        ParseCase{"http://me:secret@server:81/dir/file.htm?a=1#top", "http", "server", 81, "/dir/", "file.htm", "?a=1",
            "top", "me", "secret"},
        ParseCase{"http://server", "http", "server", 80, "/", "", "", "", "", ""},
        ParseCase{"http://server/dir", "http", "server", 80, "/dir/", "", "", "", "", ""},
        ParseCase{"https://server/x.zip", "https", "server", 80, "/", "x.zip", "", "", "", ""},
        ParseCase{"http://[::1]:81/x.htm", "http", "::1", 81, "/", "x.htm", "", "", "", ""},
        ParseCase{"http://server:abc/", "http", "server", 80, "/", "", "", "", "", ""},
        // The port is read as C's integer conversion reads it: a "+" sign counts.
        ParseCase{"http://server:+81/x.htm", "http", "server", 81, "/", "x.htm", "", "", "", ""},
        ParseCase{"http://[::1]:+8080/", "http", "::1", 8080, "/", "", "", "", "", ""},
        ParseCase{"http://server:+/", "http", "server", 80, "/", "", "", "", "", ""},
        ParseCase{"http://server:+-81/", "http", "server", 80, "/", "", "", "", "", ""},
        ParseCase{"http://server:++81/", "http", "server", 80, "/", "", "", "", "", ""},
        ParseCase{"http://server:81x/", "http", "server", 80, "/", "", "", "", "", ""},
        ParseCase{"http://server:99999999999/", "http", "server", 80, "/", "", "", "", "", ""},
        ParseCase{"http://user@server/", "http", "server", 80, "/", "", "", "", "user", ""},
        ParseCase{"http://:pw@server/", "http", "server", 80, "/", "", "", "", "", ""},
        // No dot in the last segment: the trailing "/" is added before the split.
        ParseCase{"http://server/cgi/get=a/b", "http", "server", 80, "/cgi/", "get", "=a/b/", "", "", ""},
        ParseCase{"http://server/page.htm#frag", "http", "server", 80, "/", "page.htm", "", "frag", "", ""},
        ParseCase{"dir/sub/page.htm?x=1", "", "", 80, "dir/sub/", "page.htm", "?x=1", "", "", ""},
        ParseCase{"page.htm#top", "", "", 80, "", "page.htm#top", "", "", "", ""},
        ParseCase{"C:\\dir\\file.txt", "", "", 80, "C:/dir/", "file.txt", "", "", "", ""},
        ParseCase{"", "", "", 80, "", "", "", "", "", ""}));

TEST(FixUrlTest, AddsSlashOnlyWhenLastSegmentHasNoDot)
{
    EXPECT_EQ(TUrl::FixUrl("http://server"), "http://server/");
    EXPECT_EQ(TUrl::FixUrl("http://server/dir/"), "http://server/dir/");
    EXPECT_EQ(TUrl::FixUrl("http://server/page.htm"), "http://server/page.htm");
    EXPECT_EQ(TUrl::FixUrl("http://server/v1.2/page"), "http://server/v1.2/page/");
    EXPECT_EQ(TUrl::FixUrl("server.com"), "server.com");
}

TEST(CrackUrlTest, UsesSchemeDefaultPortAndKeepsQueryAndFragment)
{
    TUrl url;
    WideString encoded;
    url.CrackUrl("https://me:pw@server/dir/a%20b.zip?x=1#f", ICU_ESCAPE, encoded);
    EXPECT_EQ(url.Protocol, "https");
    EXPECT_EQ(url.HostName, "server");
    EXPECT_EQ(url.Port, 443);
    EXPECT_EQ(url.Path, "/dir/a b.zip");
    EXPECT_EQ(url.ExtraInfo, "?x=1#f");
    EXPECT_EQ(url.UserName, "me");
    EXPECT_EQ(url.Password, "pw");
    EXPECT_EQ(url.Url, "https://me:pw@server/dir/a%20b.zip?x=1#f");
    EXPECT_EQ(encoded, u"https://me:pw@server/dir/a%20b.zip?x=1#f");
}

TEST(CrackUrlTest, RefusedAddressClearsPartsAndReportsError)
{
    TUrl url;
    int code = 0;
    std::string message;
    url.OnError = [&](TUrl* sender, int c, const std::string& m) {
        EXPECT_EQ(sender, &url);
        code = c;
        message = m;
    };
    WideString encoded = u"stale";
    url.CrackUrl("no scheme here", ICU_ESCAPE, encoded);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(encoded.empty());
    EXPECT_TRUE(url.HostName.empty());
    EXPECT_EQ(url.Port, 80);

    code = 0;
    url.CrackUrl("http://server/" + std::string(3000, 'p'), ICU_ESCAPE, encoded);
    EXPECT_EQ(code, static_cast<int>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(QueryInfoTest, StatusCodeDecidesValidity)
{
    FixtureServer fixture;
    fixture.server().Get(
        "/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    fixture.server().Get("/auth", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    fixture.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    fixture.start();

    TUrl url;
    EXPECT_EQ(url.QueryInfo(fixture.url("/ok"), HTTP_QUERY_STATUS_CODE), "200");
    EXPECT_EQ(url.QueryInfo(fixture.url("/ok"), HTTP_QUERY_CONTENT_TYPE), "text/plain");
    EXPECT_TRUE(url.IsUrlValid(fixture.url("/ok")));
    EXPECT_TRUE(url.IsUrlValid(fixture.url("/auth")));
    EXPECT_TRUE(url.IsUrlValid(fixture.url("/moved")));
    EXPECT_FALSE(url.IsUrlValid(fixture.url("/missing")));

    int reported = 0;
    url.OnError = [&](TUrl*, int code, const std::string&) { reported = code; };
    fixture.stop();
    EXPECT_EQ(url.QueryInfo(fixture.url("/ok"), HTTP_QUERY_STATUS_CODE), "");
    EXPECT_EQ(reported, static_cast<int>(ERROR_INTERNET_CANNOT_CONNECT));
}

} // namespace
