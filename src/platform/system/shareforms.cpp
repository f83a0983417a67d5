/*
 * Puts two modal forms on screen, one for a name and password and one for a text to post, and
 * passes what was typed to a callback given at construction. The callback answers through a
 * function it is handed: a failure shows its error and leaves the form open for another try, a
 * success closes it. A busy flag covers the time in between, so a second press sends nothing.
 */
#include "platform/system/shareforms.h"

#include <QEvent>

#include "platform/foundation/strings.h"
#include "platform/system/sharekit.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/textfield.h"
#include "platform/ui/textview.h"
#include "platform/ui/view.h"

namespace jl::share {

namespace {
constexpr int kMargin = 10;

ui::Label* errorLabel(QWidget* parent, int y) {
    auto* l = new ui::Label(QRect(kMargin, y, 300, 40), parent);
    l->setFontSize(13);
    l->setTextColor(QColor(170, 20, 20));
    l->setNumberOfLines(2);
    return l;
}

// Closes the form's navigation controller (or the form itself).
void closeForm(ui::ViewController* form) {
    // presentForm puts the navigation controller on screen, not the form itself, so the dismissal
    // has to go to that controller.
    ui::ViewController* shown = form->navigationController()
                                    ? static_cast<ui::ViewController*>(form->navigationController())
                                    : form;
    shown->dismissModalViewControllerAnimated(true);
}
}  // namespace

// Takes over the form in either case: with no presenter it is deleted here, so a caller must not
// touch its pointer after false.
bool presentForm(ui::ViewController* form) {
    ui::ViewController* on = SharingServices::presenter();
    if (!on) {
        delete form;
        return false;
    }
    auto* nav = new ui::NavigationController(form);
    nav->setModalPresentationStyle(ui::ViewController::ModalStyle::FormSheet);
    on->presentModalViewController(nav, true);
    return true;
}

// ---------------------------------------------------------------- sign-in

SignInForm::SignInForm(QString service, Submit submit, std::function<void()> signedIn)
    : service_(std::move(service)), submit_(std::move(submit)), signedIn_(std::move(signedIn)) {}

void SignInForm::viewDidLoad() {
    setTitle(service_);
    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    auto* caption = new ui::Label(QRect(kMargin, 12, 300, 22), view());
    caption->setFontSize(14, true);
    caption->setText(tr_(QStringLiteral("Sign In")));
    name_ = new ui::TextField(QRect(kMargin, 40, 300, 34), view());
    name_->setPlaceholder(tr_(QStringLiteral("Username")));
    name_->setBorderStyle(ui::BorderStyle::RoundedRect);
    password_ = new ui::TextField(QRect(kMargin, 82, 300, 34), view());
    password_->setPlaceholder(tr_(QStringLiteral("Password")));
    password_->setBorderStyle(ui::BorderStyle::RoundedRect);
    password_->setSecureTextEntry(true);
    error_ = errorLabel(view(), 122);
    navigationItem().leftItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Cancel")), ui::BarButtonItem::Style::Bordered,
        [this] { closeForm(this); }, this);
    navigationItem().leftItem->setCancelsOnEscape(true);
    auto* go = new ui::BarButtonItem(
        tr_(QStringLiteral("Sign In")), ui::BarButtonItem::Style::Done, [this] { signIn(); }, this);
    navigationItem().rightItem = go;
    navigationItemChanged();
    name_->becomeFirstResponder();
}

QString SignInForm::errorText() const { return error_ ? error_->text() : QString(); }

void SignInForm::signIn() {
    if (busy_ || !name_ || !password_) return;
    // The name loses its outer spaces, so "  ann " is sent as "ann" and a name of spaces counts as
    // missing. The password is taken exactly as typed.
    const QString name = name_->text().trimmed();
    if (name.isEmpty() || password_->text().isEmpty()) {
        error_->setText(tr_(QStringLiteral("Enter your name and password.")));
        return;
    }
    // Set before the call because submit_ may answer at once, as AccountSharer's does when the
    // account is gone; set afterwards, the flag would stay true and block later tries.
    busy_ = true;
    error_->setText(QString());
    // The answer can come after the form was cancelled and deleted; the guarded pointer then reads
    // null and the answer is dropped.
    QPointer<SignInForm> self(this);
    submit_(name, password_->text(), [self](bool ok, const QString& error) {
        if (!self) return;
        self->busy_ = false;
        if (!ok) {
            self->error_->setText(error);
            return;
        }
        // Copied out first, since closing can destroy the form and signedIn_ with it.
        auto after = self->signedIn_;
        closeForm(self);
        if (after) after();
    });
}

// ---------------------------------------------------------------- compose

ComposeForm::ComposeForm(QString service, QString text, Send send)
    : service_(std::move(service)), initial_(std::move(text)), send_(std::move(send)) {}

void ComposeForm::viewDidLoad() {
    setTitle(service_);
    ui::setBackgroundColor(view(), Qt::white);
    text_ = new ui::TextView(QRect(kMargin, 8, 300, 150), view());
    text_->setText(initial_);
    error_ = errorLabel(view(), 164);
    // The widths of 300 above hold until the view's first resize event reaches eventFilter.
    view()->installEventFilter(this);
    navigationItem().leftItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Cancel")), ui::BarButtonItem::Style::Bordered,
        [this] { closeForm(this); }, this);
    navigationItem().leftItem->setCancelsOnEscape(true);
    navigationItem().rightItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Send")), ui::BarButtonItem::Style::Done, [this] { send(); }, this);
    navigationItemChanged();
}

// The text and the error span the form, a phone's screen or a tablet's sheet,
// whenever the form takes its size.
bool ComposeForm::eventFilter(QObject* watched, QEvent* event) {
    // Only widths change: a view 768 wide gives 768 - 2 * 10 = 748, while positions and heights
    // stay as they were.
    if (watched == view() && event->type() == QEvent::Resize) {
        const int width = view()->width() - 2 * kMargin;
        if (text_) text_->setGeometry(QRect(text_->pos(), QSize(width, text_->height())));
        if (error_) error_->setGeometry(QRect(error_->pos(), QSize(width, error_->height())));
    }
    return ui::ViewController::eventFilter(watched, event);
}

QString ComposeForm::errorText() const { return error_ ? error_->text() : QString(); }

// Works like signIn, but the text goes out as it stands, untrimmed and possibly empty. A failure
// leaves the text view alone, so the same text can be sent again.
void ComposeForm::send() {
    if (busy_ || !text_) return;
    busy_ = true;
    error_->setText(QString());
    QPointer<ComposeForm> self(this);
    send_(text_->text(), [self](bool ok, const QString& error) {
        if (!self) return;
        self->busy_ = false;
        if (!ok) {
            self->error_->setText(error);
            return;
        }
        closeForm(self);
    });
}

}  // namespace jl::share
