/*
 * Lists the microblog posts around a point in a table, with a search bar as its header, a
 * load-more row at its end and one bar button that is either a refresh glyph or a spinner. The
 * timer, the button, the load-more row and the search bar all lead to fetch(), whose answer
 * reaches the main thread and ends in fetchEnded(), where the list, footer, table and button
 * change together. The flags refreshPressed_ and moreButtonPressed_ keep a second fetch from
 * starting, and fetchEnded() must clear them or no later fetch could begin. Rows take their
 * pictures from a shared cache, filled ahead once on a worker and otherwise after scrolling stops.
 */
#include "tweetlistviewcontroller.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <utility>

#include "airport/customimageview.h"
#include "core/appstate.h"
#include "platform/foundation/background.h"
#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/view.h"
#include "services/services.h"

namespace jl {

namespace {

const QColor kBackground = ui::rgb(211, 213, 219);
constexpr int kTitleWidth = 240;
constexpr int kMaxTitleHeight = 1820;
constexpr double kRowHeight = 64;

QString placesId() { return QStringLiteral("places"); }

// Applies `edit` to the parts of a date or time pattern outside its quoted texts.
QString editPattern(const QString& pattern, const std::function<QString(QString)>& edit) {
    // Unquoted characters gather in plain, and an opening quote sends that run through edit before
    // the quote is copied. "d 'de' MMMM" is edited as "d " and " MMMM", while 'de' passes
    // untouched, so a letter inside a literal text is never taken for a pattern letter.
    QString out, plain;
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            if (!quoted) out += edit(std::exchange(plain, QString()));
            quoted = !quoted;
            out += c;
        } else if (quoted) {
            out += c;
        } else {
            plain += c;
        }
    }
    // Inside an unclosed quote plain is empty, because the opening quote flushed it; otherwise the
    // run after the last quote still waits for its edit.
    return out + (quoted ? plain : edit(plain));
}

// The platform's medium date and time styles in the device's language, made from
// the locale's long forms: the date without its weekday and with the month's short
// name ("Jun 8, 2010", "8. Juni 2010"), the time without its zone ("2:05:33 PM").
QString mediumDateTime(const QDateTime& when) {
    // A post without a valid date gets an empty text, which also wipes the date a reused cell
    // showed before.
    if (!when.isValid()) return {};
    const QLocale locale;
    // The separators on both sides go with the weekday: "dddd, MMMM d, yyyy" loses "dddd, " and,
    // with the month shortened, becomes "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*dddd[,\\s]*"));
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    const QString date = editPattern(locale.dateFormat(QLocale::LongFormat), [](QString p) {
        const auto m = weekday.match(p);
        if (m.hasMatch()) {
            // Between two parts the weekday leaves one separator behind.
            const bool inner = m.capturedStart() > 0 && m.capturedEnd() < p.size();
            p.replace(m.capturedStart(), m.capturedLength(),
                      inner ? QStringLiteral(" ") : QString());
        }
        return p.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    });
    const QString time = editPattern(locale.timeFormat(QLocale::LongFormat),
                                     [](QString p) { return p.replace(zone, QString()); });
    // The post's time is shown in the device's time zone. Trimming both patterns removes spaces
    // that the cut weekday or zone may leave at an end.
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), date.trimmed()) + QLatin1Char(' ') +
           locale.toString(local.time(), time.trimmed());
}

}  // namespace

// The tint lies behind the rows of the table; the view around it takes kBackground on both device
// families.
TweetListMetrics TweetListMetrics::phone() { return {kBackground}; }
TweetListMetrics TweetListMetrics::tablet() { return {ui::groupTableViewBackgroundColor()}; }
TweetListMetrics TweetListMetrics::current() {
    return DeviceProfile::current().isTablet() ? tablet() : phone();
}

TweetListViewController::TweetListViewController(Services& services, QObject* parent)
    : ui::ViewController(parent),
      feed_(services.searchFeed()),
      cache_(services.pictureCache()),
      metrics_(TweetListMetrics::current()) {}

// The table and the search bar belong to the view and hold this object as a bare delegate, so they
// are detached here in case they outlive it. Queued calls made with performAfterDelay are dropped
// for the same reason, as their lambdas capture this.
TweetListViewController::~TweetListViewController() {
    cancelPerforms(this);
    if (myTable_) {
        myTable_->setDataSource(nullptr);
        myTable_->setDelegate(nullptr);
    }
    if (searchBar_) searchBar_->setDelegate(nullptr);
}

// The one measure behind both the row height and the layout in fillPostCell(). If the two used
// different fonts or widths, text would run out of its row.
int TweetListViewController::titleHeight(const QString& title) {
    static const QFont font = ui::systemFont(14);
    return std::min(kMaxTitleHeight, ui::sizeWithFont(title, font, kTitleWidth).height());
}

// Texts under 44 points share the standard 64-point row. A taller one gets 15 points above it and
// 15 below, the lower part holding the date: a height of 51 gives a row of 81.
double TweetListViewController::rowHeightForTitle(const QString& title) {
    if (title.isNull()) return kRowHeight;
    const int h = titleHeight(title);
    return h >= 44 ? h + 30 : kRowHeight;
}

void TweetListViewController::viewDidLoad() {
    setTitle(tr_(QStringLiteral("Tweets")));
    ui::setBackgroundColor(view(), kBackground);
    // Makes getButtons() below start with the spinner, since the first refresh is about to run. It
    // also keeps loadMoreRows() out until that refresh has ended, while refreshAction() does not
    // look at it.
    showAnimation_ = true;
    refreshPressed_ = false;
    pageNumber_ = 0;
    list_.clear();

    // The first refresh comes at once, then one every 180 seconds.
    performAfterDelay(this, 0, [this] { updateList(); });
    // The timer calls updateList() and not refreshAction(), so a tick that meets a running fetch
    // is dropped, and the next chance comes 180 seconds later.
    myTimer_ = std::make_unique<RepeatingTimer>(kRefreshSeconds, [this] { updateList(); });

    searchBar_ = new ui::SearchBar(QRect(0, 0, 320, 40));
    searchBar_->setPlaceholder(tr_(QStringLiteral("Search Tweets")));
    searchBar_->setShowsCancelButton(true);
    searchBar_->setAutocorrectionEnabled(false);
    searchBar_->setTintColor(ui::barTint());
    searchBar_->setDelegate(this);

    myTable_ = new ui::TableView(QRect(0, 0, 320, 416), ui::TableView::Style::Plain, view());
    myTable_->setRowHeight(kRowHeight);
    myTable_->setBackgroundColor(metrics_.tableBackground);
    myTable_->setDataSource(this);
    myTable_->setDelegate(this);
    myTable_->setTableHeaderView(searchBar_);
    getButtons();
}

void TweetListViewController::viewWillAppear(bool animated) {
    if (myTable_) {
        const ui::IndexPath selected = myTable_->indexPathForSelectedRow();
        if (selected.isValid()) myTable_->deselectRowAtIndexPath(selected, true);
    }
}

// Dropping the queued calls also drops the first refresh if it has not run yet. A fetch already
// under way is not stopped; its answer still goes through fetchEnded() if the screen exists.
void TweetListViewController::viewWillDisappear(bool animated) {
    // Stopped for good: a screen that comes back no longer refreshes by itself.
    timerStopped_ = true;
    cancelPerforms(this);
    if (myTimer_) myTimer_->invalidate();
    setNetworkActivity(false);
}

// One switch for the whole application, not a count: the latest call decides what is shown.
void TweetListViewController::setNetworkActivity(bool on) {
    appDelegate().networkActivityIndicatorVisible = on;
}

// ---------------------------------------------------------------- bar, footer

void TweetListViewController::getButtons() {
    // The old item may be the very button whose tap is being handled, since its action runs
    // refreshAction(), which calls this. Deleting it later lets that action return before its item
    // goes.
    if (navigationItem().rightItem) navigationItem().rightItem->deleteLater();
    if (showAnimation_) {
        auto* spinner = new ui::ActivityIndicator;
        spinner->setColor(Qt::white);
        spinner->setFixedSize(20, 20);
        spinner->startAnimating();
        navigationItem().rightItem = new ui::BarButtonItem(spinner, this);
    } else {
        navigationItem().rightItem = new ui::BarButtonItem(
            QStringLiteral("\u21bb"), ui::BarButtonItem::Style::Bordered,
            [this] { refreshAction(); }, this);
    }
    navigationItemChanged();
}

void TweetListViewController::updateTableFooter() {
    // The text sits 150 points down the footer. With no rows and the 40-point search bar above, it
    // covers 190 to 215 of the table's 416 points, close to the middle.
    auto* footer = new ui::View(QRect(0, 0, 320, 200));
    auto* label = new ui::Label(QRect(0, 150, 320, 25), footer);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::systemFont(14));
    label->setTextColor(ui::rgb(0, 56, 111));
    label->setText(tr_(QStringLiteral("You don't have any tweets")));
    myTable_->setTableFooterView(footer);
}

void TweetListViewController::removeTableFooter() {
    if (myTable_ && myTable_->tableFooterView()) myTable_->setTableFooterView(nullptr);
}

// ---------------------------------------------------------------- fetching

void TweetListViewController::fetch(const QUrl& url, bool fresh,
                                    std::function<void(const SearchList&)> done) {
    // Switched on here and off again in fetchEnded(), so every callback given to fetch() has to
    // end there. Those callbacks capture a bare this, which holds because the QPointer is tested
    // before done is called.
    setNetworkActivity(true);
    QPointer<TweetListViewController> self(this);
    // A fresh fetch starts the list afresh; a next page adds its posts after the
    // list's (a page that did not load adds nothing).
    feed_.load(url, [self, fresh, done = std::move(done)](const SearchList& page) {
        if (!self) return;  // a screen that went away hears nothing
        done(fresh ? page : self->list_ + page);
    });
}

// What every fetch does once its list is in: the new list and the table's
// reload together, the footer, the bar.
void TweetListViewController::fetchEnded(const SearchList& list) {
    // The row count and the cells are read from list_, so it has to change before the table
    // reloads and at no other moment.
    list_ = list;
    setNetworkActivity(false);
    if (list_.isEmpty())
        updateTableFooter();
    else
        removeTableFooter();
    myTable_->reloadData();
    showAnimation_ = false;
    refreshPressed_ = false;
    moreButtonPressed_ = false;
    // The button is chosen by showAnimation_, so this comes after the flags are cleared; earlier
    // it would put the spinner back.
    getButtons();
}

void TweetListViewController::updateList() {
    // timerStopped_ is tested here and not in refreshAction(), so the refresh button keeps working
    // on a screen whose timer has ended.
    if (timerStopped_ || refreshPressed_ || moreButtonPressed_) return;
    refreshAction();
}

void TweetListViewController::refreshAction() {
    // During a refresh or a search the button is a spinner; a next-page load
    // refuses it too. No second fetch ever shares the reader.
    if (refreshPressed_ || moreButtonPressed_) return;
    // What follows touches the search bar and the table, which exist only after viewDidLoad().
    if (!isViewLoaded()) return;
    pageNumber_ = 0;
    showAnimation_ = true;
    refreshPressed_ = true;
    getButtons();
    // The refresh lists the posts near the point and not a search's matches, so a text left in the
    // bar would not fit the list.
    searchBar_->setText(QString());
    removeTableFooter();
    ++pageNumber_;  // page 1
    fetch(feed().nearbyURL(latitude_, longitude_, pageNumber_), true,
          [this](const SearchList& list) {
              fetchEnded(list);
              // isFirstTime_ is false until startPrefetch() sets it, so the prefetch follows the
              // first refresh that ends and no later one. It comes after fetchEnded() because it
              // reads list_.
              if (!isFirstTime_) startPrefetch();
          });
}

void TweetListViewController::loadMoreRows() {
    // showAnimation_ also covers the time before the first refresh and any refresh or search shown
    // by the spinner.
    if (showAnimation_ || moreButtonPressed_ || refreshPressed_) return;
    moreButtonPressed_ = true;
    removeTableFooter();
    // The load-more row follows the last post: with 25 posts in rows 0 to 24 it is row 25. Its
    // cell may be absent when scrolled out of sight, and then loadMoreCell() starts the spinner
    // when it makes the cell.
    const ui::IndexPath moreRow{0, int(list_.size())};
    if (ui::TableViewCell* cell = myTable_->cellForRowAtIndexPath(moreRow))
        if (auto* spinner = ui::viewWithTag<ui::ActivityIndicator>(cell, kSpinnerTag))
            spinner->startAnimating();
    // Passing false for fresh below makes fetch() hand over list_ followed by the new page, so 25
    // posts and a page of 25 give 50 posts and 51 rows.
    ++pageNumber_;
    // The reader adds the page to those it holds; the whole list comes back.
    fetch(feed().nearbyURL(latitude_, longitude_, pageNumber_), false,
          [this](const SearchList& list) { fetchEnded(list); });
}

void TweetListViewController::searchBarSearchButtonClicked(ui::SearchBar* bar) {
    if (list_.isEmpty()) removeTableFooter();
    showAnimation_ = true;
    getButtons();
    bar->resignFirstResponder();
    // A refresh or a next-page load runs: the spinner stays until it ends.
    if (refreshPressed_ || moreButtonPressed_) return;
    // A search shares the refresh flag, so timer ticks, the refresh button and the load-more row
    // are refused until fetchEnded() clears it.
    refreshPressed_ = true;
    const QString text = bar->text().trimmed();
    if (text.isEmpty()) {
        // Nothing is fetched; the screen is as it was.
        if (list_.isEmpty()) updateTableFooter();
        showAnimation_ = false;
        refreshPressed_ = false;
        getButtons();
        return;
    }
    fetch(feed().textSearchURL(text, latitude_, longitude_), true, [this](const SearchList& list) {
        fetchEnded(list);
        if (searchBar_) searchBar_->resignFirstResponder();
    });
}

void TweetListViewController::searchBarCancelButtonClicked(ui::SearchBar* bar) {
    bar->resignFirstResponder();
}

// ---------------------------------------------------------------- pictures

// Once per screen, after its first refresh: the first pictures are fetched on a
// worker and kept in the cache, then the table shows them.
void TweetListViewController::startPrefetch() {
    // Set before any work starts, so a later refresh cannot begin a second prefetch, even when
    // this list is empty.
    isFirstTime_ = true;
    // The addresses are copied on the main thread so that the worker never reads list_, which a
    // later fetch may replace meanwhile.
    QStringList addresses;
    for (qsizetype i = 0; i < list_.size() && i < kPrefetchedPictures; ++i)
        addresses << list_[i]->entryLinkImageHref;
    QPointer<TweetListViewController> self(this);
    // The worker holds its own share of the cache, so it can finish after the screen has gone. It
    // only carries self along; the pointer is tested and used back on the main thread.
    performInBackground([self, addresses, cache = cache()] {
        for (const QString& address : addresses) {
            if (address.isEmpty() || !cache->getCachedImage(address).isNull()) continue;
            const QImage image = pictures::fetchBlocking(address);
            if (!image.isNull()) cache->cacheImage(image, address);
        }
        // One reload after the whole batch, not one per picture; fillPostCell() then finds the new
        // pictures in the cache.
        callOnMain([self] {
            if (self && self->myTable_) self->myTable_->reloadData();
        });
    });
}

void TweetListViewController::loadImagesForOnscreenRows() {
    if (list_.isEmpty() || !myTable_) return;
    for (const ui::IndexPath& path : myTable_->indexPathsForVisibleRows()) {
        if (path.row >= list_.size()) continue;  // the load-more row
        ui::TableViewCell* cell = myTable_->cellForRowAtIndexPath(path);
        if (!cell) continue;
        const QString address = list_[path.row]->entryLinkImageHref;
        if (auto* picture = ui::viewWithTag<CustomImageView>(cell, kPictureTag)) {
            picture->setUtility(cache());
            picture->GetImage(address);
        }
        // fillPostCell() hides the frame while a row shows the placeholder, so it is brought back
        // along with the picture.
        if (QWidget* overlay = ui::viewWithTag(cell, kOverlayTag)) overlay->show();
    }
}

void TweetListViewController::scrollViewDidEndDecelerating(ui::TableView*) {
    loadImagesForOnscreenRows();
}

// ---------------------------------------------------------------- table

int TweetListViewController::numberOfRowsInSection(ui::TableView*, int) {
    // One row more than the posts, for loading the next page. An empty list has no rows at all and
    // shows the footer instead.
    return list_.isEmpty() ? 0 : int(list_.size()) + 1;
}

double TweetListViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    // Past the posts lies the load-more row, which has no title to measure; the test also keeps
    // the index below within list_.
    if (p.row >= list_.size()) return kRowHeight;
    return rowHeightForTitle(list_[p.row]->entryTitle);
}

// Builds an empty post cell whose frames are provisional: fillPostCell() finds the parts by their
// tags and places them for the post. A part added here needs a tag of its own to be found again.
ui::TableViewCell* TweetListViewController::tableviewCellWithReuseIdentifier(
    const QString& identifier) {
    if (identifier != placesId()) return nullptr;
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, identifier);
    QWidget* content = cell->contentView();

    auto* text = new ui::Label(QRect(70, 0, 240, 44), content);
    text->setFont(ui::systemFont(14));
    text->setNumberOfLines(0);
    text->setHighlightedTextColor(Qt::white);
    text->setTextColor(Qt::black);
    ui::setTag(text, kTextTag);

    auto* date = new ui::Label(QRect(220, 20, 100, 10), content);
    date->setFont(ui::systemFont(12));
    date->setTextAlignment(ui::TextAlignment::Right);
    date->setHighlightedTextColor(Qt::white);
    date->setTextColor(Qt::black);
    ui::setTag(date, kDateTag);

    auto* picture = new CustomImageView(QRect(13, 10, 48, 48), content);
    picture->setUtility(cache());
    ui::setTag(picture, kPictureTag);

    auto* overlay =
        new ui::ImageView(QRect(12, 9, 50, 50), QStringLiteral("highlight.png"), content);
    ui::setTag(overlay, kOverlayTag);
    // The frame is 50 points wide around a 48-point picture and has to lie on top of it.
    overlay->raise();
    return cell;
}

ui::TableViewCell* TweetListViewController::loadMoreCell() {
    // Made anew for every display (no reuse identifier: the table drops it).
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default);
    ui::Label* label = cell->textLabel();
    label->setText(list_.isEmpty() ? QStringLiteral(" ")
                                   : tr_(QStringLiteral("Load More Tweets...")));
    label->setFont(ui::systemFont(14));
    label->setTextAlignment(ui::TextAlignment::Center);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::Gray);
    auto* spinner = new ui::ActivityIndicator(cell->contentView());
    spinner->setColor(Qt::gray);
    spinner->setGeometry(50, 22, 20, 20);
    spinner->setHidesWhenStopped(true);
    ui::setTag(spinner, kSpinnerTag);
    // Scrolling away and back during a load makes a new cell, so the running state is taken from
    // the flag and not from the cell before it.
    if (moreButtonPressed_) {
        spinner->startAnimating();
    } else {
        spinner->stopAnimating();
        spinner->hide();
    }
    return cell;
}

void TweetListViewController::fillPostCell(ui::TableViewCell* cell, int row) {
    const Search& post = *list_[row];
    // Even and odd rows alternate between two light greys, about 239 and 249 of 255. It is set at
    // each fill because a reused cell may come from a row of the other kind.
    const double grey = row % 2 == 0 ? 0.9375 : 0.976525;
    cell->setBackgroundColor(QColor::fromRgbF(float(grey), float(grey), float(grey)));

    auto* text = ui::viewWithTag<ui::Label>(cell, kTextTag);
    auto* date = ui::viewWithTag<ui::Label>(cell, kDateTag);
    auto* picture = ui::viewWithTag<CustomImageView>(cell, kPictureTag);
    auto* overlay = ui::viewWithTag<ui::ImageView>(cell, kOverlayTag);

    // Short text is centred in the 64-point row: a height of 17 starts at 23 and ends at 40, where
    // the date begins. Tall text starts at 15, and the date takes 12 of the 15 points below it.
    // With a height of 51 the picture starts at 16 and its frame at 15, centred in the row of 81.
    const int h = titleHeight(post.entryTitle);
    if (h < 44) {
        text->setGeometry(70, (64 - h) / 2, 240, h);
        picture->move(13, 8);
        overlay->move(12, 7);
    } else {
        text->setGeometry(70, 15, 240, h);
        picture->move(13, (h + 30 - 48) / 2);
        overlay->move(12, (h + 30 - 50) / 2);
    }
    text->setText(post.entryTitle);

    // The picture from the cache, or the placeholder until scrolling stops.
    picture->setImageURLString(post.entryLinkImageHref);
    const QImage cached = cache()->getCachedImage(post.entryLinkImageHref);
    overlay->setImageNamed(QStringLiteral("highlight.png"));
    // Both branches set the image and the frame's visibility, since a reused cell still carries
    // those of another post.
    if (!cached.isNull()) {
        picture->setImage(QPixmap::fromImage(cached));
        overlay->show();
    } else {
        picture->setImageNamed(QStringLiteral("Placeholder.png"));
        overlay->hide();
    }

    // Right-aligned under the text, as wide as the text: a date and time in the
    // medium styles is wider than the 150 points the row once gave it.
    date->setGeometry(70, text->geometry().bottom() + 1, kTitleWidth, 12);
    date->setText(mediumDateTime(post.entryPublishedDate));
}

ui::TableViewCell* TweetListViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                  const ui::IndexPath& p) {
    // The table asks for this row as well, and it has to be caught before fillPostCell() indexes
    // list_.
    if (p.row >= list_.size()) return loadMoreCell();
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(placesId());
    if (!cell) cell = tableviewCellWithReuseIdentifier(placesId());
    fillPostCell(cell, p.row);
    return cell;
}

void TweetListViewController::didSelectRowAtIndexPath(ui::TableView* table,
                                                      const ui::IndexPath& p) {
    table->deselectRowAtIndexPath(p, true);
    // A tap on a post does nothing beyond clearing the selection; the row after the posts loads
    // the next page.
    if (p.row >= list_.size() && !list_.isEmpty()) loadMoreRows();
}

}  // namespace jl
