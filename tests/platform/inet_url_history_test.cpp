// The URL history store: visits counted per address, titles kept, lookups by
// what the user typed, visits listed by time, and addresses it refuses.
#include "platform/inet/UrlHistory.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

QStringList urlsOf(const std::vector<TUrlHistoryEntry>& entries)
{
    QStringList urls;
    for (const auto& entry : entries)
        urls << entry.Url;
    return urls;
}

class UrlHistory : public ::testing::Test {
protected:
    QDateTime at(int minute) const { return start.addSecs(60 * minute); }

    QTemporaryDir folder;
    TUrlHistory history{folder.filePath("History/history.sqlite")};
    const QDateTime start = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate);
};

TEST_F(UrlHistory, VisitsAreCountedAndTheLatestTimeAndTitleKept)
{
    ASSERT_TRUE(history.AddVisit("http://a.test/", "First", at(5))) << history.LastError().toStdString();
    ASSERT_TRUE(history.AddVisits({{"http://a.test/", "", at(9), 1}, {"http://a.test/", "Second", at(7), 1}}));
    const auto entry = history.Find("http://a.test/");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->VisitCount, 3);
    EXPECT_EQ(entry->Title, "Second");
    EXPECT_EQ(entry->LastVisit, at(9));
    EXPECT_FALSE(history.Find("http://A.test/")) << "addresses are kept as written";

    TUrlHistory reopened(folder.filePath("History/history.sqlite"));
    EXPECT_EQ(reopened.Count(), 1);
}

TEST_F(UrlHistory, PrefixLookupLeavesOutSchemeAndWwwAndPutsTheMostVisitedFirst)
{
    history.AddVisit("http://www.example.com/", "", at(1));
    for (int i = 0; i < 3; ++i)
        history.AddVisit("https://example.org/page", "", at(2));
    history.AddVisit("http://example.com/later", "", at(3));
    history.AddVisit("file:///home/user/example.txt", "", at(4));
    history.AddVisit("http://other.test/", "", at(5));
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"exa", {"https://example.org/page", "http://example.com/later", "http://www.example.com/"}},
        {"http://www.EXAMPLE.c", {"http://example.com/later", "http://www.example.com/"}},
        {"example.com/l", {"http://example.com/later"}},
        {"/home/user/ex", {"file:///home/user/example.txt"}},
        {"other.test/", {"http://other.test/"}},
        {"zzz", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlsOf(history.MatchPrefix(c.typed, 10)), c.found) << c.typed;
    EXPECT_EQ(history.MatchPrefix("exa", 1).size(), 1u);
}

TEST_F(UrlHistory, VisitsListByTimeAndEntriesCanBeRemoved)
{
    for (int minute = 0; minute < 5; ++minute)
        history.AddVisit(QStringLiteral("http://site%1.test/").arg(minute), "", at(minute));
    EXPECT_EQ(urlsOf(history.Visits(at(1), at(4), 10)),
        (QStringList{"http://site3.test/", "http://site2.test/", "http://site1.test/"}));
    EXPECT_TRUE(history.Delete("http://site2.test/"));
    EXPECT_FALSE(history.Delete("http://site2.test/"));
    EXPECT_EQ(history.Count(), 4);
    EXPECT_TRUE(history.Clear());
    EXPECT_EQ(history.Count(), 0);
}

TEST_F(UrlHistory, RefusesEmptyAndOverlongAddressesAndAStoreItCannotOpen)
{
    EXPECT_FALSE(history.AddVisits({{"http://kept-only-with-the-rest.test/", "", at(1), 1}, {"", "", at(2), 1}}))
        << "a batch is kept whole or not at all";
    EXPECT_FALSE(history.AddVisit("  ", "t"));
    EXPECT_FALSE(history.AddVisit("http://a.test/" + QString(TUrlHistory::MaxUrlLength, u'x'), "t"));
    EXPECT_FALSE(history.LastError().isEmpty());
    EXPECT_EQ(history.Count(), 0);

    QFile notADatabase(folder.filePath("junk.sqlite"));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write(QByteArray(4096, 'j'));
    notADatabase.close();
    TUrlHistory broken(folder.filePath("junk.sqlite"));
    EXPECT_FALSE(broken.AddVisit("http://a.test/", "t"));
    EXPECT_FALSE(broken.LastError().isEmpty());
    EXPECT_TRUE(broken.MatchPrefix("a", 5).empty());
}

TEST_F(UrlHistory, PrefixLookupPutsTheMostVisitedFirstHoweverManyAddressesMatch)
{
    // 1,500 addresses on one host, each visited at a minute of its own: the
    // first letter matches them all, a longer text a few hundred or less.
    // Pages 7, 107, ... are visited more, the later hundreds the most.
    std::vector<TUrlHistoryEntry> visits;
    for (int page = 0; page < 1500; ++page) {
        const QString url = QStringLiteral("http://www.many.test/%1").arg(page);
        const int count = page % 100 == 7 ? 3 + page / 100 : 1;
        for (int visit = 0; visit < count; ++visit)
            visits.push_back({url, "", at(page), 1});
    }
    ASSERT_TRUE(history.AddVisits(visits));
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"m", {"http://www.many.test/1407", "http://www.many.test/1307", "http://www.many.test/1207"}},
        {"many.test/1", {"http://www.many.test/1407", "http://www.many.test/1307", "http://www.many.test/1207"}},
        {"many.test/5", {"http://www.many.test/507", "http://www.many.test/599", "http://www.many.test/598"}},
        {"many.test/14", {"http://www.many.test/1407", "http://www.many.test/1499", "http://www.many.test/1498"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlsOf(history.MatchPrefix(c.typed, 3)), c.found) << c.typed;
}

TEST_F(UrlHistory, ClearingLeavesNoAddressInTheStoresFiles)
{
    const QString file = folder.filePath("History/history.sqlite");
    std::vector<TUrlHistoryEntry> visits;
    for (int page = 0; page < 2000; ++page)
        visits.push_back({QStringLiteral("http://private-%1.test/").arg(page), "Private", at(1), 1});
    ASSERT_TRUE(history.AddVisits(visits));
    ASSERT_TRUE(history.Delete("http://private-0.test/"));
    ASSERT_TRUE(history.Clear());
    EXPECT_EQ(history.Count(), 0);
    for (const QString& part : {file, file + "-wal"}) {
        QFile stored(part);
        if (stored.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(stored.readAll().contains("private-")) << part.toStdString();
        }
    }
    EXPECT_TRUE(history.AddVisit("http://after.test/", "After")) << "the store is used again";
    EXPECT_EQ(urlsOf(history.MatchPrefix("after", 5)), QStringList{"http://after.test/"});
}

} // namespace

// A store written before addresses were kept by host: the first open gives
// every old row its host, and the host lookups find them at once.
TEST_F(UrlHistory, AnOlderStoreGetsItsHostsOnFirstOpen)
{
    const QString file = folder.filePath("old.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                  "CREATE TABLE visits(url TEXT PRIMARY KEY NOT NULL, match_key TEXT NOT NULL, title TEXT NOT NULL "
                  "DEFAULT '', last_visit INTEGER NOT NULL, visit_count INTEGER NOT NULL);"
                  "INSERT INTO visits VALUES('http://user:secret@WWW.Old.test/a', 'old.test/a', 'A', 1000, 2);"
                  "INSERT INTO visits VALUES('file:///home/u/b.html', '/home/u/b.html', 'B', 2000, 1);",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    TUrlHistory old(file);
    const auto sites = old.Sites({}, {});
    QStringList hosts;
    for (const auto& site : sites)
        hosts << site.Host;
    hosts.sort();
    EXPECT_EQ(hosts, (QStringList{"", "www.old.test"})) << old.LastError().toStdString();
    EXPECT_EQ(urlsOf(old.SitePages("www.old.test", {}, {}, 10)), QStringList{"http://user:secret@WWW.Old.test/a"});
    ASSERT_TRUE(old.AddVisit("https://new.test/", "N", at(1)));
    EXPECT_EQ(urlsOf(old.SitePages("new.test", {}, {}, 10)), QStringList{"https://new.test/"});
}

TEST_F(UrlHistory, EveryListenerHearsWritesRemovalsAndClearing)
{
    std::vector<TUrlHistoryChange> first, second;
    const int a = AddUrlHistoryListener([&](TUrlHistoryChange change) { first.push_back(change); });
    const int b = AddUrlHistoryListener([&](TUrlHistoryChange change) { second.push_back(change); });
    const quint64 before = UrlHistoryGeneration();
    history.AddVisit("http://a.test/", "", at(1));
    history.Delete("http://nowhere.test/"); // nothing removed: nothing to hear
    history.Delete("http://a.test/");
    history.Clear();
    RemoveUrlHistoryListener(a);
    history.AddVisit("http://b.test/", "", at(2));
    RemoveUrlHistoryListener(b);
    using C = TUrlHistoryChange;
    EXPECT_EQ(first, (std::vector<C>{C::hcWritten, C::hcWritten, C::hcCleared}));
    EXPECT_EQ(second, (std::vector<C>{C::hcWritten, C::hcWritten, C::hcCleared, C::hcWritten}));
    EXPECT_EQ(UrlHistoryGeneration(), before + 4);
}

TEST_F(UrlHistory, SitesPagesAndRemovalByHostAndAge)
{
    history.AddVisit("http://a.test/1", "One", at(1));
    history.AddVisit("http://a.test/2", "Two", at(30));
    history.AddVisit("http://A.test/3", "Three", at(60));
    history.AddVisit("http://b.test/", "Bee", at(61));
    history.AddVisit("http://b.test/", "Bee", at(62));
    history.AddVisit("file:///tmp/x.html", "", at(2));

    const auto inRange = history.Sites(at(0), at(31));
    EXPECT_EQ(inRange.size(), 2u) << "a.test and the local files";
    EXPECT_EQ(urlsOf(history.SitePages("a.test", at(0), at(61), 10)),
        (QStringList{"http://A.test/3", "http://a.test/2", "http://a.test/1"}));
    EXPECT_EQ(urlsOf(history.MostVisited(1)), QStringList{"http://b.test/"});
    EXPECT_TRUE(history.HasVisits(at(62), at(63)));
    EXPECT_FALSE(history.HasVisits(at(63), at(99)));
    EXPECT_EQ(urlsOf(history.Search("THR", 10)), QStringList{"http://A.test/3"});
    EXPECT_EQ(urlsOf(history.Search("%", 10)), QStringList{}) << "the text is not a pattern";
    history.AddVisit("http://d.test/", QString::fromUtf8("Rentrée à l'ÉCOLE"), at(70));
    EXPECT_EQ(urlsOf(history.Search(QString::fromUtf8("école"), 10)), QStringList{"http://d.test/"});

    EXPECT_EQ(history.DeleteSite("A.TEST"), 3);
    EXPECT_EQ(history.DeleteBefore(at(10)), 1) << "the local file visited at minute 2";
    EXPECT_EQ(urlsOf(history.Visits(at(0), at(100), 10)), (QStringList{"http://d.test/", "http://b.test/"}));
}

TEST(UrlHistoryHost, HostsAreLowerCaseWithoutUserAndLocalFilesHaveNone)
{
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://User:Pw@Example.COM:8080/x", "example.com"},
        {"ftp://anonymous:me@ftp.test/pub", "ftp.test"},
        {"file:///home/u/a.html", ""},
        {"https://[::1]/", "::1"},
        {"not an address", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TUrlHistory::HostOf(c.url), c.host) << c.url;
}
