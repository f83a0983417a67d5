/*
 * Builds the pane from fixed frames, with the header in the top 55 points and the table in the 361
 * below, and fills the table from places_. setPlaces replaces the list and reloads; the table then
 * calls back for its cells, and a tap passes the matching dictionary to onSelect_. The badge stays
 * hidden until setBadge is given a category.
 */
#include "screenkit/placeslistpane.h"

#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "screenkit/categorybar.h"
#include "services/places/placessearch.h"

namespace jl {

PlacesListPane::PlacesListPane(const QString& reuseIdentifier, QWidget* parent)
    : ui::View(QRect(0, 0, 320, 416), parent), reuseIdentifier_(reuseIdentifier) {
    ui::setBackgroundColor(this, Qt::white);
    table_ = new ui::TableView(QRect(0, 55, 320, 361), ui::TableView::Style::Plain, this);
    table_->setBackgroundColor(Qt::transparent);
    table_->setRowHeight(44);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setNoResultsText(tr_(QStringLiteral("Noinfoavailable")));
    auto* shadow =
        new ui::ImageView(QRect(0, 55, 320, 15), QStringLiteral("shadowtrips.png"), this);
    // The shadow covers the top 15 points of the table, so without this it would take the taps
    // meant for the first row.
    shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    new ui::ImageView(QRect(0, 0, 320, 55), QStringLiteral("airInfoTopbg.png"), this);
    new ui::ImageView(QRect(7, 9, 40, 40), QStringLiteral("plane52.png"), this);
    name_ = new ui::Label(QRect(54, 10, 259, 18), this);
    ui::setTag(name_, kNameTag);
    name_->setFontSize(15, true);
    name_->setTextColor(Qt::black);
    code_ = new ui::Label(QRect(54, 28, 259, 15), this);
    ui::setTag(code_, kCodeTag);
    code_->setFontSize(12);
    const CategoryBadge b =
        makeCategoryBadge(QRect(224, 47, 88, 34), this, kBadgeTag, kBadgeLabelTag);
    badge_ = b.badge;
    badgeLabel_ = b.label;
    badge_->hide();
}

void PlacesListPane::setPlaces(const QList<QVariantMap>& places) {
    places_ = places;
    table_->reloadData();
}

void PlacesListPane::setAirport(const QString& name, const QString& code) {
    name_->setText(name);
    code_->setText(code);
}

void PlacesListPane::setBadge(const QString& category, bool visible) {
    badgeLabel_->setText(category.isEmpty() ? QString() : tr_(category));
    badge_->setVisible(visible && !category.isEmpty());
    // The badge spans 47 to 81 and so crosses the header's lower edge at 55; raising it keeps it
    // above the table and the shadow.
    badge_->raise();
}

ui::TableViewCell* PlacesListPane::cellForRowAtIndexPath(ui::TableView* t, const ui::IndexPath& p) {
    ui::TableViewCell* cell = t->dequeueReusableCellWithIdentifier(reuseIdentifier_);
    ui::Label* label = nullptr;
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, reuseIdentifier_);
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
        label = new ui::Label(QRect(10, 0, 280, 45), cell->contentView());
        ui::setTag(label, 1);
        label->setFontSize(14, true);
        label->setTextColor(Qt::black);
        label->setHighlightedTextColor(Qt::white);
    } else {
        // The search is limited to the cell's content view, so tag 1 does not clash with kNameTag,
        // which has the same value.
        label = ui::viewWithTag<ui::Label>(cell->contentView(), 1);
    }
    // Set for new and reused cells alike, since a reused one still shows its former place. value()
    // gives an empty map for a row outside the list instead of failing.
    if (label) label->setText(places::placeTitle(places_.value(p.row)));
    return cell;
}

void PlacesListPane::didSelectRowAtIndexPath(ui::TableView* t, const ui::IndexPath& p) {
    t->deselectRowAtIndexPath(p, true);
    // The row is checked against the current list, which may have been replaced since the table
    // last loaded.
    if (onSelect_ && p.row >= 0 && p.row < places_.size()) onSelect_(places_.at(p.row));
}

}  // namespace jl
