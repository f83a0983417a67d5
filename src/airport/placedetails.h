#pragma once
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "platform/system/positionmodule.h"
#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"
#include "services/location/reversegeocoder.h"

namespace jl {

class PositionLookup;
class Services;
namespace map {
class Placemark;
}

// What the phone and tablet place screens do differently.
struct PlaceDetailsMetrics {
    QColor background;
    QRect tableFrame;
    bool tablet = false;  // popover size, section headers, rotation
    // The Directions section shows always (else only once a position is known).
    bool directionsAlways = false;
    // Phone and Mobile rows offer Copy (else they call).
    bool copyNumbers = false;
    static PlaceDetailsMetrics forPhone();
    static PlaceDetailsMetrics forTablet();
};

// One found place: a header with the category icon and the place's name, then
// its Phone and Mobile numbers, its address and a Directions row. A number
// calls (or, on the tablet, offers Copy), the address offers Copy, Directions
// opens the maps web site with a route from the device's position. The screen
// finds the device's position once per run (position, then its address) and
// keeps it for every later place screen: the fix in the screens' currLocation,
// its address in their currPlacemark.
class DisplayViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
    Q_OBJECT
public:
    // Section kinds, in this order when present.
    enum Kind { Phone = 0, Mobile = 1, Address = 2, Directions = 3 };

    explicit DisplayViewController(Services& services, QObject* parent = nullptr)
        : DisplayViewController(services, PlaceDetailsMetrics::forPhone(), parent) {}
    ~DisplayViewController() override;

    void setDict(const QVariantMap& place) { dict_ = place; }
    const QVariantMap& dict() const { return dict_; }
    void setSelectedImageName(const QString& name) { selectedImageName_ = name; }
    QString selectedImageName() const { return selectedImageName_; }

    // ---- state (tests read these)
    ui::TableView* myTableView() const { return myTableView_; }
    // Section number ("%d") to kind ("%d"), as the table last counted.
    const QVariantMap& mapDict() const { return mapDict_; }
    QString destinationAddress() const { return destinationAddress_; }
    QString currentLocation() const { return currentLocation_; }
    QString currentLocationll() const { return currentLocationll_; }
    bool lookingUp() const { return bool(locationManager_); }
    bool geocoding() const { return myGeocoder_ != 0; }
    // The kind of a section number; -1 for none.
    int kindOfSection(int section) const;

    // ---- the rules, on their own
    // The section map of a place: the numbers of the present kinds.
    static QVariantMap sectionMap(const QVariantMap& place, bool directions);
    // The numbers of one type ("" or "Mobile"), in answer order.
    static QStringList numbersOfType(const QVariantMap& place, const QString& type);
    // The address lines joined with ", " (empty when none).
    static QString addressText(const QVariantMap& place);
    // Coordinates "lat,lng" and address "street,town,area" texts of the device;
    // the address is null without a street.
    static QString coordinatesText(const PositionFix& fix);
    static QString placemarkText(const geocode::Placemark& p);
    // The address the run's placemark keeps (Thoroughfare, City, State).
    static geocode::Placemark placemarkOf(const map::Placemark& p);
    // The maps web site's route from the device to the place; none while no
    // position is known.
    static std::optional<QUrl> directionsURL(const QVariantMap& place,
                                             const QString& currentLocation,
                                             const QString& currentLocationll);

    // ---- the screen
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int section) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    double heightForHeaderInSection(ui::TableView*, int section) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;

    // A new cell for a reuse identifier: "PhoneNum", "MobileNum", "Address" or
    // "Directions"; none for any other.
    ui::TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier);
    // Calls the number of that type, or offers its numbers when there are several.
    void ConnectTocall(const QString& type);
    // What the edit menu's Copy puts on the pasteboard.
    void copy();
    // The device's position: from the run's, else a lookup.
    void FindCoreLocation();

protected:
    DisplayViewController(Services& services, const PlaceDetailsMetrics& metrics, QObject* parent);
    // What Copy copies: 0 nothing yet, 1 the Phone numbers, 2 the Mobile numbers,
    // 3 the address.
    int copySelection_ = 0;

private:
    void addHeader();
    void showEditMenu(const ui::IndexPath& p);
    void fixFound(const PositionFix& fix);
    void lookupFailed(PositionSource::Error error);
    void placemarkFound(const std::optional<geocode::Placemark>& p);
    void dropLookup();

    Services& services_;
    PlaceDetailsMetrics metrics_;
    QVariantMap dict_;
    QPointer<ui::TableView> myTableView_;
    QVariantMap mapDict_;
    QString selectedImageName_;
    QString destinationAddress_;
    QString currentLocation_;
    QString currentLocationll_;
    std::unique_ptr<PositionLookup> locationManager_;
    quint64 myGeocoder_ = 0;
};

// The tablet's place screen, shown in a 320 x 416 popover or pushed by the
// places list; numbers offer Copy instead of calling.
class IPadDisplayViewController : public DisplayViewController {
    Q_OBJECT
public:
    explicit IPadDisplayViewController(Services& services, QObject* parent = nullptr);
    void setSelectedCatgry(const QString& c) { selectedCatgry_ = c; }
    QString selectedCatgry() const { return selectedCatgry_; }
    int copySelection() const { return copySelection_; }

private:
    QString selectedCatgry_;
};

// The tablet's list of the found places of one category, in a 320 x 416
// popover: one row per place; a row opens its place screen in the popover.
class ListViewController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit ListViewController(Services& services, QObject* parent = nullptr);
    void setList(const QList<QVariantMap>& list) { List_ = list; }
    const QList<QVariantMap>& List() const { return List_; }
    void setSelectedImageName(const QString& name) { selectedImageName_ = name; }
    void setSelectedCatgry(const QString& c) { selectedCatgry_ = c; }
    ui::TableView* tableView() const { return table_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override { return true; }
    int numberOfRowsInSection(ui::TableView*, int) override { return int(List_.size()); }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;

private:
    Services& services_;
    QList<QVariantMap> List_;
    QString selectedImageName_;
    QString selectedCatgry_;
    QPointer<ui::TableView> table_;
};

}  // namespace jl
