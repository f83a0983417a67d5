#pragma once
#include <QColor>
#include <QPointer>
#include <memory>

#include "platform/foundation/runloop.h"
#include "platform/ui/searchbar.h"
#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"
#include "services/microblog/picturecache.h"
#include "services/microblog/search.h"
#include "services/microblog/searchfeed.h"

namespace jl {

class Services;

// What differs between the phone's and the tablet's posts screen.
struct TweetListMetrics {
    QColor tableBackground;
    static TweetListMetrics phone();
    static TweetListMetrics tablet();
    static TweetListMetrics current();  // for the device's family
};

// The microblog posts written within a mile of a point (the airport's), 25 a
// page in the feed's order, with a "Load More Tweets..." row that adds the next
// page, a refresh button, a refresh every 180 seconds while the screen shows,
// and a search bar that searches the posts near the point for a text. Each row
// shows the post's text, its author's picture and when it was published. The
// phone pushes it, the tablet shows it in a 320 x 416 popover.
//
// Fetches run on workers, one at a time: every guard is checked and set on the
// main thread before a worker starts, so no two fetches share the one reader.
// The list shown is replaced only when a fetch has ended, together with the
// table's reload, so the table never asks for a post that is gone. Results reach
// the screen on the main thread, and only while it exists. The first pictures
// are fetched ahead once; the others when scrolling comes to rest.
class TweetListViewController : public ui::ViewController,
                                private ui::TableViewDataSource,
                                private ui::TableViewDelegate,
                                private ui::SearchBarDelegate {
    Q_OBJECT
public:
    static constexpr double kRefreshSeconds = 180;
    static constexpr int kPrefetchedPictures = 6;

    // Uses the services' search feed and picture cache.
    explicit TweetListViewController(Services& services, QObject* parent = nullptr);
    ~TweetListViewController() override;

    // The centre of the search, set before the view loads.
    void setLatitude(double latitude) { latitude_ = latitude; }
    void setLongitude(double longitude) { longitude_ = longitude; }
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The timer's refresh, the refresh button, a tap on the load-more row and the
    // search bar's search button.
    void updateList();
    void refreshAction();
    void loadMoreRows();
    void searchBarSearchButtonClicked(ui::SearchBar* bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar* bar) override;
    // Tells the picture views of the visible post rows to show their pictures.
    void loadImagesForOnscreenRows();

    // The height the title takes in the rows' font, wrapped into 240 points (at
    // most 1820), and the row height that follows from it.
    static int titleHeight(const QString& title);
    static double rowHeightForTitle(const QString& title);

    // State (tests and screenshots).
    const SearchList& List() const { return list_; }
    int pageNumber() const { return pageNumber_; }
    bool showAnimation() const { return showAnimation_; }
    bool refreshPressed() const { return refreshPressed_; }
    bool moreButtonPressed() const { return moreButtonPressed_; }
    bool isFirstTime() const { return isFirstTime_; }
    bool isFetching() const { return refreshPressed_ || moreButtonPressed_; }
    bool isTimerRunning() const { return myTimer_ && myTimer_->isValid(); }
    ui::TableView* myTable() const { return myTable_; }
    ui::SearchBar* searchBar() const { return searchBar_; }

private:
    enum Tag {
        kTextTag = 1,
        kDateTag = 2,
        kPictureTag = 3,
        kOverlayTag = 4,
        kSpinnerTag = 18,
    };

    // Table.
    int numberOfRowsInSection(ui::TableView*, int) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void scrollViewDidEndDecelerating(ui::TableView*) override;
    ui::TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier);
    ui::TableViewCell* loadMoreCell();
    void fillPostCell(ui::TableViewCell* cell, int row);

    void getButtons();
    void updateTableFooter();
    void removeTableFooter();
    void setNetworkActivity(bool on);
    SearchFeed& feed() { return feed_; }
    std::shared_ptr<Utilities> cache() { return cache_; }

    // Runs the reader on a worker over `url` and hands its whole list to `done`
    // on the main thread while the screen exists.
    void fetch(const QUrl& url, bool fresh, std::function<void(const SearchList&)> done);
    void fetchEnded(const SearchList& list);
    void startPrefetch();

    double latitude_ = 0, longitude_ = 0;
    SearchFeed& feed_;
    std::shared_ptr<Utilities> cache_;
    SearchList list_;
    int pageNumber_ = 0;
    bool showAnimation_ = false;
    bool refreshPressed_ = false;
    bool moreButtonPressed_ = false;
    bool isFirstTime_ = false;
    bool timerStopped_ = false;
    std::unique_ptr<RepeatingTimer> myTimer_;
    // Children of the view, which may go before the screen does.
    QPointer<ui::TableView> myTable_;
    QPointer<ui::SearchBar> searchBar_;
    TweetListMetrics metrics_;
};

}  // namespace jl
