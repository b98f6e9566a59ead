/*
 * Drives a tabbed page control both by clicks on its tab bar and by direct calls, and checks that
 * the two ways obey the same rules. Captions joined by "|" create the pages, numbered from 0. A
 * signal spy records a switch as the page left and the page chosen, so a refused or needless
 * switch shows as an entry that is not there.
 */
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include "controls/indextab.h"

class TestIndexTab : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_runtime;

    static void clickTab(IndexTab &tab, int index)
    {
        // The click goes to the tab bar itself, at the middle of the tab's rectangle, so it takes
        // the path of a user's click; tabRect() answers in tab bar coordinates.
        QTest::mouseClick(tab.tabBar(), Qt::LeftButton, {}, tab.tabBar()->tabRect(index).center());
    }

private slots:
    void initTestCase()
    {
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void captionsMakePages()
    {
        IndexTab tab;
        tab.setCaptions(QStringLiteral("設定|入庫記錄|訂貨作業"));
        QCOMPARE(tab.pageCount(), 3);
        QCOMPARE(tab.captions(), QStringLiteral("設定|入庫記錄|訂貨作業"));
        QCOMPARE(tab.currentPage(), 0);
        QVERIFY(tab.page(2));
        QVERIFY(!tab.page(3));
        // Setting captions again replaces the pages.
        tab.setCaptions(QStringLiteral("A|B"));
        QCOMPARE(tab.pageCount(), 2);
        QCOMPARE(tab.tabBar()->count(), 2);
    }

    void switchReportsLeftAndChosenPage()
    {
        IndexTab tab;
        tab.setCaptions(QStringLiteral("a|b|c"));
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QSignalSpy spy(&tab, &IndexTab::switched);

        clickTab(tab, 2);
        QVERIFY(tab.setCurrentPage(1));
        QVERIFY(tab.setCurrentPage(1));  // already current: no report
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy[0], (QVariantList{0, 2}));
        QCOMPARE(spy[1], (QVariantList{2, 1}));
        QCOMPARE(tab.currentPage(), 1);
    }

    void unavailablePageCannotBeChosen()
    {
        IndexTab tab;
        tab.setCaptions(QStringLiteral("a|b|c"));
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        tab.setPageAvailable(2, false);
        // The spy starts after page 2 is shut off, so its count of 0 covers the click and the two
        // refused calls; page 7 does not exist.
        QSignalSpy spy(&tab, &IndexTab::switched);

        clickTab(tab, 2);
        QVERIFY(!tab.setCurrentPage(2));
        QVERIFY(!tab.setCurrentPage(7));
        QCOMPARE(spy.size(), 0);
        QCOMPARE(tab.currentPage(), 0);
        QCOMPARE(tab.tabBar()->currentIndex(), 0);

        tab.setPageAvailable(2, true);
        clickTab(tab, 2);
        QCOMPARE(tab.currentPage(), 2);
        QCOMPARE(spy.size(), 1);
    }

    void currentPageMadeUnavailableStaysCurrent()
    {
        IndexTab tab;
        tab.setCaptions(QStringLiteral("a|b|c"));
        QVERIFY(tab.setCurrentPage(1));
        QSignalSpy spy(&tab, &IndexTab::switched);
        // Shutting off the page in view does not move the user: page 1 stays current, but after
        // page 0 is chosen it cannot be chosen again.
        tab.setPageAvailable(1, false);
        QCOMPARE(tab.currentPage(), 1);
        QCOMPARE(tab.tabBar()->currentIndex(), 1);
        QCOMPARE(spy.size(), 0);
        QVERIFY(!tab.isPageAvailable(1));
        QVERIFY(tab.setCurrentPage(0));
        QVERIFY(!tab.setCurrentPage(1));
    }
};

QTEST_MAIN(TestIndexTab)
#include "tst_indextab.moc"
