/*
 * Lets the user type a flight number and stores it in one of two places: the trip flight in
 * currObj_ if one was set, else the shared query. viewDidLoad reads the airline code and the
 * number by the same preference that doneAction writes by, so the target must be set before the
 * view loads. The text goes through an integer on its way out.
 */
#include "flightnoviewcontroller.h"

#include "core/appstate.h"
#include "core/historyobj.h"
#include "core/tripmodel.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "screenkit/searchsupport.h"

namespace jl {

FlightNoViewController::FlightNoViewController(QObject* parent) : ui::ViewController(parent) {}

FlightNoViewController::~FlightNoViewController() {
    // The field may outlive this object's own part of the destruction, so it is told to forget its
    // delegate first.
    if (flightNo_) flightNo_->setDelegate(nullptr);
}

// Returns a field with no parent and no position; the caller has to place it.
ui::TextField* FlightNoViewController::createTextField_Rounded() {
    auto* field = new ui::TextField;
    field->setBorderStyle(ui::BorderStyle::None);
    field->setTextColor(Qt::black);
    field->setFontSize(18, true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setBackgroundColor(Qt::white);
    field->setAutocorrectionEnabled(false);
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
    field->setAdjustsFontSizeToFitWidth(true);
    return field;
}

void FlightNoViewController::viewDidLoad() {
    auto* page = new ui::View(QRect(0, 0, 320, 440), view());
    ui::setBackgroundColor(page, ui::groupTableViewBackgroundColor());
    new ui::ImageView(QRect(8, 30, 300, 44), QStringLiteral("whitebg.png"), page);
    auto* box = new ui::View(QRect(10, 30, 300, 44), page);
    new ui::ImageView(QRect(5, 5, 32, 32), QStringLiteral("FlightNumber.png"), box);
    new ui::ImageView(QRect(40, 5, 45, 32), QStringLiteral("fbg.png"), box);
    auto* badge = new ui::Label(QRect(40, 5, 45, 32), box);
    badge->setTextAlignment(ui::TextAlignment::Center);
    badge->setFontSize(18, true);
    const auto& history = appDelegate().history;
    badge->setText(currObj_ ? currObj_->AirlineCode : (history ? history->AirlineCode : QString()));
    ui::setTag(badge, 1);

    flightNo_ = createTextField_Rounded();
    // Qt hides a widget when its parent changes, hence the show() once the field is placed and has
    // its delegate.
    flightNo_->setParent(box);
    flightNo_->setGeometry(90, 5, 200, 34);
    flightNo_->setDelegate(this);
    flightNo_->show();

    navigationItem().rightItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Done")), ui::BarButtonItem::Style::Bordered, [this] { doneAction(); },
        this);
    navigationItem().rightItem->setConfirmsOnReturn(true);
    flightNo_->setText(currObj_ ? currObj_->FlightNumber
                                : (history ? history->FlightNumber : QString()));
    flightNo_->becomeFirstResponder();
    setTitle(tr_(QStringLiteral("FlightNumber")));
    navigationItemChanged();
}

void FlightNoViewController::doneAction() {
    // With no field nothing is stored and the screen stays open.
    if (!flightNo_) return;
    flightNo_->resignFirstResponder();
    // Leading zeros go: "0123" is stored as "123".
    const QString number = QString::number(search::intValue(flightNo_->text()));
    // The trip flight wins, and the query is then left alone. With neither, the number is dropped
    // and the screen closes.
    if (currObj_)
        currObj_->FlightNumber = number;
    else if (const auto& h = appDelegate().history)
        h->FlightNumber = number;
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

bool FlightNoViewController::textFieldShouldReturn(ui::TextField*) {
    // The keypad's return key reads Done but does what the field does by default.
    return true;
}

}  // namespace jl
