/*
 * Shows one text in a text view inside a one-row table and hands the edited text back to the
 * opener. Each subclass's viewDidLoad calls addSaveButton and then makeTable; the table asks for
 * its row, and that call creates the text view tracked by notes_. saveNotesAction copies the text
 * into notesText_, runs the opener's action and then calls close(), where each subclass leaves the
 * screen in its own way.
 */
#include "screenkit/noteseditors.h"

#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"

namespace jl {

// ---- shared

QString NotesEditorBase::shownTitle() const {
    return navTitle_.isEmpty() ? tr_(QStringLiteral("Edit")) : navTitle_;
}

void NotesEditorBase::addSaveButton() {
    navigationItem().rightItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Save")), ui::BarButtonItem::Style::Bordered,
        [this] { saveNotesAction(); }, this);
    setTitle(shownTitle());
}

void NotesEditorBase::makeTable(const QRect& frame) {
    myTableView_ = new ui::TableView(frame, ui::TableView::Style::Grouped, view());
    myTableView_->setScrollEnabled(false);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    // The data source and delegate must be set before this call, because the reload asks them for
    // the row.
    myTableView_->reloadData();
}

ui::TableViewCell* NotesEditorBase::cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("notes"));
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::None);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    // The text as edited so far survives the table asking for the row again.
    const QString text = notes_ ? notes_->text() : notesText_;
    // The row is 150 high, so a view 140 high placed at 5 leaves a margin of 5 above and below.
    auto* tv = new ui::TextView(QRect(5, 5, 290, 140), cell->contentView());
    tv->setFontSize(16, true);
    tv->setDelegate(this);
    if (clearTextBackground()) tv->setBackgroundColor(Qt::transparent);
    tv->setText(text);
    // Repointed only after the old view's text was read above; otherwise a reload would bring back
    // notesText_ and lose what was typed.
    notes_ = tv;
    tv->becomeFirstResponder();
    return cell;
}

void NotesEditorBase::saveNotesAction() {
    if (notes_) {
        notes_->resignFirstResponder();
        notesText_ = QString(notes_->text());  // a copy; empty rather than absent
        // The action is given an empty string rather than a null one, so the opener can tell
        // cleared notes from absent ones.
        if (notesText_.isNull()) notesText_ = QStringLiteral("");
    } else if (notesText_.isNull()) {
        notesText_ = QStringLiteral("");
    }
    // target_ turns null when the opener is destroyed, which keeps the action from running on
    // behalf of an object that is gone. The editor closes either way.
    if (target_ && action_) action_(notesText_);
    close();
}

// ---- phone

void NotesEditViewController::viewDidLoad() {
    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    addSaveButton();
    const bool tablet = DeviceProfile::current().isTablet();
    // Called for its side effect of creating the bar. The bar is 44 high, so the table starts at
    // 44 on a tablet and at 0 on a phone.
    if (tablet) toolBar();
    makeTable(QRect(0, tablet ? 44 : 0, 320, 480));
}

void NotesEditViewController::viewDidAppear(bool) {
    if (DeviceProfile::current().isTablet()) setPreferredSize(QSize(320, 460));
}

ui::Toolbar* NotesEditViewController::toolBar() {
    if (toolBar_) return toolBar_;
    toolBar_ = new ui::Toolbar(QRect(0, 0, 320, 44), view());
    toolBar_->setTintColor(ui::barTint());
    auto* title = new ui::Label(QRect(0, 0, 150, 44));
    title->setTextColor(Qt::white);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFontSize(20, true);
    title->setText(tr_(QStringLiteral("Notes")));
    toolBar_->setItems(
        {new ui::BarButtonItem(tr_(QStringLiteral("Back")), ui::BarButtonItem::Style::Bordered,
                               [this] { backAction(); }),
         ui::BarButtonItem::flexibleSpace(), new ui::BarButtonItem(title),
         ui::BarButtonItem::flexibleSpace(),
         ui::BarButtonItem::systemDone([this] { saveNotesAction(); })});
    return toolBar_;
}

void NotesEditViewController::backAction() {
    // Neither notesText_ nor the action is touched here, so the edits are dropped.
    if (notes()) notes()->resignFirstResponder();
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void NotesEditViewController::close() {
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// ---- tablet

void NotesViewControllerIPad::viewDidLoad() {
    addSaveButton();
    ui::setBackgroundColor(view(), Qt::red);
    makeTable(QRect(0, 0, 320, 410));
}

void NotesViewControllerIPad::close() {
    // Inside the popover this closes nothing: the opener's action closes the popover.
    if (navigationController()) navigationController()->dismissModalViewControllerAnimated(true);
}

}  // namespace jl
