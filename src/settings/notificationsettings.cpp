/*
 * Shows a master switch and one switch for each kind of alert, stores a change at once and takes
 * it back unless the server reports success. A handler writes the new and the previous values to
 * the user defaults, marks its row busy and calls send, which gives that row a client of its own.
 * updateSettings later finds the row by that client, restores the values if needed and ends the
 * wait. The screen keeps no copy of the switch positions, so a reload redraws them from the
 * defaults.
 */
#include "settings/notificationsettings.h"

#include <QEvent>
#include <QTimer>
#include <algorithm>

#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"
#include "platform/ui/switch.h"
#include "platform/ui/view.h"

namespace jl {
namespace {

const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kDefaultNotification = QStringLiteral("DefaultNotification");

struct RowText {
    const char* title;
    const char* footer;
    int footerHeight;
    const char* key;          // the kind's user default (none for the master row)
    const char* previousKey;  // its value before the last change made here
};
// Indexed by the Row value, which is also the table section, so the entries must stay in the order
// of the enum. The keys must keep their exact spelling too: a value stored under another name
// would no longer be found and its kind would read as "true".
constexpr RowText kRows[] = {
    {"Enable Push Notifications", "NotificationChangeSetting", 35, nullptr, nullptr},
    {"Status Change Notifications", "StatusChangeSetting", 75, "StausChange",
     "PreviousStausChange"},
    {"Time Change Notifications", "TimeChangeSetting", 60, "TimeChange", "PreviousTimeChange"},
    {"Terminal & Gate Changes", "TermChangeSetting", 60, "TermChange", "PreviousTermChange"},
};
// The rows that have keys. The master row is left out because its key pointers are null and must
// not reach key().
constexpr NotificationSettings::Row kKinds[] = {NotificationSettings::kStatusRow,
                                                NotificationSettings::kTimeRow,
                                                NotificationSettings::kTermRow};

UserDefaults& defaults() { return UserDefaults::standard(); }
QString key(const char* k) { return QLatin1String(k); }

// A stored value, or `absent` when the key was never set.
QString valueOr(const char* k, const QString& absent) {
    return defaults().hasKey(key(k)) ? defaults().stringForKey(key(k)) : absent;
}

// Every kind back to its value before the last change here ("true" when none).
void restorePrevious() {
    for (auto row : kKinds)
        defaults().setString(key(kRows[row].key), valueOr(kRows[row].previousKey, kTrue));
}

void setAllKinds(const QString& value) {
    for (auto row : kKinds) defaults().setString(key(kRows[row].key), value);
}

// The master row is stored as "YES" or "NO" and the kinds as "true" or "false", so each is
// compared with its own word. A key never set counts as on for both.
bool isSwitchedOn(NotificationSettings::Row row) {
    if (row == NotificationSettings::kAllRow)
        return !defaults().hasKey(kDefaultNotification) ||
               defaults().stringForKey(kDefaultNotification) == kYes;
    return valueOr(kRows[row].key, kTrue) == kTrue;
}

}  // namespace

NotificationSettings::NotificationSettings(ui::TableView::Style style, QObject* parent)
    : ui::ViewController(parent), style_(style) {}

NotificationSettings::~NotificationSettings() {
    // Clients in done_ were detached by finishRow already, so only those still held by a row can
    // call back.
    for (RowState& r : rows_)
        if (r.client) r.client->setDelegate(nullptr);
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

// The qualified name reaches the free function of the namespace; without it the method would call
// itself.
bool NotificationSettings::isAllOFF() { return jl::isAllOFF(); }

ui::AlertView* NotificationSettings::alertMe(const QString& text) {
    auto* alert = new ui::AlertView(QString(), text, tr_(QStringLiteral("OK")));
    alert->show();
    return alert;
}

void NotificationSettings::viewDidLoad() {
    setTitle(tr_(QStringLiteral("Notification Settings")));
    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    table_ = new ui::TableView(view()->rect(), style_, view());
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setAllowsSelection(false);
    table_->reloadData();
    view()->installEventFilter(this);
}

// The table is not in a layout, so it takes the view's new size here; the event is passed on.
bool NotificationSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize && table_)
        ui::setFrame(table_, view()->rect());
    return ui::ViewController::eventFilter(watched, event);
}

// ---------------------------------------------------------------- table

ui::TableViewCell* NotificationSettings::cellForRowAtIndexPath(ui::TableView* table,
                                                               const ui::IndexPath& p) {
    // The section is used as an index into kRows and rows_, which have four entries, so it is held
    // to 0 to 3.
    const Row row = Row(std::clamp(p.section, 0, 3));
    auto* cell = new ui::TableViewCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    const int width = table ? std::max(200, table->viewport()->width() - 20) : 300;
    QWidget* v = cell->contentView();

    // The title runs from 10 to 16 short of the switch's width from the right edge. The switch
    // begins at 9 short of it, which leaves a gap of 7 at any width.
    auto* title = new ui::Label(QRect(10, 10, width - ui::Switch::kWidth - 26, 24), v);
    title->setFontSize(16, true);
    title->setAdjustsFontSizeToFitWidth(true, 11);
    title->setText(tr_(QLatin1String(kRows[row].title)));

    auto* sw = new ui::Switch(QPoint(width - ui::Switch::kWidth - 9, 8), v);
    ui::setTag(sw, kSwitchTag);
    sw->setOn(isSwitchedOn(row));
    sw->addTarget([this, sw, row] {
        const bool on = sw->isOn();
        switch (row) {
            case kAllRow:
                notificationOnOff(on);
                break;
            case kStatusRow:
                statusChangeSwitch(on);
                break;
            case kTimeRow:
                timeChangeSwitch(on);
                break;
            case kTermRow:
                termChangeSwitch(on);
                break;
        }
    });
    auto* spinner = new ui::ActivityIndicator(v);
    // Centred on the switch: both have their middle at width - kWidth / 2 - 9.
    ui::setFrame(spinner, QRect(width - ui::Switch::kWidth / 2 - 19, 12, 20, 20));
    spinner->setColor(Qt::darkGray);
    ui::setTag(spinner, kSpinnerTag);
    const bool busy = rows_[row].busy;
    // Switch and spinner are both built and one of them is shown, so a row cannot be switched
    // again from the screen while its answer is awaited.
    sw->setVisible(!busy);
    spinner->setVisible(busy);
    if (busy) spinner->startAnimating();
    return cell;
}

QString NotificationSettings::titleForHeaderInSection(ui::TableView*, int section) {
    return section == 0 ? tr_(QStringLiteral("Flight Notifications")) : QString();
}

QWidget* NotificationSettings::viewForFooterInSection(ui::TableView* table, int section) {
    if (section < 0 || section > 3) return nullptr;
    const int width = table ? table->viewport()->width() : 320;
    const int h = kRows[section].footerHeight;
    auto* v = new ui::View(QRect(0, 0, width, h));
    v->setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new ui::Label(QRect(20, 4, width - 40, h - 4), v);
    l->setFontSize(14);
    l->setTextColor(ui::rgb(76, 86, 108));
    l->setShadow(Qt::white, QPoint(0, 1));
    l->setNumberOfLines(0);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setText(tr_(QLatin1String(kRows[section].footer)));
    ui::setTag(l, kFooterTag);
    return v;
}

double NotificationSettings::heightForFooterInSection(ui::TableView*, int section) {
    return section >= 0 && section <= 3 ? kRows[section].footerHeight : -1;
}

ui::Switch* NotificationSettings::switchAt(Row row) const {
    ui::TableViewCell* cell = table_ ? table_->cellForRowAtIndexPath({int(row), 0}) : nullptr;
    return cell ? ui::viewWithTag<ui::Switch>(cell->contentView(), kSwitchTag) : nullptr;
}

ui::ActivityIndicator* NotificationSettings::spinnerAt(Row row) const {
    ui::TableViewCell* cell = table_ ? table_->cellForRowAtIndexPath({int(row), 0}) : nullptr;
    return cell ? ui::viewWithTag<ui::ActivityIndicator>(cell->contentView(), kSpinnerTag)
                : nullptr;
}

void NotificationSettings::reload() {
    if (table_) table_->reloadData();
}

// ---------------------------------------------------------------- changes

void NotificationSettings::statusChangeSwitch(bool on) { kindChanged(kStatusRow, on); }
void NotificationSettings::timeChangeSwitch(bool on) { kindChanged(kTimeRow, on); }
void NotificationSettings::termChangeSwitch(bool on) { kindChanged(kTermRow, on); }

// A switch change flips the value, so the previous one is taken as the opposite of the new: status
// switched off stores "false" and keeps "true" for a refusal. The master value is worked out after
// the kind is written, since isAllOFF has to see the change; when the last kind goes off, the
// master becomes "NO".
void NotificationSettings::kindChanged(Row row, bool on) {
    rows_[row].busy = true;
    defaults().setString(key(kRows[row].key), on ? kTrue : kFalse);
    defaults().setString(key(kRows[row].previousKey), on ? kFalse : kTrue);
    defaults().setString(kDefaultNotification, isAllOFF() ? kNo : kYes);
    defaults().synchronize();
    send(row);
}

// Switching off saves the kinds and then sets them to "false"; switching on brings the saved ones
// back. With status "true" and time "false", both read "false" while the master is off and return
// as "true" and "false". The busy flag is set before send, whose reload draws the spinner.
void NotificationSettings::notificationOnOff(bool on) {
    if (on) {
        defaults().setString(kDefaultNotification, kYes);
        restorePrevious();
    } else {
        defaults().setString(kDefaultNotification, kNo);
        // The saving has to come before setAllKinds, or only "false" would be left to save.
        for (auto row : kKinds) {
            // A kind never set leaves its earlier value unset too (it comes back "true").
            if (defaults().hasKey(key(kRows[row].key)))
                defaults().setString(key(kRows[row].previousKey),
                                     defaults().stringForKey(key(kRows[row].key)));
            else
                defaults().removeObject(key(kRows[row].previousKey));
        }
        setAllKinds(kFalse);
    }
    defaults().synchronize();
    rows_[kAllRow].busy = true;
    send(kAllRow);
}

void NotificationSettings::send(Row row) {
    done_.clear();  // called by a switch, never from inside a client's answer
    RowState& r = rows_[row];
    // A client still waiting is detached, then freed by the assignment, so a row expects one
    // answer at a time.
    if (r.client) r.client->setDelegate(nullptr);
    r.client = std::make_unique<APNSSettings>();
    r.client->setDelegate(this);
    reload();
    // Without a device token nothing goes out and no outcome comes: the change
    // stays stored and the row is idle again.
    if (!defaults().hasKey(QStringLiteral("APNSDeviceToken"))) {
        finishRow(row);
        reload();
        return;
    }
    // The last step, because updateSettings recognises a row by its busy flag and its client; both
    // must be in place before an answer comes.
    r.client->updateSettings();
}

// Ends the wait of a row. The move leaves its client pointer null until the next send, and the
// detached client can no longer report here.
void NotificationSettings::finishRow(Row row) {
    RowState& r = rows_[row];
    r.busy = false;
    if (!r.client) return;
    r.client->setDelegate(nullptr);
    // The client may be the caller: it is freed at the next change or with the screen.
    done_.push_back(std::move(r.client));
}

void NotificationSettings::updateSettings(APNSSettings* client, const QString& status) {
    if (status == QLatin1String(kAlertFailNetwork))
        alertMe(tr_(QStringLiteral("NetworkUnavailable")));
    // Anything but success counts as refused, a network failure included, so the change is undone
    // in that case as well.
    const bool refused = status != QLatin1String(kAlertSuccess);

    // Stays empty when the client belongs to no busy row. Nothing is undone then; the master value
    // is still worked out again and the table redrawn.
    std::optional<Row> row;
    for (auto kind : kKinds)
        if (rows_[kind].busy && rows_[kind].client.get() == client) row = kind;
    if (!row && rows_[kAllRow].busy && rows_[kAllRow].client.get() == client) row = kAllRow;

    if (row) {
        if (refused && *row != kAllRow) {
            // Takes back the one kind: status switched off holds "false" with "true" as its
            // previous value, and a refusal writes "true" again.
            defaults().setString(key(kRows[*row].key), valueOr(kRows[*row].previousKey, kTrue));
        } else if (refused) {
            // Undo the master change.
            if (isSwitchedOn(kAllRow)) {
                // The defaults still hold the refused position. Reading as on means the user had
                // just switched on, so the undo is to switch off.
                defaults().setString(kDefaultNotification, kNo);
                setAllKinds(kFalse);
            } else {
                // The refused change was switching off, so the kinds come back from the values
                // notificationOnOff saved.
                defaults().setString(kDefaultNotification, kYes);
                restorePrevious();
            }
            defaults().synchronize();
        }
        finishRow(*row);
    }
    defaults().synchronize();
    // An undone kind can change the master as well. If status was the only kind on, switching it
    // off stored "NO"; after the refusal status is "true" again and the master returns to "YES".
    defaults().setString(kDefaultNotification, isAllOFF() ? kNo : kYes);
    defaults().synchronize();
    reload();
}

}  // namespace jl
