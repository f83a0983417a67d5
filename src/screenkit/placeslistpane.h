#pragma once
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>

#include "platform/ui/imageview.h"
#include "platform/ui/tableview.h"
#include "platform/ui/view.h"

namespace jl {

namespace ui {
class ImageView;
}

// The places list of an airport map's host: a 320 x 416 white pane with a
// 55-point header (the airport's name and code, the category badge), a shadow
// and the places table, one 44-point row per place with its title. A tap hands
// the row's place dictionary to `onSelect`.
class PlacesListPane : public ui::View,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate {
    Q_OBJECT
public:
    // Tags of the header's labels and badge.
    static constexpr int kNameTag = 1, kCodeTag = 2, kBadgeLabelTag = 400, kBadgeTag = 401;

    PlacesListPane(const QString& reuseIdentifier, QWidget* parent = nullptr);

    void setPlaces(const QList<QVariantMap>& places);
    const QList<QVariantMap>& places() const { return places_; }
    void setAirport(const QString& name, const QString& code);
    // The badge shows `category` (a string-table key); hidden when it is empty or
    // `visible` is false.
    void setBadge(const QString& category, bool visible);
    void setOnSelect(std::function<void(const QVariantMap&)> f) { onSelect_ = std::move(f); }

    ui::TableView* placeTable() const { return table_; }
    ui::ImageView* badge() const { return badge_; }
    ui::Label* nameLabel() const { return name_; }
    ui::Label* codeLabel() const { return code_; }

    int numberOfRowsInSection(ui::TableView*, int) override { return int(places_.size()); }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* t, const ui::IndexPath& p) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return 44; }
    void didSelectRowAtIndexPath(ui::TableView* t, const ui::IndexPath& p) override;

private:
    QString reuseIdentifier_;
    QList<QVariantMap> places_;
    QPointer<ui::TableView> table_;
    QPointer<ui::Label> name_, code_, badgeLabel_;
    QPointer<ui::ImageView> badge_;
    std::function<void(const QVariantMap&)> onSelect_;
};

}  // namespace jl
