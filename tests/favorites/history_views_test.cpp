// The history menu and list view over a fixture history store with a fixed
// clock: what they show, choosing a page, rebuilding while they are in use,
// keys and typed text in the list, and a store that cannot be read.
#include "TempHome.h"
#include "favorites/HistoryListView.h"
#include "favorites/HistoryMenu.h"
#include "platform/inet/UrlHistory.h"
#include "platform/shell/HistoryFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <sqlite3.h>

namespace {

QStringList Captions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* item : menu->actions())
        if (item->isVisible())
            captions << item->text();
    return captions;
}

QAction* Entry(const QMenu* menu, const QString& caption)
{
    for (QAction* item : menu->actions())
        if (item->text() == caption)
            return item;
    return nullptr;
}

// Opens a menu as the user does: the menu is told it is about to show.
void Open(QMenu* menu) { QMetaObject::invokeMethod(menu, "aboutToShow"); }

QMenu* OpenSub(const QMenu* menu, const QString& caption)
{
    QAction* entry = Entry(menu, caption);
    if (!entry || !entry->menu())
        return nullptr;
    Open(entry->menu());
    return entry->menu();
}

class HistoryViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetHistoryClock([this] { return now; });
        ASSERT_TRUE(store.AddVisits({
            {"http://example.com/a", "Example A", now.addSecs(-600), 1},
            {"ftp://user:secret@example.com/pub", "", now.addSecs(-300), 1},
            {"https://news.test/", "News", now.addDays(-1), 1},
            {"https://news.test/", "News", now.addDays(-1), 1},
        }));
    }
    void TearDown() override { SetHistoryClock({}); }

    TempHome home;
    // Wednesday noon.
    QDateTime now = QDateTime::fromString("2026-12-09T12:00:00", Qt::ISODate);
    TUrlHistory store;
};

TEST_F(HistoryViews, MenuShowsGroupsSitesAndPagesWithTheAddressAsHint)
{
    QMenuBar bar;
    for (const char* caption : {"File", "Edit", "View", "Navigation", "Tools", "Favorites"})
        bar.addMenu(QString::fromLatin1(caption));
    THistoryMenu menu;
    menu.MainMenu = &bar;
    menu.MenuPosition = 6;
    QMenu* top = menu.CreateMenu();
    EXPECT_EQ(bar.actions().indexOf(top->menuAction()), 5);
    EXPECT_EQ(top->title(), "History");
    EXPECT_EQ(Captions(top), (QStringList{"Today", "Tuesday"}));
    QMenu* today = OpenSub(top, "Today");
    ASSERT_TRUE(today);
    EXPECT_EQ(Captions(today), QStringList{"example.com"});
    QMenu* site = OpenSub(today, "example.com");
    ASSERT_TRUE(site);
    EXPECT_EQ(Captions(site), (QStringList{"ftp://example.com/pub", "Example A"}));
    EXPECT_EQ(Entry(site, "Example A")->toolTip(), "http://example.com/a");
    EXPECT_EQ(Entry(site, "ftp://example.com/pub")->statusTip(), "ftp://example.com/pub");
}

TEST_F(HistoryViews, ChoosingAPageHandsItOnAndRebuildsAfterTheClick)
{
    THistoryMenu menu;
    QStringList chosen;
    menu.OnURLSelected = [&](QObject*, const QString& url) { chosen << url; };
    QMenu* top = menu.CreateMenu();
    QMenu* site = OpenSub(OpenSub(top, "Today"), "example.com");
    ASSERT_TRUE(site);
    QPointer<QAction> page = Entry(site, "Example A");
    QPointer<QMenu> siteMenu = site;
    page->trigger();
    EXPECT_EQ(chosen, QStringList{"http://example.com/a"});
    EXPECT_TRUE(page) << "the item outlives its own click";
    QTest::qWait(0);
    EXPECT_FALSE(siteMenu) << "rebuilt once the click returned";
    QMenu* today = Entry(top, "Today")->menu();
    EXPECT_EQ(Captions(today), QStringList{}) << "sub-menus start unfilled again";
}

// Whatever runs in the click after the rebuild was asked for may wait in an
// event loop of its own (a message box, a page load): the item it was raised
// for still stands until the click has returned.
class WaitingMenu : public THistoryMenu {
public:
    bool itemLivedThroughTheWait = false;

protected:
    void ItemChosen(QAction* item, const TShellMenuRecord& record) override
    {
        QPointer<QAction> chosen = item;
        THistoryMenu::ItemChosen(item, record);
        QTest::qWait(50);
        itemLivedThroughTheWait = !chosen.isNull();
    }
};

TEST_F(HistoryViews, AClickThatWaitsKeepsItsItemUntilItReturned)
{
    WaitingMenu menu;
    QMenu* site = OpenSub(OpenSub(menu.CreateMenu(), "Today"), "example.com");
    QPointer<QAction> page = Entry(site, "Example A");
    page->trigger();
    EXPECT_TRUE(menu.itemLivedThroughTheWait);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.isNull(); })) << "and the menu is rebuilt after it";
}

TEST_F(HistoryViews, MenuFollowsNewVisitsTheDayAndEmptiedGroups)
{
    THistoryMenu menu;
    QMenu* top = menu.CreateMenu();
    QMenu* today = OpenSub(top, "Today");
    ASSERT_TRUE(store.DeleteSite("example.com") == 2);
    Open(today);
    EXPECT_EQ(Captions(today), QStringList{"example.com"}) << "an opened folder keeps what it listed";
    QMenu* site = OpenSub(today, "example.com");
    EXPECT_EQ(Captions(site), QStringList{" (Empty) "}) << "its pages went before it was opened";
    QPointer<QMenu> stale = today;

    // Opening the top menu after a change builds it again.
    ASSERT_TRUE(store.AddVisit("http://later.test/", "Later", now));
    Open(top);
    EXPECT_FALSE(stale);
    EXPECT_EQ(Captions(OpenSub(top, "Today")), QStringList{"later.test"});

    // The day turns: what was Today is named by its weekday, and an empty
    // group shows " (Empty) ".
    now = now.addDays(1);
    Open(top);
    EXPECT_EQ(Captions(top), (QStringList{"Wednesday", "Tuesday"}));
    QMenu* wednesday = OpenSub(top, "Wednesday");
    store.Clear();
    QMenu* later = OpenSub(wednesday, "later.test");
    ASSERT_TRUE(later);
    EXPECT_EQ(Captions(later), QStringList{" (Empty) "});
    EXPECT_FALSE(later->actions().first()->isEnabled());
}

// zarn-history or a second program changes the store without this
// process's listeners hearing it.
TEST_F(HistoryViews, MenuShowsChangesMadeByAnotherProcessWhenItOpens)
{
    THistoryMenu menu;
    QMenu* top = menu.CreateMenu();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(TUrlHistory::DefaultFile().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DELETE FROM visits WHERE host = 'news.test'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    Open(top);
    EXPECT_EQ(Captions(top), QStringList{"Today"});
}

TEST_F(HistoryViews, EachMenuKeepsItsOwnRecords)
{
    THistoryMenu first, second;
    QStringList chosen;
    second.OnURLSelected = [&](QObject*, const QString& url) { chosen << url; };
    QMenu* secondTop = second.CreateMenu();
    QMenu* firstTop = first.CreateMenu();
    // The first menu fills more entries after the second made its own.
    OpenSub(OpenSub(firstTop, "Tuesday"), "news.test");
    QMenu* site = OpenSub(OpenSub(secondTop, "Today"), "example.com");
    Entry(site, "Example A")->trigger();
    EXPECT_EQ(chosen, QStringList{"http://example.com/a"});
}

TEST_F(HistoryViews, AStoreThatCannotBeReadShowsEmpty)
{
    TempHome broken;
    const QString file = TUrlHistory::DefaultFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile junk(file);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();

    THistoryMenu menu;
    QMenu* top = nullptr;
    EXPECT_NO_THROW(top = menu.CreateMenu());
    EXPECT_EQ(Captions(top), QStringList{" (Empty) "});
    THistoryListView* view = nullptr;
    EXPECT_NO_THROW(view = new THistoryListView);
    EXPECT_TRUE(view->ItemNames().isEmpty());
    EXPECT_FALSE(view->GoUp());
    delete view;
}

TEST_F(HistoryViews, ListBrowsesByKeyAndTypedText)
{
    THistoryListView view;
    view.show();
    QStringList chosen;
    view.OnURLSelected = [&](QObject*, const QString& url) { chosen << url; };
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), "History");
    EXPECT_EQ(view.ItemNames(), (QStringList{"Today", "Tuesday"}));

    QTest::keyClicks(&view, "tu");
    EXPECT_EQ(view.currentIndex().data().toString(), "Tuesday");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.ItemNames(), QStringList{"news.test"});
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.LevelsEntered(), 1) << "Escape does nothing here";
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.ItemNames(), QStringList{"News"});
    EXPECT_EQ(view.currentIndex().data(Qt::ToolTipRole).toString(), "News\nhttps://news.test/");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList{"https://news.test/"});

    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.LevelsEntered(), 0);
    EXPECT_FALSE(view.GoUp()) << "at the top: a beep";
}

TEST_F(HistoryViews, ListFollowsVisitsAndClearingAndOffersSitesAndMostVisited)
{
    THistoryListView view;
    ASSERT_TRUE(store.AddVisit("http://a-new.test/", "New", now));
    EXPECT_EQ(view.ItemNames(), (QStringList{"Today", "Tuesday"})) << "not at once: a burst is waited for";
    view.setCurrentIndex(view.model()->index(0, 0));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.ItemNames() == QStringList({"a-new.test", "example.com"}); }));

    view.SetViewMode(hvmMostVisited);
    EXPECT_EQ(view.ItemNames().first(), "News");
    view.SetViewMode(hvmBySite);
    EXPECT_EQ(view.ItemNames(), (QStringList{"a-new.test", "example.com", "news.test"}));

    store.Clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.ItemNames().isEmpty(); }));
}

} // namespace
