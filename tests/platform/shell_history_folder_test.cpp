// The history folder of the shell namespace over the history store: time
// groups in local time at day, week and midnight edges, sites by host,
// pages newest first, the info tip, and stores that cannot be read.
#include "TempHome.h"
#include "platform/inet/UrlHistory.h"
#include "platform/shell/HistoryFolder.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/SpecialFolders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

namespace {

// Sets TZ for the life of the object.
class Zone {
public:
    explicit Zone(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~Zone()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray old_;
    bool had_;
};

QDateTime local(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

class HistoryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetHistoryClock([this] { return now; });
    }
    void TearDown() override { SetHistoryClock({}); }

    std::shared_ptr<IShellFolder> bind(const std::vector<LPCITEMIDLIST>& path)
    {
        std::shared_ptr<IShellFolder> desktop;
        EXPECT_EQ(SHGetDesktopFolder(desktop), S_OK);
        UniquePidl list;
        EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_HISTORY, list), S_OK);
        for (LPCITEMIDLIST item : path)
            list = JoinLists(list.get(), item);
        std::shared_ptr<IShellFolder> folder;
        EXPECT_EQ(desktop->BindToObject(list.get(), folder), S_OK);
        return folder;
    }

    static QString nameOf(IShellFolder& folder, LPCITEMIDLIST item)
    {
        STRRET name;
        if (FAILED(folder.GetDisplayNameOf(item, SHGDN_NORMAL, name)))
            return {};
        if (name.uType == STRRET_OFFSET)
            return QString::fromUtf8(ItemPayload(item));
        if (name.uType == STRRET_CSTR)
            return QString::fromUtf8(name.cStr);
        return QString::fromStdU16String(name.pOleStr);
    }

    static QStringList namesOf(IShellFolder& folder, std::vector<UniquePidl>& items)
    {
        EXPECT_EQ(folder.EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, items), S_OK);
        QStringList names;
        for (const UniquePidl& item : items)
            names << nameOf(folder, item.get());
        return names;
    }

    static QString tipOf(IShellFolder& folder, LPCITEMIDLIST item)
    {
        std::shared_ptr<IShellObject> object;
        if (FAILED(folder.GetUIObjectOf(nullptr, 1, &item, IID_IQueryInfo, object)))
            return {};
        QString tip;
        std::dynamic_pointer_cast<IQueryInfo>(object)->GetInfoTip(0, tip);
        return tip;
    }

    TempHome home;
    Zone zone{"Europe/Berlin"};
    // A Thursday, 00:30 local time.
    QDateTime now = local("2026-12-10T00:30:00");
    TUrlHistory store;
};

TEST_F(HistoryFolder, GroupsAtDayWeekAndMidnightEdges)
{
    struct Case {
        const char* now;
        QStringList names;
    };
    const Case cases[] = {
        {"2026-12-10T00:30:00", {"Today", "Wednesday", "Tuesday", "Monday", "Last Week", "2 Weeks Ago", "3 Weeks Ago"}},
        {"2026-12-07T23:59:59", {"Today", "Last Week", "2 Weeks Ago", "3 Weeks Ago"}},
        {"2026-12-13T12:00:00",
            {"Today", "Saturday", "Friday", "Thursday", "Wednesday", "Tuesday", "Monday", "Last Week", "2 Weeks Ago",
                "3 Weeks Ago"}},
    };
    for (const Case& c : cases) {
        QStringList names;
        for (const THistoryGroup& group : HistoryGroups(local(c.now)))
            names << group.Name;
        EXPECT_EQ(names, c.names) << c.now;
    }
    const auto groups = HistoryGroups(local("2026-12-10T00:30:00"));
    EXPECT_EQ(groups[0].From, local("2026-12-10T00:00:00").toUTC());
    EXPECT_EQ(groups[0].To, local("2026-12-11T00:00:00").toUTC());
    EXPECT_EQ(groups[4].From, local("2026-11-30T00:00:00").toUTC()) << "last week starts on its Monday";
    EXPECT_EQ(groups[4].To, local("2026-12-07T00:00:00").toUTC());

    // A group taken before midnight names the same day after it.
    const QString todayKey = groups[0].Key;
    EXPECT_EQ(HistoryGroupOfKey(todayKey, local("2026-12-11T00:00:01")).Name, "Thursday");
    EXPECT_EQ(HistoryGroupOfKey(todayKey, local("2026-12-10T23:59:59")).Name, "Today");
    EXPECT_TRUE(HistoryGroupOfKey("X2026-12-10", now).Key.isEmpty());
    EXPECT_TRUE(HistoryGroupOfKey("W2026-12-10", now).Key.isEmpty()) << "a week starts on a Monday";
}

TEST_F(HistoryFolder, VisitsFallIntoTheLocalDayOfTheirTimeZone)
{
    // 23:30 UTC on Wednesday is Thursday 00:30 in Berlin but still
    // Wednesday in New York.
    const QDateTime visit = QDateTime::fromString("2026-12-09T23:30:00Z", Qt::ISODate);
    ASSERT_TRUE(store.AddVisit("http://late.test/", "Late", visit));
    std::vector<UniquePidl> groups;
    EXPECT_EQ(namesOf(*bind({}), groups), QStringList{"Today"});

    Zone newYork("America/New_York");
    now = QDateTime::fromString("2026-12-10T05:00:00Z", Qt::ISODate); // 00:00 in New York
    EXPECT_EQ(namesOf(*bind({}), groups), QStringList{"Wednesday"});
}

TEST_F(HistoryFolder, SitesByCollatorPagesNewestFirstAndTheTip)
{
    const QDateTime t = local("2026-12-10T00:10:00");
    ASSERT_TRUE(store.AddVisits({
        {"http://b.test/old", "Old", t.addSecs(1), 1},
        {"http://b.test/new", "Line one\nline two\r\nthree", t.addSecs(5), 1},
        {"ftp://user:secret@B.test/file", "", t.addSecs(3), 1},
        {"http://c.test/", "Sea", t, 1},
        {"http://a.test/", "Eh", t, 1},
        {"file:///home/u/page.html", "<b>Local</b>", t, 1},
    }));
    std::vector<UniquePidl> groups;
    ASSERT_EQ(namesOf(*bind({}), groups), QStringList{"Today"});
    auto day = bind({groups[0].get()});
    std::vector<UniquePidl> sites;
    EXPECT_EQ(namesOf(*day, sites), (QStringList{"a.test", "b.test", "c.test", "My Computer"}));
    auto site = bind({groups[0].get(), sites[1].get()});
    std::vector<UniquePidl> pages;
    EXPECT_EQ(namesOf(*site, pages), (QStringList{"Line one line two  three", "ftp://B.test/file", "Old"}));
    EXPECT_EQ(tipOf(*site, pages[0].get()), "Line one line two  three\nhttp://b.test/new");
    EXPECT_EQ(tipOf(*site, pages[1].get()), "\nftp://B.test/file") << "no user name or password shown";

    auto computer = bind({groups[0].get(), sites[3].get()});
    std::vector<UniquePidl> local;
    EXPECT_EQ(namesOf(*computer, local), QStringList{"<b>Local</b>"}) << "a title is text, never markup";

    unsigned attributes = SFGAO_FOLDER;
    LPCITEMIDLIST page = pages[0].get();
    EXPECT_EQ(site->GetAttributesOf(1, &page, attributes), S_OK);
    EXPECT_EQ(attributes, 0u) << "a page is no folder";
}

TEST_F(HistoryFolder, ViewsBySiteAndByVisits)
{
    const QDateTime t = local("2026-11-20T10:00:00");
    ASSERT_TRUE(store.AddVisits(
        {{"http://z.test/", "Z", t, 1}, {"http://y.test/", "Y", t, 1}, {"http://y.test/", "Y", t.addDays(1), 1}}));
    std::vector<UniquePidl> items;
    const UniquePidl bySite = HistoryViewItem("site");
    const UniquePidl byVisits = HistoryViewItem("visits");
    EXPECT_EQ(namesOf(*bind({bySite.get()}), items), (QStringList{"y.test", "z.test"}));
    EXPECT_EQ(namesOf(*bind({byVisits.get()}), items), (QStringList{"Y", "Z"}));
}

TEST_F(HistoryFolder, HostileTitlesAreShownAsText)
{
    const QDateTime t = local("2026-12-10T00:10:00");
    const QString longTitle(10000, u'x');
    const QString invalidUtf8 = QString::fromUtf8(QByteArray("bad \xff\xfe title"));
    ASSERT_TRUE(store.AddVisits({{"http://h.test/1", longTitle, t, 1},
        {"http://h.test/2", invalidUtf8, t.addSecs(1), 1}, {"http://h.test/3", "a\u2028b", t.addSecs(2), 1}}));
    std::vector<UniquePidl> groups, sites, pages;
    namesOf(*bind({}), groups);
    namesOf(*bind({groups[0].get()}), sites);
    auto site = bind({groups[0].get(), sites[0].get()});
    EXPECT_EQ(namesOf(*site, pages), (QStringList{"a b", invalidUtf8, longTitle}));
    EXPECT_EQ(tipOf(*site, pages[0].get()).count(u'\n'), 1);
}

TEST_F(HistoryFolder, EmptyLargeLockedAndForeignStores)
{
    std::vector<UniquePidl> items;
    EXPECT_EQ(namesOf(*bind({}), items), QStringList{}) << "an empty store lists no group";

    // 100,000 addresses over 20 days and 3,000 hosts.
    std::vector<TUrlHistoryEntry> visits;
    visits.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        visits.push_back({QStringLiteral("http://host%1.test/page%2").arg(i % 3000).arg(i),
            QStringLiteral("P%1").arg(i), now.addSecs(-qint64(i) * 17), 1});
    ASSERT_TRUE(store.AddVisits(visits));
    EXPECT_EQ(namesOf(*bind({}), items).size(), 7) << "today, three weekdays, three weeks";

    // Locked: another process held the store before the program opened it,
    // and holds it past the wait.
    {
        TempHome locked;
        SetHistoryClock([this] { return now; });
        const QString file = TUrlHistory::DefaultFile();
        QDir().mkpath(QFileInfo(file).absolutePath());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE t(x);", nullptr,
                      nullptr, nullptr),
            SQLITE_OK);
        auto root = bind({});
        EXPECT_EQ(root->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items), E_FAIL);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(root->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items), S_OK)
            << "readable once the other lets go";
    }

    // Not a database at all.
    TempHome foreign;
    SetHistoryClock([this] { return now; });
    const QString junk = TUrlHistory::DefaultFile();
    QDir().mkpath(QFileInfo(junk).absolutePath());
    QFile file2(junk);
    ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
    file2.write(QByteArray(4096, 'j'));
    file2.close();
    std::shared_ptr<IShellFolder> desktop;
    SHGetDesktopFolder(desktop);
    UniquePidl history;
    SHGetSpecialFolderLocation(nullptr, CSIDL_HISTORY, history);
    std::shared_ptr<IShellFolder> folder;
    ASSERT_EQ(desktop->BindToObject(history.get(), folder), S_OK);
    EXPECT_EQ(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items), E_FAIL);
    EXPECT_TRUE(items.empty());
}

} // namespace
